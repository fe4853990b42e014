#include "shared/webfilter/RuleMatcher.h"

#include "shared/webfilter/ContainsWord.h"

#include <algorithm>
#include <deque>
#include <string>

namespace keldrin {

RuleMatcher::RuleMatcher(const QStringList& rules)
{
    std::vector<std::u16string> keys;
    keys.reserve(static_cast<std::size_t>(rules.size()));
    for (const QString& rule : rules) {
        const QStringView trimmed = trimRule(rule);
        if (trimmed.isEmpty())
            continue;
        std::u16string key(static_cast<std::size_t>(trimmed.size()), u'\0');
        for (qsizetype i = 0; i < trimmed.size(); ++i)
            key[static_cast<std::size_t>(i)] = trimmed[i].toUpper().unicode();
        keys.push_back(std::move(key));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    ruleCount_ = keys.size();
    if (keys.empty())
        return;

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
            nodes_[range.node].terminal = true;  // a key that ends here sorts first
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

namespace {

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

template <typename Text>
bool RuleMatcher::matchesAt(Text text, qsizetype p) const
{
    const qsizetype n = text.size();
    std::uint32_t node = 0;
    for (qsizetype i = p; i < n; ++i) {
        node = child(node, upperCaseOf(charAt(text, i)));
        if (node == kNone)
            return false;
        if (nodes_[node].terminal && (i + 1 == n || !isWordCharacter(charAt(text, i + 1))))
            return true;
    }
    return false;
}

template <typename Text>
bool RuleMatcher::matchesIn(Text text) const
{
    if (ruleCount_ == 0)
        return false;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        if (matchesAt(text, p))
            return true;
        ++p;
        while (p < n && isWordCharacter(charAt(text, p)))
            ++p;
        while (p < n && !isWordCharacter(charAt(text, p)))
            ++p;
    }
    return false;
}

bool RuleMatcher::matches(QStringView fullText) const
{
    return matchesIn(textBeforeNul(fullText));
}

bool RuleMatcher::matchesLatin1(QByteArrayView fullText) const
{
    const qsizetype nul = fullText.indexOf('\0');
    return matchesIn(nul < 0 ? fullText : fullText.first(nul));
}

}  // namespace keldrin
