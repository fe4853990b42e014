#include "enforcer/timecontrol/HookLink.h"

#include "enforcer/core/DiagnosticLog.h"
#include "platform/hook/ZrnHook.h"
#include "platform/os/SharedFolder.h"

#include <QtEndian>

namespace keldrin::enforcer {

namespace {

// The diagnostic log's key of a failure to make the hook's objects: reported once until they are made.
const QString kLogKey = QStringLiteral("hook objects");

void fillBlock(SharedMemoryBlock& block)
{
    block.zero();
    qToLittleEndian<quint32>(HookLink::kFirstValue, block.data());
}

}  // namespace

HookLink::HookLink(DiagnosticLog& log, QString nameSuffix) : log_(log), suffix_(std::move(nameSuffix)) {}

HookLink::~HookLink()
{
    releaseObjects();
}

QString HookLink::defaultNameSuffix()
{
    return QStringLiteral("-%1").arg(processFileOwner().uid);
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
    fillBlock(*block_);
    SetKeyHook(static_cast<unsigned long>(mainWindow));
}

void HookLink::RemoveHook()
{
    if (!block_)
        return;
    DelKeyHook();
    block_->zero();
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
