#include "platform/os/LinuxSession.h"

#include <gtest/gtest.h>

namespace keldrin::test {
namespace {

// Only the reading of logind's answer is tested: the requests themselves would
// act on the real session.
TEST(LinuxSessionTest, InputIsRefusedOnlyForAnInactiveOrLockedSession)
{
    const struct {
        const char* output;
        bool allowed;
    } cases[] = {
        {"Active=yes\nLockedHint=no\n", true},
        {"Active=no\nLockedHint=no\n", false},
        {"Active=yes\nLockedHint=yes\n", false},
        {"Active=no\nLockedHint=yes", false},
        {"", true},  // nothing told: the user is not held off
        {"LockedHint=no\n", true},  // Active not told
        {"Active=yesterday\nX=LockedHint=yes\n", true},  // whole lines only
    };
    for (const auto& row : cases)
        EXPECT_EQ(LinuxSession::inputAllowedBy(QString::fromUtf8(row.output)), row.allowed) << row.output;
}

}  // namespace
}  // namespace keldrin::test
