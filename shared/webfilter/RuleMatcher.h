#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace keldrin {

// The rule a search found.
struct RuleHit {
    int list = 0;  // the index of the rule's list, in the order the lists were given
    QString rule;  // the rule as it is used (trimmed), as written in that list
    bool operator==(const RuleHit&) const = default;
};

// Any number of content rules compiled into one trie of their upper-cased
// characters, so that a search costs one walk per candidate position of the text
// whatever the number of rules.
//
// matches(text) is true exactly when ContainsWord(text, trimRule(r)) is true for
// at least one rule r given to the constructor: the text is cut at its first NUL,
// the candidate positions are ContainsWord's (position 0 and every later word
// start except one at position 1), and at each candidate the trie is walked with
// the text's characters upper-cased by QChar::toUpper; a rule ending there
// matches when the text ends after it or continues with a delimiter. Rules that
// are empty after trimming are left out (they never match).
//
// Text read one character per byte (answer chunks, request lines) is searched
// in one pass: word starts are found 64 bytes at a time, and a candidate is
// walked only when its first bytes, case-folded, can begin some rule; bit
// tables of those beginnings (hashed) answer that without touching the trie.
//
// Immutable after construction; safe to read from one thread at a time.
class RuleMatcher {
public:
    RuleMatcher() = default;
    // The rules of one list (list 0).
    explicit RuleMatcher(const QStringList& rules);
    // The rules of several lists; a hit names its list by its index here. A rule
    // in several lists (the same after trimming and upper-casing) counts as the
    // first list's.
    explicit RuleMatcher(std::span<const QStringList> lists);

    bool matches(QStringView text) const;
    // The same search on text read one character per byte (Latin-1):
    // matchesLatin1(b) == matches(QString::fromLatin1(b)), without converting.
    bool matchesLatin1(QByteArrayView text) const;
    // Which rule matches: among the rules that match, those of the lowest list
    // index, and of those the one that starts first in the text (the shorter of
    // two that start together). nullopt exactly when matches() is false.
    std::optional<RuleHit> find(QStringView text) const;
    std::optional<RuleHit> findLatin1(QByteArrayView text) const;
    bool isEmpty() const { return rules_.empty(); }
    // Distinct rules compiled (after trimming and upper-casing).
    std::size_t ruleCount() const { return rules_.size(); }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Nodes with more edges than this get a direct table for characters below
    // 256 (the root always does), up to kMaxDenseTables tables (1 KiB each).
    static constexpr std::uint32_t kDenseEdgeCount = 8;
    static constexpr std::size_t kMaxDenseTables = 4096;
    // Size of the hashed tables of rule beginnings: 2^17 bits (16 KiB).
    static constexpr int kStartBits = 17;

    struct Node {
        std::uint32_t firstEdge = 0;
        std::uint32_t edgeCount = 0;
        std::uint32_t dense = kNone;  // index into denseTables_, or kNone
        std::uint32_t rule = kNone;  // index into rules_ of the rule ending here, or kNone
    };

    void buildTrie(std::vector<std::u16string>& keys);
    void buildByteFilter(const std::vector<std::u16string>& keys);
    std::uint32_t child(std::uint32_t node, char16_t c) const;

    // Calls visit(rule index) for each rule matching at candidate p, shortest
    // first, until visit returns true; returns whether it did.
    template <typename Text, typename Visit>
    bool walkAt(Text text, qsizetype p, Visit& visit) const;
    // walkAt at every candidate position in order, until visit returns true.
    template <typename Text, typename Visit>
    bool scan(Text text, Visit& visit) const;
    template <typename Visit>
    bool scanLatin1(QByteArrayView text, Visit& visit) const;
    struct StartTables;

    std::vector<Node> nodes_{Node{}};  // node 0 is the root
    std::vector<char16_t> edgeChars_;  // per node, sorted, contiguous
    std::vector<std::uint32_t> edgeTargets_;
    std::vector<std::array<std::uint32_t, 256>> denseTables_;  // children below 256 of busy nodes
    std::vector<RuleHit> rules_;  // per distinct rule: its first list and text
    // Where byte text may match a rule, by the first bytes at a candidate, each
    // with bit 5 set: the hash of the first four for rules of four characters
    // or more, of the first three for rules of three, the first two as they are
    // for rules of one or two. A table is empty when it has no rules.
    std::vector<std::uint64_t> startsOf4_;
    std::vector<std::uint64_t> rulesOf3_;
    std::vector<std::uint64_t> rulesOf1Or2_;
};

}  // namespace keldrin
