/*
 * Keeps ownership of a POSIX descriptor so it is closed exactly once, and writes a buffer in full
 * through repeated write calls.
 */
#include "platform/os/FileDescriptor.h"

#include <cerrno>

#include <unistd.h>

namespace keldrin {

void FileDescriptor::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int FileDescriptor::close()
{
    // The held value becomes -1 before the close, so the destructor never closes the same number a
    // second time, even when this close fails.
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
}

int writeAll(int fd, QByteArrayView data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // A short write advances by the count written and the loop continues; EINTR retries the
        // same range.
        const ssize_t count = ::write(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        if (count >= 0)
            done += count;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

}  // namespace keldrin
