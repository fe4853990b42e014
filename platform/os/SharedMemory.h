#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace keldrin {

// Named POSIX objects shared with a library loaded by other processes of the
// same account. Their names are global to the machine and every account can
// make one first (in /dev/shm), so an object of our name that another account
// owns is never used: root removes it and makes its own, any other account
// gets an error.

// A shared memory object mapped read-write.
class SharedMemoryBlock {
public:
    // Opens the object `name` ("/..."), making it with mode 0600 when it is
    // missing, sizes it to `size` bytes and maps it. A block left behind by
    // this account is reused. nullptr with `error` set on failure.
    static std::unique_ptr<SharedMemoryBlock> create(const QString& name, qsizetype size, QString& error);
    // Unmaps the block and removes its name.
    ~SharedMemoryBlock();
    SharedMemoryBlock(const SharedMemoryBlock&) = delete;
    SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

    void* data() const { return data_; }
    qsizetype size() const { return size_; }
    // Zeroes the block by giving its pages back to the system (a shared
    // memory block reads as zeros where it has no pages), so it costs no
    // memory until someone writes to it again.
    void zero();

private:
    SharedMemoryBlock(QByteArray name, void* data, qsizetype size) : name_(std::move(name)), data_(data), size_(size) {}

    QByteArray name_;
    void* data_;
    qsizetype size_;
};

// A named semaphore.
class NamedSemaphore {
public:
    // Opens the semaphore `name` ("/..."), making it with mode 0600 and
    // `initialValue` when it is missing. nullptr with `error` set on failure.
    static std::unique_ptr<NamedSemaphore> create(const QString& name, unsigned initialValue, QString& error);
    // Closes the semaphore and removes its name.
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;

private:
    NamedSemaphore(QByteArray name, void* semaphore) : name_(std::move(name)), semaphore_(semaphore) {}

    QByteArray name_;
    void* semaphore_;  // sem_t*
};

}  // namespace keldrin
