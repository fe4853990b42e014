// Named shared objects are global to the machine and any account can make one
// first: an object of our name that another account owns is never used.

#include "platform/os/SharedMemory.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::test {
namespace {

constexpr uid_t kAdversary = 4242;

uid_t ownerOfFile(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 ? status.st_uid : static_cast<uid_t>(-1);
}

TEST(SharedMemoryTest, ObjectsAnotherAccountMadeFirstAreReplacedByRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making an object of another account needs root";
    const QByteArray suffix = "-keldrin-test-" + QByteArray::number(::getpid());
    const QByteArray block = "/block" + suffix;
    const QByteArray semaphore = "/mutex" + suffix;

    // The adversary's block, readable and writable by all, with a mark in it.
    const int fd = ::shm_open(block.constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 4096), 0);
    ASSERT_EQ(::pwrite(fd, "mark", 4, 0), 4);
    ASSERT_EQ(::fchown(fd, kAdversary, kAdversary), 0);
    ::close(fd);
    sem_t* theirs = ::sem_open(semaphore.constData(), O_CREAT | O_EXCL, 0666, 7U);
    ASSERT_NE(theirs, SEM_FAILED);
    ::sem_close(theirs);
    const QByteArray semaphoreFile = "/dev/shm/sem." + semaphore.mid(1);
    ASSERT_EQ(::chown(semaphoreFile.constData(), kAdversary, kAdversary), 0);

    QString error;
    auto ownBlock = SharedMemoryBlock::create(QString::fromLatin1(block), 4096, error);
    ASSERT_TRUE(ownBlock) << error.toStdString();
    EXPECT_NE(QByteArray(static_cast<const char*>(ownBlock->data()), 4), QByteArray("mark"));
    EXPECT_EQ(ownerOfFile("/dev/shm" + block), 0u);
    auto ownSemaphore = NamedSemaphore::create(QString::fromLatin1(semaphore), 1U, error);
    ASSERT_TRUE(ownSemaphore) << error.toStdString();
    EXPECT_EQ(ownerOfFile(semaphoreFile), 0u);

    ownBlock.reset();
    ownSemaphore.reset();
    EXPECT_EQ(ownerOfFile("/dev/shm" + block), static_cast<uid_t>(-1)) << "the name is removed with the object";
    EXPECT_EQ(ownerOfFile(semaphoreFile), static_cast<uid_t>(-1));
}

}  // namespace
}  // namespace keldrin::test
