#include "enforcer/timecontrol/HookLink.h"

#include "enforcer/core/DiagnosticLog.h"
#include "platform/hook/ZrnHook.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::enforcer {

namespace {

QString systemError(const QString& what, const QString& name)
{
    return QStringLiteral("hook not installed: %1 %2: %3")
        .arg(what, name, QString::fromLocal8Bit(std::strerror(errno)));
}

// Zeroes the block by giving its pages back to the system (a shared-memory
// block reads as zeros where it has no pages), so the 4 MiB cost no memory
// until the hook library writes to them.
void clearBlock(void* block)
{
    if (::madvise(block, static_cast<size_t>(HookLink::kBlockSize), MADV_REMOVE) != 0)
        std::memset(block, 0, static_cast<size_t>(HookLink::kBlockSize));
}

// The diagnostic log's key of a failure to make the hook's objects: reported once until they are made.
const QString kLogKey = QStringLiteral("hook objects");

void fillBlock(void* block)
{
    clearBlock(block);
    qToLittleEndian<quint32>(HookLink::kFirstValue, block);
}

}  // namespace

HookLink::HookLink(DiagnosticLog& log, QString nameSuffix) : log_(log), suffix_(std::move(nameSuffix)) {}

HookLink::~HookLink()
{
    releaseObjects();
}

QString HookLink::defaultNameSuffix()
{
    return QStringLiteral("-%1").arg(::getuid());
}

void HookLink::InstallHook(quintptr mainWindow)
{
    if (!block_) {
        QString error;
        if (!createObjects(error)) {
            log_.addOnce(kLogKey, error);
            return;
        }
    }
    log_.forget(kLogKey);
    fillBlock(block_);
    SetKeyHook(static_cast<unsigned long>(mainWindow));
}

void HookLink::RemoveHook()
{
    if (!block_)
        return;
    DelKeyHook();
    clearBlock(block_);
    releaseObjects();
}

bool HookLink::createObjects(QString& error)
{
    const QByteArray block = blockName().toLocal8Bit();
    const int fd = ::shm_open(block.constData(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
        error = systemError(QStringLiteral("cannot create the memory block"), blockName());
        return false;
    }
    // A block left behind by an enforcer that ended abruptly is reused and resized.
    void* mapped = MAP_FAILED;
    if (::ftruncate(fd, kBlockSize) == 0)
        mapped = ::mmap(nullptr, static_cast<size_t>(kBlockSize), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        error = systemError(QStringLiteral("cannot map the memory block"), blockName());
        ::close(fd);
        ::shm_unlink(block.constData());
        return false;
    }
    ::close(fd);  // the mapping keeps the block

    const QByteArray mutex = mutexName().toLocal8Bit();
    sem_t* semaphore = ::sem_open(mutex.constData(), O_CREAT, 0600, 1U);
    if (semaphore == SEM_FAILED) {
        error = systemError(QStringLiteral("cannot create the semaphore"), mutexName());
        ::munmap(mapped, static_cast<size_t>(kBlockSize));
        ::shm_unlink(block.constData());
        return false;
    }
    block_ = mapped;
    semaphore_ = semaphore;
    return true;
}

void HookLink::releaseObjects()
{
    if (block_) {
        ::munmap(block_, static_cast<size_t>(kBlockSize));
        ::shm_unlink(blockName().toLocal8Bit().constData());
        block_ = nullptr;
    }
    if (semaphore_) {
        ::sem_close(static_cast<sem_t*>(semaphore_));
        ::sem_unlink(mutexName().toLocal8Bit().constData());
        semaphore_ = nullptr;
    }
}

}  // namespace keldrin::enforcer
