/*
 * Holds a profile folder's nine rule lists and the RuleMatcher compiled from them.
 * RebuildRuleLists derives the selected categories from the content text with categoriesOn and
 * finds each selected file with findFile. It then compares the resulting ListFile entries with
 * those of the last rebuild, reuses unchanged lists, reads the others and recompiles. files_,
 * lists_ and cacheValid_ carry this state from one rebuild to the next.
 */
#include "shared/webfilter/RuleLists.h"

#include "platform/ProgramFolder.h"
#include "shared/ContentCategories.h"
#include "shared/webfilter/RuleFile.h"

namespace keldrin {

RuleLists::RuleLists(QString profileFolder) : profileFolder_(std::move(profileFolder)) {}

RuleLists::ListFile RuleLists::findFile(std::size_t list, QString& path) const
{
    // List index 0..7 names category file 1..8; index 8 names the own rules file.
    const QString name = list < kCategoryCount ? ProgramFolder::categoryRulesFileName(static_cast<int>(list) + 1)
                                               : kOwnRulesFile;
    path = joinPath(profileFolder_, name);
    std::optional<FileIdentity> identity = FileIdentity::ofRegularFile(path);
    if (!identity) {  // only a name in other letters costs a folder listing
        path = resolveCaseInsensitive(path);
        identity = FileIdentity::ofRegularFile(path);
    }
    ListFile file;
    // Only selected lists are looked up; unselected ones keep a default ListFile, so a change of
    // selection alone makes the entries differ.
    file.selected = true;
    if (identity) {
        file.exists = true;
        file.identity = *identity;
    }
    return file;
}

namespace {

// The content filter's button of category list n (1..8): "Bn".
const ContentButton* buttonOfList(int n)
{
    for (std::size_t i = 0; i < kAddContentButton; ++i) {
        if (contentButtons()[i].name.sliced(1).toInt() == n)  // "B7" -> 7
            return &contentButtons()[i];
    }
    return nullptr;
}

// Which of b1..b8 the content text switches on: list n when the entry "Bn" is on.
std::array<bool, RuleLists::kCategoryCount> categoriesOn(const QString& inetContent)
{
    ContentState state{};
    TextToContent(inetContent, state);
    std::array<bool, RuleLists::kCategoryCount> on{};
    for (int n = 1; n <= RuleLists::kCategoryCount; ++n) {
        if (const ContentButton* button = buttonOfList(n))
            on[static_cast<std::size_t>(n - 1)] = state[static_cast<std::size_t>(button - contentButtons().data())];
    }
    return on;
}

}  // namespace

QString RuleLists::topicOfList(int list)
{
    // Index kCategoryCount (own rules) has no button, so its topic is empty.
    const ContentButton* button = list < kCategoryCount ? buttonOfList(list + 1) : nullptr;
    return button ? button->topic : QString();
}

void RuleLists::RebuildRuleLists(bool enableContentFilter, const QString& inetContent)
{
    const std::array<bool, kCategoryCount> categories = categoriesOn(inetContent);
    std::array<QString, kListCount> paths;
    std::array<ListFile, kListCount> files;
    for (std::size_t i = 0; i < kListCount; ++i) {
        // With the content filter on, the own rules list is selected regardless of the categories.
        const bool selected = enableContentFilter && (i == kCategoryCount || categories[i]);
        if (selected)
            files[i] = findFile(i, paths[i]);
    }
    // Nothing changed, so the lists and matcher are left as they are.
    if (cacheValid_ && files == files_)
        return;

    std::array<QStringList, kListCount> lists;
    for (std::size_t i = 0; i < kListCount; ++i) {
        // Reuse only while the cache is valid; after a failed read every file is read again.
        if (cacheValid_ && files[i] == files_[i]) {
            lists[i] = lists_[i];
        } else if (files[i].exists) {
            try {
                ++filesRead_;
                lists[i] = readRuleFile(paths[i]);
            } catch (const RuleFileError&) {
                // Lists read so far stay, later ones are empty; the matcher is compiled from them
                // before the error is rethrown.
                lists_ = std::move(lists);
                cacheValid_ = false;
                compile();
                throw;
            }
        }
    }
    lists_ = std::move(lists);
    // files_ is updated only after every read succeeded.
    files_ = files;
    cacheValid_ = true;
    compile();
}

void RuleLists::compile()
{
    // The lists are passed in order, so a hit's list number is its index in lists_.
    matcher_ = RuleMatcher(std::span<const QStringList>(lists_));
}

}  // namespace keldrin
