/*
 * Decides whether another enforcer process already serves this account and display by reading
 * /proc directly. readInstanceFacts gathers one process's executable link, the device and inode
 * behind it, its user ids, tracer, state, start tick, DISPLAY and arguments, and sets `known` only
 * when all of these could be read. isEarlierInstance compares two such records.
 * findEarlierInstance reads the facts of this process first, then scans every numeric /proc entry
 * whose executable path matches, and returns the first one that passes the comparison.
 */
#include "platform/os/EarlierInstance.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace keldrin {

namespace {

// The kernel marks the link of a program whose file was replaced or removed.
const QByteArray kDeletedMark = " (deleted)";

QString entryPath(const QString& procRoot, pid_t pid, const char* entry)
{
    // Builds a path such as "/proc/1234/exe" from the root, the process id and the entry name.
    return QStringLiteral("%1/%2/%3").arg(procRoot).arg(pid).arg(QLatin1String(entry));
}

// Files of /proc have no size: read until the end.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString executableOf(const QString& procRoot, pid_t pid)
{
    const QByteArray link = QFile::encodeName(entryPath(procRoot, pid, "exe"));
    QByteArray target(4096, Qt::Uninitialized);
    // readlink does not end the text with a zero byte and truncates silently, so a length that
    // fills the whole 4096-byte buffer counts as a failure and yields an empty path.
    const ssize_t length = ::readlink(link.constData(), target.data(), static_cast<size_t>(target.size()));
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    // Without the mark, a process whose program file was replaced by an update still shows the
    // same path as a fresh start.
    if (target.endsWith(kDeletedMark))
        target.chop(kDeletedMark.size());
    return QFile::decodeName(target);
}

// ":0.0" and ":0" are one display.
QString withoutScreen(const QByteArray& display)
{
    // For example ":1.0" gives colon 0 and dot 2, so it becomes ":1", and "host:0.1" becomes
    // "host:0"; a text with no dot after its last colon is kept whole.
    QString text = QString::fromLocal8Bit(display);
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = text.indexOf(QLatin1Char('.'), colon);
    if (colon >= 0 && dot > colon)
        text.truncate(dot);
    return text;
}

bool readStatus(const QString& procRoot, InstanceFacts& facts)
{
    bool uids = false;
    // Succeeds only when a "Uid:" line with at least two numbers was seen; a "TracerPid:" line is
    // optional and leaves `traced` false when it is missing.
    for (const QByteArray& line : readAll(entryPath(procRoot, facts.pid, "status")).split('\n')) {
        if (line.startsWith("Uid:")) {
            // Uid: real effective saved file-system
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            if (ids.size() < 2)
                return false;
            facts.realUid = static_cast<uid_t>(ids[0].toUInt());
            facts.effectiveUid = static_cast<uid_t>(ids[1].toUInt());
            uids = true;
        } else if (line.startsWith("TracerPid:")) {
            // Any tracer id other than 0 means a debugger or tracer is attached.
            facts.traced = line.mid(10).trimmed() != "0";
        }
    }
    return uids;
}

bool readStat(const QString& procRoot, InstanceFacts& facts)
{
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray stat = readAll(entryPath(procRoot, facts.pid, "stat"));
    // The last ')' ends the name, so a name such as "a) b" cannot shift the fields that follow.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    // Skips the ") " after the name, so field 0 is the state, the 3rd field of the line.
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // Fields from the state on: state (3rd of the line) ... start time (22nd).
    if (fields.size() < 20 || fields[0].isEmpty())
        return false;
    facts.state = fields[0].at(0);
    bool number = false;
    // The start time is the 22nd field of the line, which is 22 - 3 = 19 places after the state.
    facts.startTicks = fields[19].toULongLong(&number);
    return number;
}

}  // namespace

bool onlyAnswers(const QStringList& arguments)
{
    return arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))
        || arguments.contains(QLatin1String("--version"));
}

InstanceFacts readInstanceFacts(const QString& procRoot, pid_t pid)
{
    InstanceFacts facts;
    facts.pid = pid;
    facts.executable = executableOf(procRoot, pid);
    // stat follows the exe link to the running file itself, so the device and inode belong to the
    // program that was actually started, even when its path now names another file.
    struct stat file {};
    if (facts.executable.isEmpty()
        || ::stat(QFile::encodeName(entryPath(procRoot, pid, "exe")).constData(), &file) != 0)
        return facts;
    facts.executableDevice = file.st_dev;
    facts.executableInode = file.st_ino;
    if (!readStatus(procRoot, facts) || !readStat(procRoot, facts))
        return facts;
    // The environment is a list of NUL-separated "NAME=value" entries; when DISPLAY occurs more
    // than once, the last one wins.
    for (const QByteArray& entry : readAll(entryPath(procRoot, pid, "environ")).split('\0')) {
        if (entry.startsWith("DISPLAY="))
            facts.display = withoutScreen(entry.mid(8));
    }
    QStringList arguments;
    // The first entry of cmdline is the program name, which onlyAnswers expects to be absent.
    for (const QByteArray& argument : readAll(entryPath(procRoot, pid, "cmdline")).split('\0').mid(1))
        arguments.append(QString::fromLocal8Bit(argument));
    facts.informationOnly = onlyAnswers(arguments);
    // Set only here, so any failed read above leaves the facts marked unknown and
    // isEarlierInstance rejects them.
    facts.known = true;
    return facts;
}

bool isEarlierInstance(const InstanceFacts& self, const InstanceFacts& other)
{
    if (!self.known || !other.known || other.pid == self.pid)
        return false;
    const bool sameAccount = other.realUid == self.realUid && other.effectiveUid == self.effectiveUid;
    const bool sameProgram = other.executable == self.executable && other.executableDevice == self.executableDevice
        && other.executableInode == self.executableInode;
    // T, t, Z, X and x are the stopped, traced, zombie and dead states; a process in one of them
    // cannot serve as the running instance.
    const bool alive = !QByteArrayLiteral("TtZXx").contains(other.state) && !other.traced;
    const bool earlier =
        other.startTicks < self.startTicks || (other.startTicks == self.startTicks && other.pid < self.pid);
    return sameAccount && sameProgram && other.display == self.display && alive && !other.informationOnly && earlier;
}

pid_t findEarlierInstance(const QString& procRoot)
{
    const InstanceFacts self = readInstanceFacts(procRoot, ::getpid());
    if (!self.known)
        return 0;
    // Every directory is listed; non-numeric names such as "self" or "sys" fail the number check
    // below and are skipped.
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&number));
        // The link is read first: it fails at once for other accounts' processes.
        if (!number || pid == self.pid || executableOf(procRoot, pid) != self.executable)
            continue;
        if (isEarlierInstance(self, readInstanceFacts(procRoot, pid)))
            return pid;
    }
    return 0;
}

}  // namespace keldrin
