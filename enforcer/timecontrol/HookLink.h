#pragma once

#include "platform/os/SharedMemory.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace keldrin::enforcer {

class DiagnosticLog;

// The link to the hook library: at every policy load the enforcer creates a
// shared memory block and a semaphore for the library and hands it the main
// window; at every reload it takes them back.
//
// Names: the memory block is the POSIX shared memory object
// "/ZRNWARDSharedMemoryName-<uid>" and the semaphore (standing in for a mutex,
// created with the value 1, never taken by the enforcer) "/ZRNWARDSyncMutexName-<uid>",
// <uid> being the numeric user id of the process. POSIX names are global to the
// machine while several users' enforcers run at once; the suffix gives every
// account its own pair, and their owner-only mode (0600) keeps other accounts
// out; a pair another account made first is never used (SharedMemoryBlock,
// NamedSemaphore). A second instance of the same account (on another display)
// shares the pair.
//
// The block is 4 MiB, read-write, all zero except the first 32-bit little-endian
// value, which is 4.
class HookLink {
public:
    static constexpr qsizetype kBlockSize = 4 * 1024 * 1024;
    static constexpr quint32 kFirstValue = 4;
    static inline const QString kBlockBaseName = QStringLiteral("/ZRNWARDSharedMemoryName");
    static inline const QString kMutexBaseName = QStringLiteral("/ZRNWARDSyncMutexName");

    // `nameSuffix` is appended to both names; the default is "-<uid>" (tests pass
    // their own to stay apart from a running enforcer). `log` outlives the link.
    explicit HookLink(DiagnosticLog& log, QString nameSuffix = defaultNameSuffix());
    // Unmaps and removes the block and the semaphore without calling the library
    // (the hook is not taken back at exit).
    ~HookLink();
    HookLink(const HookLink&) = delete;
    HookLink& operator=(const HookLink&) = delete;

    // Creates (or reuses) the block, maps it, zero-fills it with 4 at its start,
    // creates the semaphore, then calls SetKeyHook(mainWindow). Called again while
    // installed, it refills the same block and calls SetKeyHook again. When the
    // block or the semaphore cannot be made, the hook is not installed and the
    // error is written once to the diagnostic log (until an install succeeds);
    // nothing is thrown.
    void InstallHook(quintptr mainWindow);
    // If a block is mapped: calls DelKeyHook, zero-fills the block, unmaps it,
    // closes and removes the block and the semaphore. Otherwise does nothing, so
    // a second call does nothing.
    void RemoveHook();
    bool installed() const { return block_ != nullptr; }

    QString blockName() const { return kBlockBaseName + suffix_; }
    QString mutexName() const { return kMutexBaseName + suffix_; }

    // "-<uid>" of this process.
    static QString defaultNameSuffix();

private:
    bool createObjects(QString& error);
    void releaseObjects();

    DiagnosticLog& log_;
    QString suffix_;
    std::unique_ptr<SharedMemoryBlock> block_;
    std::unique_ptr<NamedSemaphore> semaphore_;
};

}  // namespace keldrin::enforcer
