#pragma once

#include "tests/support/MockLogind.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace keldrin::test {

// A test on a private bus (MockLogind's): an event loop without a GUI
// application (which could reach the desktop's bus), the bus started for each
// test (skipped when dbus-daemon or python3-dbusmock is missing), and at the
// end a check that nothing tried the machine's own buses.
class PrivateBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "private_bus_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);  // lives as long as the program
    }

    void SetUp() override
    {
        if (!logind_.startBus())
            GTEST_SKIP() << "no private bus: " << logind_.error().toStdString();
    }
    void TearDown() override { EXPECT_EQ(logind_.machineBusAttempts(), 0) << "a connection to the machine's bus"; }

    MockLogind logind_;
};

}  // namespace keldrin::test
