#pragma once

#include "platform/os/DiskSpace.h"

namespace keldrin {

// statvfs: the blocks of the file system and those available to unprivileged programs.
class LinuxDiskSpace final : public DiskSpace {
public:
    std::optional<DiskSpaceFigures> spaceOf(const QString& path) const override;
};

}  // namespace keldrin
