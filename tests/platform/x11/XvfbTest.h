#pragma once

#include "platform/x11/XcbConnection.h"
#include "tests/platform/x11/TestClient.h"
#include "tests/platform/x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace keldrin::test {

// A test on an Xvfb of its own; skipped, saying why, where Xvfb is not installed.
class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::installed())
            GTEST_SKIP() << "Xvfb is not installed (" << XvfbServer::kPath << "); the X11 tests need it";
        server = std::make_unique<XvfbServer>(screen(), serverArguments());
        ASSERT_TRUE(server->running()) << server->error();
    }

    // The server's screen (WxHxDEPTH) and further arguments.
    virtual std::string screen() const { return "800x600x24"; }
    virtual std::vector<std::string> serverArguments() const { return {}; }

    // A connection of the test's own to the server.
    std::shared_ptr<x11::XcbConnection> connect() const
    {
        std::string error;
        std::shared_ptr<x11::XcbConnection> x = x11::XcbConnection::open(server->display().c_str(), error);
        EXPECT_TRUE(x) << error;
        return x;
    }

    std::unique_ptr<TestClient> startClient(const QStringList& arguments = {}) const
    {
        auto client = std::make_unique<TestClient>(server->display(), arguments);
        EXPECT_TRUE(client->started()) << "the test client did not start";
        return client;
    }

    std::unique_ptr<XvfbServer> server;
};

}  // namespace keldrin::test
