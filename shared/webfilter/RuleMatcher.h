#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

namespace keldrin {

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
// Immutable after construction; safe to read from one thread at a time.
class RuleMatcher {
public:
    RuleMatcher() = default;
    explicit RuleMatcher(const QStringList& rules);

    bool matches(QStringView text) const;
    // The same search on text read one character per byte (Latin-1):
    // matchesLatin1(b) == matches(QString::fromLatin1(b)), without converting.
    bool matchesLatin1(QByteArrayView text) const;
    bool isEmpty() const { return ruleCount_ == 0; }
    // Distinct rules compiled (after trimming and upper-casing).
    std::size_t ruleCount() const { return ruleCount_; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Nodes with more edges than this get a direct table for characters below
    // 256 (the root always does), up to kMaxDenseTables tables (1 KiB each).
    static constexpr std::uint32_t kDenseEdgeCount = 8;
    static constexpr std::size_t kMaxDenseTables = 4096;

    struct Node {
        std::uint32_t firstEdge = 0;
        std::uint32_t edgeCount = 0;
        std::uint32_t dense = kNone;  // index into denseTables_, or kNone
        bool terminal = false;
    };

    std::uint32_t child(std::uint32_t node, char16_t c) const;
    template <typename Text>
    bool matchesIn(Text text) const;
    template <typename Text>
    bool matchesAt(Text text, qsizetype p) const;

    std::vector<Node> nodes_{Node{}};  // node 0 is the root
    std::vector<char16_t> edgeChars_;  // per node, sorted, contiguous
    std::vector<std::uint32_t> edgeTargets_;
    std::vector<std::array<std::uint32_t, 256>> denseTables_;  // children below 256 of busy nodes
    std::size_t ruleCount_ = 0;
};

}  // namespace keldrin
