/*
 * Looks up an account by name in the passwd database, with its ids, home folder and the full list
 * of groups it belongs to.
 */
#include "platform/os/LinuxAccountDirectory.h"

#include <QFile>

#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace keldrin {

std::optional<AccountEntry> LinuxAccountDirectory::lookUp(const QString& name) const
{
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray encoded = name.toLocal8Bit();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup and an unknown name both give nothing, as does an entry too large for the
    // fixed 16384-byte buffer.
    if (::getpwnam_r(encoded.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;

    AccountEntry account;
    account.name = name;
    account.uid = entry.pw_uid;
    account.gid = entry.pw_gid;
    account.home = QFile::decodeName(entry.pw_dir);
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small, getgrouplist returns -1 and stores the count it needs, so the
    // loop grows the array and tries again; the list includes the primary group.
    while (::getgrouplist(encoded.constData(), entry.pw_gid, groups.data(), &count) < 0)
        groups.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        account.groups.append(groups[static_cast<size_t>(i)]);
    return account;
}

}  // namespace keldrin
