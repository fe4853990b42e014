#include "shared/webfilter/RuleMatcher.h"

#include "shared/webfilter/ContainsWord.h"
#include "shared/webfilter/Latin1Scan.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <string>
#include <tuple>

namespace keldrin {

namespace {

// Bytes with bit 5 set: the two cases of a Latin-1 letter become one value
// (other bytes may share a value too, which only lets more candidates through).
constexpr std::uint32_t kFoldBytes = 0x20202020u;

inline std::uint32_t hashBits(std::uint32_t foldedBytes, int bits)
{
    return (foldedBytes * 0x9E3779B1u) >> (32 - bits);
}

inline void setBit(std::vector<std::uint64_t>& bits, std::uint32_t i)
{
    bits[i >> 6] |= std::uint64_t{1} << (i & 63);
}

// A character of either kind of text, as the search sees it.
inline QChar charAt(QStringView text, qsizetype i)
{
    return text[i];
}
inline QChar charAt(QByteArrayView text, qsizetype i)
{
    return QChar(static_cast<uchar>(text[i]));
}

}  // namespace

RuleMatcher::RuleMatcher(const QStringList& rules) : RuleMatcher(std::span<const QStringList>(&rules, 1)) {}

RuleMatcher::RuleMatcher(std::span<const QStringList> lists)
{
    // Each rule once: the first list's, first occurrence.
    struct Entry {
        std::u16string key;
        int list;
        qsizetype order;
        const QString* rule;
        qsizetype trimmedFrom;
        qsizetype trimmedSize;
    };
    std::vector<Entry> entries;
    for (std::size_t list = 0; list < lists.size(); ++list) {
        const QStringList& rules = lists[list];
        for (qsizetype order = 0; order < rules.size(); ++order) {
            const QStringView trimmed = trimRule(rules[order]);
            if (trimmed.isEmpty())
                continue;
            std::u16string key(static_cast<std::size_t>(trimmed.size()), u'\0');
            for (qsizetype i = 0; i < trimmed.size(); ++i)
                key[static_cast<std::size_t>(i)] = trimmed[i].toUpper().unicode();
            entries.push_back({std::move(key), static_cast<int>(list), order, &rules[order],
                               trimmed.data() - rules[order].data(), trimmed.size()});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.key, a.list, a.order) < std::tie(b.key, b.list, b.order);
    });
    std::vector<std::u16string> keys;
    for (Entry& entry : entries) {
        if (!keys.empty() && keys.back() == entry.key)
            continue;
        keys.push_back(std::move(entry.key));
        // An untrimmed rule shares the list's text.
        const QString& rule = *entry.rule;
        rules_.push_back(RuleHit{
            entry.list, entry.trimmedSize == rule.size() ? rule : rule.sliced(entry.trimmedFrom, entry.trimmedSize)});
    }
    if (keys.empty())
        return;
    buildTrie(keys);
    buildByteFilter(keys);
}

void RuleMatcher::buildTrie(std::vector<std::u16string>& keys)
{
    // Breadth-first over ranges of the sorted keys sharing a prefix: every node's
    // edges are laid out together, sorted by character.
    struct Pending {
        std::uint32_t node;
        std::size_t begin;
        std::size_t end;
        std::size_t depth;
    };
    std::deque<Pending> queue{{0, 0, keys.size(), 0}};
    while (!queue.empty()) {
        const Pending range = queue.front();
        queue.pop_front();
        std::size_t i = range.begin;
        if (keys[i].size() == range.depth) {
            nodes_[range.node].rule = static_cast<std::uint32_t>(i);  // a key that ends here sorts first
            ++i;
        }
        nodes_[range.node].firstEdge = static_cast<std::uint32_t>(edgeChars_.size());
        while (i < range.end) {
            const char16_t c = keys[i][range.depth];
            std::size_t j = i + 1;
            while (j < range.end && keys[j][range.depth] == c)
                ++j;
            const auto childIndex = static_cast<std::uint32_t>(nodes_.size());
            nodes_.push_back(Node{});
            edgeChars_.push_back(c);
            edgeTargets_.push_back(childIndex);
            ++nodes_[range.node].edgeCount;
            queue.push_back({childIndex, i, j, range.depth + 1});
            i = j;
        }
    }
    // Direct tables for the root and the busiest nodes (breadth-first order puts
    // the upper levels, where most walks end, first).
    for (std::uint32_t index = 0; index < nodes_.size() && denseTables_.size() < kMaxDenseTables; ++index) {
        Node& node = nodes_[index];
        if (index != 0 && node.edgeCount <= kDenseEdgeCount)
            continue;
        node.dense = static_cast<std::uint32_t>(denseTables_.size());
        std::array<std::uint32_t, 256>& table = denseTables_.emplace_back();
        table.fill(kNone);
        for (std::uint32_t e = node.firstEdge; e < node.firstEdge + node.edgeCount; ++e) {
            if (edgeChars_[e] < 256)
                table[edgeChars_[e]] = edgeTargets_[e];
        }
    }
}

