#include "platform/os/LinuxProcesses.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace keldrin {

namespace {

// The kernel marks the link of a program whose file was replaced or removed
// (an update while it runs); the program is still the one at that path.
const QByteArray kDeletedMark = " (deleted)";

// The system calls themselves: not every C library of the supported systems
// declares them for C++.
int openPidfd(ProcessId pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

int signalPidfd(int pidfd, int signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace

LinuxProcesses::LinuxProcesses(QString procRoot) : procRoot_(std::move(procRoot)) {}

LinuxProcesses::~LinuxProcesses()
{
    for (auto& [pid, wait] : waits_) {
        wait.notifier->setEnabled(false);
        ::close(wait.pidfd);
    }
}

QString LinuxProcesses::procPath(ProcessId pid, const char* entry) const
{
    return QStringLiteral("%1/%2/%3").arg(procRoot_).arg(pid).arg(QLatin1String(entry));
}

QString LinuxProcesses::imagePath(ProcessId pid) const
{
    if (pid <= 0)
        return {};
    const QByteArray link = QFile::encodeName(procPath(pid, "exe"));
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), target.data(), static_cast<size_t>(target.size()));
    if (length > 0 && length < target.size()) {
        target.truncate(length);
        if (target.endsWith(kDeletedMark))
            target.chop(kDeletedMark.size());
        return QFile::decodeName(target);
    }
    QFile comm(procPath(pid, "comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

bool LinuxProcesses::isThisProcess(ProcessId pid) const
{
    return pid == ::getpid();
}

bool LinuxProcesses::belongsToThisAccount(ProcessId pid) const
{
    if (pid <= 0)
        return false;
    QFile status(procPath(pid, "status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // Files of /proc have no size: read until the end instead of asking for it.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // Uid: real effective saved file-system
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        const QByteArray ours = QByteArray::number(::getuid());
        return ids.size() >= 2 && ids[0] == ours && ids[1] == ours;
    }
    return false;
}

std::vector<ProcessId> LinuxProcesses::processesOfThisAccount() const
{
    std::vector<ProcessId> pids;
    const uid_t me = ::getuid();
    for (const QString& entry : QDir(procRoot_).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const ProcessId pid = entry.toLongLong(&number);
        if (!number || isThisProcess(pid))
            continue;
        // The folder belongs to the process's effective user: one stat per
        // process, no file read.
        struct stat folder {};
        if (::stat(QFile::encodeName(procRoot_ + QLatin1Char('/') + entry).constData(), &folder) == 0
            && folder.st_uid == me)
            pids.push_back(pid);
    }
    return pids;
}

bool LinuxProcesses::isSystemProgram(const QString& path) const
{
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    QString current = QDir::cleanPath(path);
    for (;;) {
        struct stat info {};
        if (::stat(QFile::encodeName(current).constData(), &info) != 0 || info.st_uid != 0
            || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
        if (current == QLatin1String("/"))
            return true;
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        current = slash == 0 ? QStringLiteral("/") : current.left(slash);
    }
}

bool LinuxProcesses::askToEnd(ProcessId pid)
{
    if (pid <= 0 || isThisProcess(pid))
        return false;
    const int pidfd = openPidfd(pid);
    if (pidfd < 0)
        return false;
    // Judged while the pidfd holds this very process.
    const bool asked = belongsToThisAccount(pid) && signalPidfd(pidfd, SIGTERM) == 0;
    ::close(pidfd);
    return asked;
}

void LinuxProcesses::endProcess(ProcessId pid, int timeoutMs, EndCallback done)
{
    if (pid <= 0) {
        report(std::move(done), CloseOutcome::NoProcess);
        return;
    }
    if (isThisProcess(pid)) {
        report(std::move(done), CloseOutcome::OwnProcess);
        return;
    }
    if (const auto joined = waits_.find(pid); joined != waits_.end()) {
        joined->second.done.push_back(std::move(done));
        return;
    }
    const int pidfd = openPidfd(pid);
    if (pidfd < 0) {
        report(std::move(done), errno == ESRCH ? CloseOutcome::NoProcess : CloseOutcome::KillFailed);
        return;
    }
    // The pidfd holds on to this very process: its account is read after it is
    // opened, and the process must still be alive then.
    if (!belongsToThisAccount(pid)) {
        ::close(pidfd);
        report(std::move(done), CloseOutcome::OtherAccount);
        return;
    }
    if (signalPidfd(pidfd, 0) != 0) {
        const int error = errno;
        ::close(pidfd);
        report(std::move(done), error == ESRCH ? CloseOutcome::NoProcess : CloseOutcome::OtherAccount);
        return;
    }

    Wait& wait = waits_[pid];
    wait.pidfd = pidfd;
    wait.done.push_back(std::move(done));
    // A pidfd becomes readable when its process has ended.
    wait.notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, &context_);
    QObject::connect(wait.notifier, &QSocketNotifier::activated, &context_,
                     [this, pid] { finish(pid, CloseOutcome::Ended); });
    wait.timer = new QTimer(&context_);
    wait.timer->setSingleShot(true);
    QObject::connect(wait.timer, &QTimer::timeout, &context_, [this, pid] { timeUp(pid); });
    wait.timer->start(std::max(timeoutMs, 0));
}

void LinuxProcesses::report(EndCallback done, CloseOutcome outcome)
{
    if (!done)
        return;
    QMetaObject::invokeMethod(
        &context_, [done = std::move(done), outcome] { done(outcome); }, Qt::QueuedConnection);
}

void LinuxProcesses::timeUp(ProcessId pid)
{
    const auto found = waits_.find(pid);
    if (found == waits_.end())
        return;
    if (signalPidfd(found->second.pidfd, SIGKILL) == 0)
        finish(pid, CloseOutcome::Killed);
    else
        finish(pid, errno == ESRCH ? CloseOutcome::Ended : CloseOutcome::KillFailed);
}

void LinuxProcesses::finish(ProcessId pid, CloseOutcome outcome)
{
    const auto found = waits_.find(pid);
    if (found == waits_.end())
        return;
    Wait wait = std::move(found->second);
    waits_.erase(found);
    // Called from their own signals: they go once the signal has returned.
    wait.notifier->setEnabled(false);
    wait.notifier->deleteLater();
    wait.timer->stop();
    wait.timer->deleteLater();
    ::close(wait.pidfd);
    for (EndCallback& done : wait.done)
        report(std::move(done), outcome);
}

}  // namespace keldrin
