#include "enforcer/timecontrol/HookLink.h"

#include "enforcer/core/DiagnosticLog.h"
#include "platform/hook/ZrnHook.h"

#include <QtEndian>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace keldrin::enforcer {

namespace {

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
    fillBlock(block_->data());
    SetKeyHook(static_cast<unsigned long>(mainWindow));
}

void HookLink::RemoveHook()
{
    if (!block_)
        return;
    DelKeyHook();
    clearBlock(block_->data());
    releaseObjects();
}

bool HookLink::createObjects(QString& error)
{
    // A block left behind by an enforcer that ended abruptly is reused and resized.
    block_ = SharedMemoryBlock::create(blockName(), kBlockSize, error);
    if (block_)
        semaphore_ = NamedSemaphore::create(mutexName(), 1U, error);
    if (!semaphore_)
        block_.reset();
    if (!block_)
        error = QStringLiteral("hook not installed: ") + error;
    return block_ != nullptr;
}

void HookLink::releaseObjects()
{
    block_.reset();
    semaphore_.reset();
}

}  // namespace keldrin::enforcer
