#pragma once

#include "platform/FileIdentity.h"
#include "platform/ProgramFolder.h"
#include "shared/webfilter/RuleMatcher.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace keldrin {

// The nine content rule lists, CategoryLists 1 to 8 (files "b1" to "b8") and
// OwnRules ("OwnContent.rules"), all in the profile folder, and the RuleMatcher
// compiled from them. Created empty.
class RuleLists {
public:
    static constexpr int kCategoryCount = 8;
    static inline const QString kOwnRulesFile = ProgramFolder::kOwnRulesFileName;

    explicit RuleLists(QString profileFolder);

    // RebuildRuleLists. Afterwards:
    // - content filter off: all nine lists are empty;
    // - on: category list n holds its file when the entry "Bn" of `inetContent`
    //   is switched on (its text after the first "$" is "1"; the last entry of a
    //   name counts), else it is empty; OwnRules holds its file either way;
    // - a missing file leaves its list empty.
    // A file is read again only when the selection or its identity (device, inode,
    // size, modification and change time) changed since the last rebuild; otherwise the lists
    // and the matcher stay as they are, which is what a full reread would give.
    // Throws RuleFileError when a file exists but cannot be read: the lists before
    // it (in the order b1..b8, OwnContent.rules) are loaded, it and the later ones
    // are empty, and the next rebuild reads every file again.
    void RebuildRuleLists(bool enableContentFilter, const QString& inetContent);

    // n = 1 .. 8.
    const QStringList& CategoryList(int n) const { return lists_[static_cast<std::size_t>(n - 1)]; }
    const QStringList& OwnRules() const { return lists_[kCategoryCount]; }
    // The nine lists compiled in the order above: a hit's list is 0..7 for
    // CategoryList(1..8) and kCategoryCount for OwnRules.
    const RuleMatcher& matcher() const { return matcher_; }
    // What the rules of a hit's list are about ("mature content" for b1, as the
    // content filter's button "B1" says); empty for OwnRules.
    static QString topicOfList(int list);
    // Rule files read since creation (to see that unchanged files are not reread).
    int filesRead() const { return filesRead_; }

private:
    static constexpr std::size_t kListCount = kCategoryCount + 1;

    // A list's file as a rebuild found it: a file is read again only when this changed.
    struct ListFile {
        bool selected = false;
        bool exists = false;
        FileIdentity identity;
        bool operator==(const ListFile&) const = default;
    };

    // Finds the file of a selected list (its name in any letter case); `path` is
    // set to the file's path when it exists.
    ListFile findFile(std::size_t list, QString& path) const;
    void compile();

    QString profileFolder_;
    std::array<QStringList, kListCount> lists_;
    std::array<ListFile, kListCount> files_{};
    bool cacheValid_ = true;  // the empty lists match "nothing selected"
    RuleMatcher matcher_;
    int filesRead_ = 0;
};

}  // namespace keldrin
