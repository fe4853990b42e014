/*
 * Reads the content rule files from the profile folder and compiles them into one RuleMatcher,
 * rereading only files whose identity changed. The category files are selected when content
 * filtering is on and InetContent has an entry on; the own rules file is selected whenever content
 * filtering is on. Each rebuild stats the selected files, reuses the cached lists of unchanged
 * ones and rereads the rest. A read error compiles what was gathered, drops the cache and
 * rethrows.
 */
#include "enforcer/inetfilter/RuleLists.h"

#include "enforcer/inetfilter/RuleFile.h"
#include "platform/ProgramFolder.h"
#include "shared/ContentCategories.h"

#include <QFile>

#include <sys/stat.h>

namespace keldrin {

RuleLists::RuleLists(QString profileFolder) : profileFolder_(std::move(profileFolder)) {}

QString RuleLists::pathOf(std::size_t list) const
{
    // List 0 is "b1", list 1 "b2"; the index kCategoryCount is the own rules file.
    const QString name = list < kCategoryCount ? QStringLiteral("b%1").arg(list + 1) : kOwnRulesFile;
    return resolveCaseInsensitive(joinPath(profileFolder_, name));
}

RuleLists::FileIdentity RuleLists::identityOf(const QString& path, bool selected)
{
    FileIdentity identity;
    identity.selected = selected;
    if (!selected)
        return identity;
    struct ::stat status {};
    // A missing file or a non-regular one leaves exists false: that list is empty and no error is
    // raised.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    // Whole seconds times 1e9 plus the nanoseconds, so two rewrites within one second with
    // different nanoseconds still differ.
    identity.mtimeNs = std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return identity;
}

void RuleLists::RebuildRuleLists(bool enableContentFilter, const QString& inetContent)
{
    const bool categoriesOn = enableContentFilter && anyContentEntryOn(inetContent);
    std::array<QString, kListCount> paths;
    std::array<FileIdentity, kListCount> identities;
    for (std::size_t i = 0; i < kListCount; ++i) {
        const bool selected = i < kCategoryCount ? categoriesOn : enableContentFilter;
        // An unselected list keeps an empty path; identityOf returns before any stat.
        if (selected)
            paths[i] = pathOf(i);
        identities[i] = identityOf(paths[i], selected);
    }
    // Nothing changed in any list: no read and no recompile.
    if (cacheValid_ && identities == identities_)
        return;

    std::array<QStringList, kListCount> lists;
    for (std::size_t i = 0; i < kListCount; ++i) {
        // The selected flag is part of the identity, so switching a list on or off rereads or
        // empties it.
        if (cacheValid_ && identities[i] == identities_[i]) {
            lists[i] = lists_[i];
        } else if (identities[i].exists) {
            try {
                ++filesRead_;
                lists[i] = readRuleFile(paths[i]);
            } catch (const RuleFileError&) {
                // The lists read before the failure are compiled, and the failing list and those
                // after it stay empty. With cacheValid_ false, the next rebuild rereads every
                // existing file.
                lists_ = std::move(lists);
                cacheValid_ = false;
                compile();
                throw;
            }
        }
    }
    lists_ = std::move(lists);
    identities_ = identities;
    cacheValid_ = true;
    compile();
}

void RuleLists::compile()
{
    QStringList all;
    for (const QStringList& list : lists_)
        all += list;
    // All lists are joined in index order into one matcher.
    matcher_ = RuleMatcher(all);
}

}  // namespace keldrin
