/*
 * Tests that HookLink makes a named shared memory block and a named semaphore, passes a window
 * handle to the hook library, and takes both objects away again. BlockView and semaphoreExists
 * open the objects by name from outside, as another process would. The library's call counters and
 * stored window show what HookLink asked of it. The fixture gives the names a suffix with the
 * process id and gives the DiagnosticLog a callback that collects echoed lines in `echoed`.
 */
#include "enforcer/timecontrol/HookLink.h"
#include "enforcer/core/DiagnosticLog.h"
#include "platform/hook/ZrnHook.h"
#include "tests/support/FakeClock.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::test {
namespace {

using namespace keldrin::enforcer;

// A read-only view of a shared memory object by name, as another process sees it.
class BlockView {
public:
    // Opens read-only and without creating. If the object does not exist, every member stays zero
    // and exists() is false. A block that opens but has size zero, or fails to map, still counts
    // as existing but has no data.
    explicit BlockView(const QString& name)
    {
        const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDONLY, 0);
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size > 0) {
            size_ = static_cast<size_t>(info.st_size);
            void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
            data_ = mapped == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(mapped);
        }
        ::close(fd);
        exists_ = true;
    }
    ~BlockView()
    {
        if (data_)
            ::munmap(const_cast<unsigned char*>(data_), size_);
    }
    bool exists() const { return exists_; }
    size_t size() const { return size_; }
    // Reads the first four bytes as a little-endian 32-bit value, so the block must be mapped.
    quint32 firstValue() const { return qFromLittleEndian<quint32>(data_); }
    bool zeroAfterFirstValue() const
    {
        // Starts at byte 4, just past the value that firstValue reads.
        for (size_t i = 4; i < size_; ++i)
            if (data_[i] != 0)
                return false;
        return true;
    }

private:
    bool exists_ = false;
    size_t size_ = 0;
    const unsigned char* data_ = nullptr;
};

bool semaphoreExists(const QString& name)
{
    // Opening with no flags only finds a semaphore that already exists; it is then closed, not
    // removed.
    sem_t* semaphore = ::sem_open(name.toLocal8Bit().constData(), 0);
    if (semaphore == SEM_FAILED)
        return false;
    ::sem_close(semaphore);
    return true;
}

class HookLinkTest : public ::testing::Test {
protected:
    // Names of their own, so the test never meets a running enforcer's block.
    QString suffix = QStringLiteral("-test-%1").arg(::getpid());
    FakeClock clock;
    QStringList echoed;
    // Every line the log echoes is kept, so tests can count reports.
    DiagnosticLog log{clock, [this](const QString& line) { echoed.append(line); }};
};

TEST_F(HookLinkTest, InstallMakesTheZeroedBlockWithFourAndHandsTheWindowToTheLibrary)
{
    HookLink link(log, suffix);
    const int setCalls = ZrnHookSetCalls();
    link.InstallHook(0x3a0001);
    ASSERT_TRUE(link.installed());
    EXPECT_EQ(ZrnHookSetCalls(), setCalls + 1);
    EXPECT_EQ(ZrnHookWindow(), 0x3a0001UL);

    BlockView block(link.blockName());
    ASSERT_TRUE(block.exists());
    // 4194304 bytes, that is 4 MiB, with only the first value set.
    EXPECT_EQ(block.size(), 4194304U);
    EXPECT_EQ(block.firstValue(), 4U);
    EXPECT_TRUE(block.zeroAfterFirstValue());
    EXPECT_TRUE(semaphoreExists(link.mutexName()));
    // A successful install writes no diagnostic line.
    EXPECT_TRUE(echoed.isEmpty());
}

TEST_F(HookLinkTest, InstallAgainRefillsTheSameBlock)
{
    HookLink link(log, suffix);
    link.InstallHook(1);
    {
        // What the library might have left in the block.
        const int fd = ::shm_open(link.blockName().toLocal8Bit().constData(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        void* mapped = ::mmap(nullptr, 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        ASSERT_NE(mapped, MAP_FAILED);
        // Sets one byte in the first value and one after it, within the 16 mapped bytes, so the
        // next install has to reset both.
        static_cast<unsigned char*>(mapped)[0] = 9;
        static_cast<unsigned char*>(mapped)[9] = 7;
        ::munmap(mapped, 16);
    }
    const int setCalls = ZrnHookSetCalls();
    link.InstallHook(2);
    EXPECT_EQ(ZrnHookSetCalls(), setCalls + 1);
    EXPECT_EQ(ZrnHookWindow(), 2UL);
    BlockView block(link.blockName());
    EXPECT_EQ(block.firstValue(), 4U);
    EXPECT_TRUE(block.zeroAfterFirstValue());
}

TEST_F(HookLinkTest, RemoveTwiceCallsDelKeyHookOnceAndRemovesTheObjects)
{
    HookLink link(log, suffix);
    const int delCalls = ZrnHookDelCalls();
    // Removing before any install does not reach the library.
    link.RemoveHook();  // nothing installed yet
    EXPECT_EQ(ZrnHookDelCalls(), delCalls);

    link.InstallHook(5);
    link.RemoveHook();
    link.RemoveHook();
    EXPECT_EQ(ZrnHookDelCalls(), delCalls + 1);
    // Removal also clears the window that the library holds.
    EXPECT_EQ(ZrnHookWindow(), 0UL);
    EXPECT_FALSE(link.installed());
    EXPECT_FALSE(BlockView(link.blockName()).exists());
    EXPECT_FALSE(semaphoreExists(link.mutexName()));

    // Removal does not prevent a later install.
    link.InstallHook(6);  // the next load installs it again
    EXPECT_TRUE(link.installed());
}

TEST_F(HookLinkTest, DestructionTakesTheObjectsAwayWithoutCallingTheLibrary)
{
    QString blockName;
    const int delCalls = ZrnHookDelCalls();
    {
        HookLink link(log, suffix);
        link.InstallHook(7);
        blockName = link.blockName();
    }
    // The destructor removes the named objects but never calls the library's delete function.
    EXPECT_EQ(ZrnHookDelCalls(), delCalls);
    EXPECT_FALSE(BlockView(blockName).exists());
}

TEST_F(HookLinkTest, AnObjectThatCannotBeMadeLeavesTheHookOutAndIsReportedOnce)
{
    // The slashes make names the system refuses, so making the objects fails.
    HookLink link(log, suffix + QStringLiteral("/no/such/folder"));
    const int setCalls = ZrnHookSetCalls();
    link.InstallHook(1);
    link.InstallHook(1);
    EXPECT_FALSE(link.installed());
    EXPECT_EQ(ZrnHookSetCalls(), setCalls);
    // Two failed installs give one report line.
    ASSERT_EQ(echoed.size(), 1);
    EXPECT_TRUE(echoed[0].contains(QLatin1String("hook not installed"))) << echoed[0].toStdString();
    link.RemoveHook();
    // Removing after a failed install writes nothing more.
    EXPECT_EQ(echoed.size(), 1);
}

TEST(HookLinkNames, CarryTheUserIdSoAccountsDoNotShareThem)
{
    FakeClock clock;
    DiagnosticLog log(clock, {});
    HookLink link(log);
    // Without a suffix, the names end in a dash and the user id.
    const QString suffix = QStringLiteral("-%1").arg(::getuid());
    EXPECT_EQ(link.blockName(), QStringLiteral("/ZRNWARDSharedMemoryName") + suffix);
    EXPECT_EQ(link.mutexName(), QStringLiteral("/ZRNWARDSyncMutexName") + suffix);
}

}  // namespace
}  // namespace keldrin::test
