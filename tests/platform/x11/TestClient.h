#pragma once

#include <QProcess>
#include <QStringList>

#include <memory>
#include <vector>

namespace keldrin::test {

// Drives one keldrin_x11_test_client (see x11_test_client.cpp): starts it on a
// display and waits until its windows exist.
class TestClient {
public:
    // Starts the client (`program`: a copy of it elsewhere; empty: the built
    // one); started() tells whether its windows exist (at most 10 s).
    TestClient(const std::string& display, const QStringList& arguments = {}, const QString& program = {});
    // Ends the client if it still runs.
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool started() const { return !windows_.empty() || startedWithoutWindows_; }
    const std::vector<uint32_t>& windows() const { return windows_; }
    uint32_t window() const { return windows_.empty() ? 0 : windows_.front(); }
    qint64 pid() const { return process_->processId(); }

    // Sends "map", "unmap", "destroy", "raise N" and waits for the client's "ok".
    bool command(const char* command);
    // Sends a command and returns at once (the test's event loop runs on while
    // the client carries it out).
    void send(const char* command);
    // Sends a command that answers one line before its "ok" ("grab"); the
    // line, or the empty text when none came.
    QString answer(const char* command);
    bool running() const { return process_->state() != QProcess::NotRunning; }
    // Waits (running the event loop) until the client has ended, at most `timeoutMs`.
    bool waitForEnd(int timeoutMs);
    // "delete <id>" lines the client printed (it ignores WM_DELETE_WINDOW and says so).
    QStringList deleteRequests();
    QProcess::ExitStatus exitStatus() const { return process_->exitStatus(); }
    int exitCode() const { return process_->exitCode(); }

private:
    QString readLine(int timeoutMs);

    std::unique_ptr<QProcess> process_;
    std::vector<uint32_t> windows_;
    bool startedWithoutWindows_ = false;
    QStringList deletes_;
};

}  // namespace keldrin::test
