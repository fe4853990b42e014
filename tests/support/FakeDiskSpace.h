#pragma once

#include "platform/os/DiskSpace.h"

namespace keldrin::test {

// Every path lies on one file system of the size and room the test sets.
class FakeDiskSpace final : public DiskSpace {
public:
    std::optional<DiskSpaceFigures> spaceOf(const QString& /*path*/) const override { return figures; }

    std::optional<DiskSpaceFigures> figures = DiskSpaceFigures{100'000'000'000, 50'000'000'000};
};

}  // namespace keldrin::test