void RuleMatcher::buildByteFilter(const std::vector<std::u16string>& keys)
{
    // The bytes that read as each upper-cased character (a letter has two).
    std::array<std::pair<char16_t, std::uint32_t>, 256> readAs{};
    for (std::uint32_t b = 0; b < 256; ++b)
        readAs[b] = {detail::kLatin1UpperCase[b], b};
    std::sort(readAs.begin(), readAs.end());
    const auto bytesFor = [&readAs](char16_t upper) {
        const auto [first, last] =
            std::equal_range(readAs.begin(), readAs.end(), std::pair<char16_t, std::uint32_t>(upper, 0),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        return std::span(first, last);
    };
    // Calls add(folded bytes) for every run of bytes that reads as the first
    // `count` characters of key (none when a character is beyond byte text).
    const auto eachReading = [&bytesFor](const std::u16string& key, std::size_t count, const auto& add) {
        std::uint32_t bytes = 0;
        const auto next = [&](const auto& self, std::size_t i) -> void {
            if (i == count) {
                add(bytes | (kFoldBytes >> (8 * (4 - count))));
                return;
            }
            for (const auto& reading : bytesFor(key[i])) {
                bytes = (bytes & ~(0xFFu << (8 * i))) | reading.second << (8 * i);
                self(self, i + 1);
            }
        };
        next(next, 0);
    };

    startsOf4_.assign((std::size_t{1} << kStartBits) / 64, 0);
    for (const std::u16string& key : keys) {
        if (key.size() >= 4) {
            eachReading(key, 4, [this](std::uint32_t folded) { setBit(startsOf4_, hashBits(folded, kStartBits)); });
        } else if (key.size() == 3) {
            if (rulesOf3_.empty())
                rulesOf3_.assign((std::size_t{1} << kStartBits) / 64, 0);
            eachReading(key, 3, [this](std::uint32_t folded) { setBit(rulesOf3_, hashBits(folded, kStartBits)); });
        } else {
            if (rulesOf1Or2_.empty())
                rulesOf1Or2_.assign(65536 / 64, 0);
            eachReading(key, key.size(), [this, &key](std::uint32_t folded) {
                if (key.size() == 2) {
                    setBit(rulesOf1Or2_, folded);
                    return;
                }
                for (std::uint32_t second = 0; second < 256; ++second)  // any byte may follow
                    setBit(rulesOf1Or2_, folded | (second | 0x20u) << 8);
            });
        }
    }
}

inline std::uint32_t RuleMatcher::child(std::uint32_t node, char16_t c) const
{
    const Node& n = nodes_[node];
    if (c < 256 && n.dense != kNone)
        return denseTables_[n.dense][c];
    const char16_t* first = edgeChars_.data() + n.firstEdge;
    const char16_t* last = first + n.edgeCount;
    if (n.edgeCount <= 8) {
        for (const char16_t* it = first; it != last; ++it) {
            if (*it == c)
                return edgeTargets_[n.firstEdge + static_cast<std::uint32_t>(it - first)];
        }
        return kNone;
    }
    const char16_t* it = std::lower_bound(first, last, c);
    if (it == last || *it != c)
        return kNone;
    return edgeTargets_[n.firstEdge + static_cast<std::uint32_t>(it - first)];
}

template <typename Text, typename Visit>
bool RuleMatcher::walkAt(Text text, qsizetype p, Visit& visit) const
{
    const qsizetype n = text.size();
    std::uint32_t node = 0;
    for (qsizetype i = p; i < n; ++i) {
        node = child(node, upperCaseOf(charAt(text, i)));
        if (node == kNone)
            return false;
        const std::uint32_t rule = nodes_[node].rule;
        if (rule != kNone && (i + 1 == n || !isWordCharacter(charAt(text, i + 1))) && visit(rule))
            return true;
    }
    return false;
}

template <typename Text, typename Visit>
bool RuleMatcher::scan(Text text, Visit& visit) const
{
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        if (walkAt(text, p, visit))
            return true;
        ++p;
        while (p < n && isWordCharacter(charAt(text, p)))
            ++p;
        while (p < n && !isWordCharacter(charAt(text, p)))
            ++p;
    }
    return false;
}

