/*
 * Starts a real window manager as a child process whose environment holds only DISPLAY, plus HOME
 * and the XDG directories inside a temporary directory, then polls the display over a connection
 * of its own until clientListManagerRuns reports a manager. The destructor asks the manager to end
 * with SIGTERM and kills it after 5 s.
 */
#include "tests/platform/x11/TestOpenbox.h"

#include "platform/x11/TopLevelWindows.h"
#include "platform/x11/XcbConnection.h"
#include "tests/platform/x11/EventLoopWait.h"

#include <unistd.h>

namespace keldrin::test {

bool TestOpenbox::installed()
{
    return ::access(kPath, X_OK) == 0;
}

TestOpenbox::TestOpenbox(const std::string& display)
{
    std::string error;
    const std::unique_ptr<x11::XcbConnection> x = x11::XcbConnection::open(display.c_str(), error);
    // Without a connection to poll, or without the temporary home, no process starts and running_
    // stays false.
    if (!x || !home_.isValid())
        return;
    // A default-constructed environment is empty, so the child sees only the variables inserted
    // here.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(QString::fromLatin1(kPath), {QStringLiteral("--sm-disable")});
    if (!process_.waitForStarted(10000))
        return;
    running_ = waitUntil(
        [&] {
            // Pending events on this connection are thrown away each round, since nothing here
            // handles them.
            x->discardEvents();
            return x11::clientListManagerRuns(*x);
        },
        10000);
}

TestOpenbox::~TestOpenbox()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

}  // namespace keldrin::test
