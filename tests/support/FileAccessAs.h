#pragma once

#include <sys/fsuid.h>
#include <sys/types.h>
#include <unistd.h>

namespace keldrin::test {

// While it lives, this thread reaches files as another account (setfsuid,
// setfsgid): a test running as root plays the account that owns the files,
// and the kernel refuses what that account could not do (root's overriding
// rights go with the change). Threads started meanwhile, and their files,
// keep that account. Programs started meanwhile run as root again (exec
// resets it). Only root can do this: see possible().
class FileAccessAs {
public:
    // An account without a passwd entry: only its number matters to the kernel.
    static constexpr uid_t kAccount = 54321;

    static bool possible() { return ::geteuid() == 0; }

    explicit FileAccessAs(uid_t account = kAccount)
    {
        ::setfsgid(account);
        ::setfsuid(account);
    }
    ~FileAccessAs()
    {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    FileAccessAs(const FileAccessAs&) = delete;
    FileAccessAs& operator=(const FileAccessAs&) = delete;
};

}  // namespace keldrin::test