// The tables of rule beginnings, read at each candidate of byte text.
struct RuleMatcher::StartTables {
    const std::uint64_t* of4;
    const std::uint64_t* of3;  // null: no rule of three characters
    const std::uint64_t* of1Or2;  // null: no rule of one or two

    explicit StartTables(const RuleMatcher& matcher)
        : of4(matcher.startsOf4_.data()),
          of3(matcher.rulesOf3_.empty() ? nullptr : matcher.rulesOf3_.data()),
          of1Or2(matcher.rulesOf1Or2_.empty() ? nullptr : matcher.rulesOf1Or2_.data())
    {}

    static bool test(const std::uint64_t* bits, std::uint32_t i) { return (bits[i >> 6] >> (i & 63)) & 1u; }

    // False when no rule can match at byte q.
    bool mayStartAt(const unsigned char* data, qsizetype n, qsizetype q) const
    {
        if (q + 4 > n)
            return true;  // too near the end for the tables: walk
        std::uint32_t bytes;
        std::memcpy(&bytes, data + q, sizeof bytes);
        const std::uint32_t folded = qFromLittleEndian(bytes) | kFoldBytes;
        return test(of4, hashBits(folded, kStartBits)) || (of3 && test(of3, hashBits(folded & 0xFFFFFFu, kStartBits)))
            || (of1Or2 && test(of1Or2, folded & 0xFFFFu));
    }
};

template <typename Visit>
bool RuleMatcher::scanLatin1(QByteArrayView text, Visit& visit) const
{
    // The candidates are position 0 and every word start (a word character after
    // a delimiter) from position 2 on.
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    if (n == 0)
        return false;
    const StartTables tables(*this);
    if (tables.mayStartAt(data, n, 0) && walkAt(text, 0, visit))
        return true;
    std::uint64_t wordBefore = 0;  // bit 0: the byte before the block is a word character
    unsigned char tail[64];
    for (qsizetype block = 0; block < n; block += 64) {
        const unsigned char* bytes = data + block;
        if (n - block < 64) {  // the last bytes, followed by NULs (delimiters)
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, bytes, static_cast<std::size_t>(n - block));
            bytes = tail;
        }
        const std::uint64_t word = wordCharacterMask(bytes);
        std::uint64_t starts = word & ~(word << 1 | wordBefore);
        wordBefore = word >> 63;
        if (block == 0)
            starts &= ~std::uint64_t{3};  // position 0 is done; a word at 1 is never a candidate
        for (; starts != 0; starts &= starts - 1) {
            const qsizetype q = block + std::countr_zero(starts);
            if (tables.mayStartAt(data, n, q) && walkAt(text, q, visit))
                return true;
        }
    }
    return false;
}

bool RuleMatcher::matches(QStringView fullText) const
{
    if (rules_.empty())
        return false;
    auto any = [](std::uint32_t) { return true; };
    return scan(textBeforeNul(fullText), any);
}

bool RuleMatcher::matchesLatin1(QByteArrayView fullText) const
{
    if (rules_.empty())
        return false;
    auto any = [](std::uint32_t) { return true; };
    return scanLatin1(bytesBeforeNul(fullText), any);
}

namespace {

// Keeps the first hit of the lowest list; stops once nothing lower can come.
struct LowestListHit {
    const std::vector<RuleHit>& rules;
    const RuleHit* best = nullptr;
    bool operator()(std::uint32_t rule)
    {
        const RuleHit& hit = rules[rule];
        if (!best || hit.list < best->list)
            best = &hit;
        return best->list == 0;
    }
    std::optional<RuleHit> result() const { return best ? std::optional<RuleHit>(*best) : std::nullopt; }
};

}  // namespace

std::optional<RuleHit> RuleMatcher::find(QStringView fullText) const
{
    LowestListHit visit{rules_};
    if (!rules_.empty())
        scan(textBeforeNul(fullText), visit);
    return visit.result();
}

std::optional<RuleHit> RuleMatcher::findLatin1(QByteArrayView fullText) const
{
    LowestListHit visit{rules_};
    if (!rules_.empty())
        scanLatin1(bytesBeforeNul(fullText), visit);
    return visit.result();
}

}  // namespace keldrin
