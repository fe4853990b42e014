#pragma once

#include <QByteArrayView>

#include <utility>

namespace keldrin {

// Owns a file descriptor: closed with the object.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    // Closes the descriptor held (if any) and holds `fd`.
    void reset(int fd = -1);
    // Closes now; 0 or the error.
    int close();

private:
    int fd_;
};

// Writes all of `data` (again after an interruption); 0 or the error.
int writeAll(int fd, QByteArrayView data);

}  // namespace keldrin
