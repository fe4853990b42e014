/*
 * Finds removable drives and CD drives by walking <sys>/block. It holds each removable volume by
 * keeping an exclusive read-write descriptor in held_, and sets CD door locks with one ioctl per
 * drive. removableVolumes() and cdDrives() only read the tree. lockRemovableDrives() brings held_
 * in line with what is present now, so it can be called again as drives come and go. The
 * destructor releases every descriptor still held.
 */
#include "platform/os/LinuxDriveLocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace keldrin {

namespace {

// An unreadable file gives an empty array, which matches neither "1" nor "0". Such a disk then
// counts as removable only when it is on USB, and it passes the size check.
QByteArray firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine().trimmed();
}

bool isCdDrive(const QString& disk)
{
    return disk.startsWith(QLatin1String("sr"));
}

}  // namespace

LinuxDriveLocks::LinuxDriveLocks(QString sysRoot, QString devRoot)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot))
{}

LinuxDriveLocks::~LinuxDriveLocks()
{
    releaseRemovableDrives();
}

QStringList LinuxDriveLocks::removableVolumes() const
{
    QStringList volumes;
    const QDir block(sysRoot_ + QStringLiteral("/block"));
    for (const QString& disk : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (isCdDrive(disk))
            continue;
        const QString diskPath = block.filePath(disk);
        // In sysfs a disk is a link into the device tree, which shows the bus.
        const bool onUsb = QFileInfo(diskPath).canonicalFilePath().contains(QLatin1String("/usb"));
        if (firstLine(diskPath + QStringLiteral("/removable")) != "1" && !onUsb)
            continue;
        if (firstLine(diskPath + QStringLiteral("/size")) == "0")
            continue;
        QStringList partitions;
        for (const QString& entry : QDir(diskPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (QFileInfo::exists(diskPath + QLatin1Char('/') + entry + QStringLiteral("/partition")))
                partitions.append(devRoot_ + QLatin1Char('/') + entry);
        }
        // A disk with no partition subfolder, such as sdb without sdb1, is taken whole as
        // <dev>/sdb.
        if (partitions.isEmpty())
            partitions.append(devRoot_ + QLatin1Char('/') + disk);
        volumes.append(partitions);
    }
    return volumes;
}

QStringList LinuxDriveLocks::cdDrives() const
{
    QStringList drives;
    const QDir block(sysRoot_ + QStringLiteral("/block"));
    for (const QString& disk : block.entryList({QStringLiteral("sr*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        drives.append(devRoot_ + QLatin1Char('/') + disk);
    return drives;
}

int LinuxDriveLocks::lockRemovableDrives()
{
    const QStringList present = removableVolumes();
    // Descriptors of volumes that are no longer present are closed and dropped first. A drive that
    // is plugged back in then has its node opened afresh below.
    for (auto it = held_.begin(); it != held_.end();) {
        if (present.contains(it.key())) {
            ++it;
        } else {
            ::close(it.value());
            it = held_.erase(it);
        }
    }
    for (const QString& volume : present) {
        if (held_.contains(volume))
            continue;
        const int fd = ::open(QFile::encodeName(volume).constData(), O_RDWR | O_EXCL | O_CLOEXEC);
        // A failed open is skipped without a report, whether the volume is mounted, claimed or not
        // writable. The next call tries again.
        if (fd >= 0)
            held_.insert(volume, fd);
    }
    // The count covers every volume held, including those held by earlier calls.
    return static_cast<int>(held_.size());
}

void LinuxDriveLocks::releaseRemovableDrives()
{
    for (const int fd : std::as_const(held_))
        ::close(fd);
    held_.clear();
}

int LinuxDriveLocks::setCdLock(bool prevent)
{
    int done = 0;
    for (const QString& drive : cdDrives()) {
        const int fd = ::open(QFile::encodeName(drive).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only drives whose ioctl succeeds are counted. Drives that cannot be opened or that
        // refuse the ioctl are passed over.
        if (::ioctl(fd, CDROM_LOCKDOOR, prevent ? 1 : 0) == 0)
            ++done;
        ::close(fd);
    }
    return done;
}

}  // namespace keldrin
