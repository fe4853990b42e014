/*
 * Creates POSIX shared memory blocks and named semaphores that must belong to this process's
 * effective user. A same-named object of another account is removed where that is allowed, and
 * refused otherwise. Each create function reports failure as nullptr with the reason in `error`.
 * Otherwise it returns an owning object whose destructor releases the mapping or handle and
 * unlinks the name, so the name exists only while that object lives.
 */
#include "platform/os/SharedMemory.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin {

namespace {

QString failure(const QString& what, const QString& name, int error)
{
    return QStringLiteral("%1 %2: %3").arg(what, name, QString::fromLocal8Bit(std::strerror(error)));
}

const QString kForeign = QStringLiteral("it belongs to another account");

// Opens the shared memory object of our account, or -1 with `error` set.
int openOwnObject(const QString& name, const QByteArray& path, QString& error)
{
    // Two attempts: a foreign object found first is unlinked and the loop makes ours; finding a
    // foreign one again means it was made anew meanwhile, and the call gives up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::shm_open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            error = failure(QStringLiteral("cannot create the memory block"), name, errno);
            return -1;
        }
        struct stat status {};
        // Judged on the descriptor just opened, so it is the object actually in hand; a failed
        // fstat counts as foreign.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
            return fd;
        ::close(fd);
        // Another account made it first: removed where we may (root), then made anew.
        if (::shm_unlink(path.constData()) != 0) {
            error = QStringLiteral("cannot use the memory block %1: %2").arg(name, kForeign);
            return -1;
        }
    }
    error = QStringLiteral("cannot use the memory block %1: %2").arg(name, kForeign);
    return -1;
}

// Whether the semaphore `path` (its file in /dev/shm) is our account's.
bool isOwnSemaphore(const QByteArray& path)
{
    struct stat status {};
    // Semaphores are files "sem.<name>" in /dev/shm, so "/lock" becomes "/dev/shm/sem.lock";
    // mid(1) drops the leading slash the name must carry. lstat does not follow a link, so a link
    // there never passes.
    const QByteArray file = "/dev/shm/sem." + path.mid(1);
    return ::lstat(file.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

}  // namespace

std::unique_ptr<SharedMemoryBlock> SharedMemoryBlock::create(const QString& name, qsizetype size, QString& error)
{
    const QByteArray path = name.toLocal8Bit();
    const int fd = openOwnObject(name, path, error);
    if (fd < 0)
        return nullptr;
    void* mapped = MAP_FAILED;
    if (::ftruncate(fd, size) == 0)
        mapped = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Saved before close, which may change errno; it holds the ftruncate error when the mapping
    // was never tried.
    const int mapError = errno;
    ::close(fd);  // the mapping keeps the block
    if (mapped == MAP_FAILED) {
        error = failure(QStringLiteral("cannot map the memory block"), name, mapError);
        ::shm_unlink(path.constData());
        return nullptr;
    }
    return std::unique_ptr<SharedMemoryBlock>(new SharedMemoryBlock(path, mapped, size));
}

void SharedMemoryBlock::zero()
{
    // MADV_REMOVE frees the block's pages so later reads see zeros; where the system refuses it,
    // the bytes are cleared by hand.
    if (::madvise(data_, static_cast<size_t>(size_), MADV_REMOVE) != 0)
        std::memset(data_, 0, static_cast<size_t>(size_));
}

SharedMemoryBlock::~SharedMemoryBlock()
{
    ::munmap(data_, static_cast<size_t>(size_));
    ::shm_unlink(name_.constData());
}

std::unique_ptr<NamedSemaphore> NamedSemaphore::create(const QString& name, unsigned initialValue, QString& error)
{
    const QByteArray path = name.toLocal8Bit();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Made exclusively, or opened only after its file shows it is ours (the
        // shared folder is sticky: nobody else can replace our file meanwhile).
        sem_t* semaphore = ::sem_open(path.constData(), O_CREAT | O_EXCL, S_IRUSR | S_IWUSR, initialValue);
        if (semaphore == SEM_FAILED && errno == EEXIST) {
            if (!isOwnSemaphore(path)) {
                if (::sem_unlink(path.constData()) == 0 || errno == ENOENT)
                    continue;
                error = QStringLiteral("cannot use the semaphore %1: %2").arg(name, kForeign);
                return nullptr;
            }
            // An existing own semaphore keeps its current value: initialValue applies only when
            // O_EXCL created it.
            semaphore = ::sem_open(path.constData(), 0);
        }
        if (semaphore == SEM_FAILED) {
            error = failure(QStringLiteral("cannot create the semaphore"), name, errno);
            return nullptr;
        }
        return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(path, semaphore));
    }
    error = QStringLiteral("cannot use the semaphore %1: %2").arg(name, kForeign);
    return nullptr;
}

NamedSemaphore::~NamedSemaphore()
{
    ::sem_close(static_cast<sem_t*>(semaphore_));
    ::sem_unlink(name_.constData());
}

}  // namespace keldrin
