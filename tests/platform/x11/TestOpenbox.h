#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace keldrin::test {

// A real window manager (openbox, from /usr/bin, never through PATH) on a
// test's display, with the system's default configuration (four desktops)
// and a home of its own, so nothing of the developer's settings is read or
// written. Ended with the object.
class TestOpenbox {
public:
    static constexpr const char* kPath = "/usr/bin/openbox";
    static bool installed();

    // Starts the manager and waits (at most 10 s) until it manages the
    // display; running() tells whether it does.
    explicit TestOpenbox(const std::string& display);
    ~TestOpenbox();
    TestOpenbox(const TestOpenbox&) = delete;
    TestOpenbox& operator=(const TestOpenbox&) = delete;

    bool running() const { return running_; }

private:
    QTemporaryDir home_;
    QProcess process_;
    bool running_ = false;
};

}  // namespace keldrin::test
