#pragma once

#include "platform/os/DriveLocks.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace keldrin {

// Drive locks through sysfs and the device nodes.
//
// Removable drives: the disks under <sys>/block that the kernel marks removable
// (the file "removable" holds 1) or that hang off a USB bus, with a medium in
// them (a size other than 0), except CD drives. Their volumes are their
// partitions, or the whole disk when it has none. A volume is held by opening
// its node read-write with O_EXCL: for a block device that is an exclusive
// claim, which fails while the volume is mounted or claimed, and keeps it from
// being mounted while the descriptor is open. The descriptors are kept until
// releaseRemovableDrives(), until the drive goes away, or until this object
// ends. Opening a disk node needs write access to it (root, the group "disk",
// or an ACL that a udev rule gives the user); without it nothing is held.
//
// CD drives: the disks named "sr<n>"; the door lock is the CDROM_LOCKDOOR
// ioctl on the node opened read-only and non-blocking (so a drive without a
// disc opens), and the node is closed again. The kernel keeps a door locked
// this way after the close.
class LinuxDriveLocks final : public DriveLocks {
public:
    // `sysRoot` and `devRoot` are the sysfs and device folders ("/sys", "/dev");
    // tests point them at a fake tree.
    explicit LinuxDriveLocks(QString sysRoot = QStringLiteral("/sys"), QString devRoot = QStringLiteral("/dev"));
    ~LinuxDriveLocks() override;
    LinuxDriveLocks(const LinuxDriveLocks&) = delete;
    LinuxDriveLocks& operator=(const LinuxDriveLocks&) = delete;

    int lockRemovableDrives() override;
    void releaseRemovableDrives() override;
    int setCdLock(bool prevent) override;

    // The device nodes of the volumes of the removable drives present now.
    QStringList removableVolumes() const;
    // The device nodes of the CD drives present now.
    QStringList cdDrives() const;
    // The volumes held, sorted.
    QStringList heldVolumes() const { return held_.keys(); }

private:
    QString sysRoot_;
    QString devRoot_;
    QMap<QString, int> held_;  // device node -> descriptor
};

}  // namespace keldrin
