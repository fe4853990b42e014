/*
 * Launches the X server with posix_spawn, handing it the write end of a pipe as descriptor 3
 * together with "-displayfd 3", then reads the display number the server writes there once it
 * accepts connections. Failures are recorded in error_ and leave display_ empty, so running() is
 * false. stop sends SIGTERM and reaps the child; the destructor calls it, and tests can call it
 * earlier.
 */
#include "tests/platform/x11/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace keldrin::test {

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kDisplayFd = 3;

}  // namespace

bool XvfbServer::installed()
{
    return ::access(kPath, X_OK) == 0;
}

XvfbServer::XvfbServer(const std::string& screen, const std::vector<std::string>& extraArguments)
{
    int pipe[2];
    // O_CLOEXEC keeps both ends out of the child; the copy that dup2 places at descriptor 3 does
    // not carry the flag and so stays open there.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], kDisplayFd);
    // The server's standard output and standard error are sent to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(kDisplayFd);
    std::vector<const char*> argv = {kPath,          "-displayfd", fd.c_str(), "-screen", "0",
                                     screen.c_str(), "-nolisten",  "tcp",      "-ac",     "-noreset"};
    for (const std::string& argument : extraArguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, kPath, &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        error_ = std::string("cannot start ") + kPath + ": " + std::strerror(spawned);
        pid_ = -1;
        ::close(pipe[0]);
        return;
    }
    // Xvfb writes its display number once it takes connections.
    std::string number;
    pollfd readable{pipe[0], POLLIN, 0};
    // Each poll waits up to 10 s for the next byte, so the limit applies per byte; reading stops
    // on a timeout, end of file, error or newline. For example, "1\n" gives number "1" and display
    // ":1".
    while (::poll(&readable, 1, kStartTimeoutMs) > 0) {
        char c = 0;
        if (::read(pipe[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    ::close(pipe[0]);
    // No digits means no display was reported; the server is stopped so no process stays behind.
    if (number.empty()) {
        error_ = "Xvfb did not report a display within 10 s";
        stop();
        return;
    }
    display_ = ":" + number;
}

XvfbServer::~XvfbServer()
{
    stop();
}

void XvfbServer::stop()
{
    // pid_ is -1 after a failed spawn or an earlier stop, so a second call does nothing.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace keldrin::test
