// Discovery and bookkeeping of the drive locks on a fake sysfs and /dev. The
// device nodes are regular files here, where O_EXCL claims nothing: what the
// exclusive open does to a real block device (refused while mounted, keeps it
// from being mounted) is the kernel's and is not exercised by these tests.
#include "platform/os/LinuxDriveLocks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace keldrin::test {
namespace {

class LinuxDriveLocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        disk(QStringLiteral("block/sda"), "0", "1000", {QStringLiteral("sda1")});  // the internal disk
        // A USB disk that does not call itself removable; sysfs links it into the device tree.
        disk(QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1/1-1/host6/block/sdb"), "0", "1000",
             {QStringLiteral("sdb1"), QStringLiteral("sdb2")});
        QFile::link(QStringLiteral("../devices/pci0000:00/0000:00:14.0/usb1/1-1/host6/block/sdb"),
                    sys(QStringLiteral("block/sdb")));
        disk(QStringLiteral("block/sdc"), "1", "1000", {});  // a stick without partitions
        disk(QStringLiteral("block/sdd"), "1", "0", {});  // a card reader without a card
        disk(QStringLiteral("block/sr0"), "1", "1000", {});  // a CD drive
        for (const char* node : {"sda", "sda1", "sdb", "sdb1", "sdb2", "sdc", "sdd", "sr0"})
            touch(dev(QString::fromLatin1(node)));
    }

    QString sysRoot() const { return dir.filePath(QStringLiteral("sys")); }
    QString devRoot() const { return dir.filePath(QStringLiteral("dev")); }
    QString sys(const QString& path) const { return dir.filePath(QStringLiteral("sys/") + path); }
    QString dev(const QString& node) const { return dir.filePath(QStringLiteral("dev/") + node); }

    void disk(const QString& path, const char* removable, const char* size, const QStringList& partitions)
    {
        QDir().mkpath(sys(path));
        write(sys(path) + QStringLiteral("/removable"), removable);
        write(sys(path) + QStringLiteral("/size"), size);
        QDir().mkpath(sys(path) + QStringLiteral("/queue"));  // not a partition
        for (const QString& partition : partitions) {
            QDir().mkpath(sys(path) + QLatin1Char('/') + partition);
            write(sys(path) + QLatin1Char('/') + partition + QStringLiteral("/partition"), "1");
        }
    }
    static void write(const QString& path, const char* content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.write("\n");
    }
    void touch(const QString& path) const
    {
        QDir().mkpath(QFileInfo(path).path());
        write(path, "");
    }

    // Descriptors of this process open on files of the fake tree.
    int openInTree() const
    {
        int count = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fds.filePath(fd)).startsWith(dir.path()))
                ++count;
        }
        return count;
    }

    QTemporaryDir dir;
};

TEST_F(LinuxDriveLocksTest, VolumesArePartitionsOfRemovableOrUsbDisksWithAMedium)
{
    const LinuxDriveLocks locks(sysRoot(), devRoot());
    EXPECT_EQ(locks.removableVolumes(),
              (QStringList{dev(QStringLiteral("sdb1")), dev(QStringLiteral("sdb2")), dev(QStringLiteral("sdc"))}));
    EXPECT_EQ(locks.cdDrives(), QStringList{dev(QStringLiteral("sr0"))});
}

TEST_F(LinuxDriveLocksTest, EachVolumeIsHeldOnceUntilReleased)
{
    {
        LinuxDriveLocks locks(sysRoot(), devRoot());
        EXPECT_EQ(locks.lockRemovableDrives(), 3);
        EXPECT_EQ(locks.heldVolumes(), locks.removableVolumes());
        EXPECT_EQ(locks.lockRemovableDrives(), 3);
        EXPECT_EQ(openInTree(), 3) << "a held volume is not opened again";
        locks.releaseRemovableDrives();
        EXPECT_EQ(openInTree(), 0);
        EXPECT_TRUE(locks.heldVolumes().isEmpty());
        EXPECT_EQ(locks.lockRemovableDrives(), 3);
    }
    EXPECT_EQ(openInTree(), 0) << "released when the locks end";
}

TEST_F(LinuxDriveLocksTest, AVolumeThatCannotBeOpenedIsTriedAgainAndAGoneDriveIsLetGo)
{
    LinuxDriveLocks locks(sysRoot(), devRoot());
    QFile::remove(dev(QStringLiteral("sdc")));
    EXPECT_EQ(locks.lockRemovableDrives(), 2);
    touch(dev(QStringLiteral("sdc")));
    EXPECT_EQ(locks.lockRemovableDrives(), 3);

    // The USB disk is unplugged: its sysfs entry goes.
    QFile::remove(sys(QStringLiteral("block/sdb")));
    EXPECT_EQ(locks.lockRemovableDrives(), 1);
    EXPECT_EQ(locks.heldVolumes(), QStringList{dev(QStringLiteral("sdc"))});
    EXPECT_EQ(openInTree(), 1);
}

TEST_F(LinuxDriveLocksTest, ADoorLockThatTheDeviceRefusesIsNotCounted)
{
    LinuxDriveLocks locks(sysRoot(), devRoot());
    EXPECT_EQ(locks.setCdLock(true), 0);  // a regular file takes no ioctl
    EXPECT_EQ(openInTree(), 0);
}

}  // namespace
}  // namespace keldrin::test
