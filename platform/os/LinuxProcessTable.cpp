/*
 * Reads process facts from a /proc tree under procRoot_. processesOf() filters the numeric folders
 * by each folder's owner and builds a record for each through read(), which parses the status file
 * and the exe link. The per-pid getters read the ns links and the cgroup, cmdline and environ
 * files directly. Each getter gives an empty result for a pid of 0 or less or for an unreadable
 * file. No state is kept between calls apart from the root.
 */
#include "platform/os/LinuxProcessTable.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin {

namespace {

// A readlink of exe appends this mark to the path of a deleted executable. read() strips it so
// that the image is the plain path.
const QByteArray kDeletedMark = " (deleted)";

QByteArray readLink(const QString& path)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(),
                                      static_cast<size_t>(target.size()));
    // A result that fills the whole 4096-byte buffer may have been cut short, so it is rejected
    // like a failure.
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    return target;
}

// "mnt:[4026531841]" -> 4026531841; 0 for anything else.
quint64 namespaceNumber(const QByteArray& link)
{
    const qsizetype open = link.indexOf('[');
    if (open < 0 || !link.endsWith(']'))
        return 0;
    bool ok = false;
    // For "mnt:[4026531841]", open is 4 and the ten digits start at 5 and run to size minus 2,
    // giving 4026531841. Anything that is not a number fails the conversion and gives 0.
    const quint64 number = link.mid(open + 1, link.size() - open - 2).toULongLong(&ok);
    return ok ? number : 0;
}

// Files of /proc have no size: read until the end or `limit`, in steps the
// size of a status file, so a check of many processes allocates little.
QByteArray readAll(const QString& path, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray content;
    char buffer[4096];
    while (content.size() < limit) {
        // Each read asks for no more than what is left below limit, so content never exceeds it.
        // For example, a limit of 5000 gives reads of 4096 and then 904.
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(std::min<qint64>(sizeof buffer, limit - content.size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        content.append(buffer, got);
    }
    ::close(fd);
    return content;
}

}  // namespace

LinuxProcessTable::LinuxProcessTable(QString procRoot) : procRoot_(std::move(procRoot)) {}

QString LinuxProcessTable::entry(ProcessId pid, const char* name) const
{
    return QStringLiteral("%1/%2/%3").arg(procRoot_).arg(pid).arg(QLatin1String(name));
}

QList<ProcessRecord> LinuxProcessTable::processesOf(quint32 uid) const
{
    QList<ProcessRecord> records;
    const QStringList names = QDir(procRoot_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool number = false;
        const ProcessId pid = name.toLongLong(&number);
        // Non-numeric names such as "self" are skipped.
        if (!number || pid <= 0)
            continue;
        struct stat status {};
        // Filtering on the folder's owner first means status is read only for processes of that
        // uid.
        if (::stat(QFile::encodeName(procRoot_ + QLatin1Char('/') + name).constData(), &status) != 0
            || status.st_uid != uid)
            continue;
        const ProcessRecord record = read(pid);
        // A process that ended between the listing and the read gives pid 0 and is left out.
        if (record.pid != 0)
            records.append(record);
    }
    return records;
}

ProcessRecord LinuxProcessTable::process(ProcessId pid) const
{
    return pid > 0 ? read(pid) : ProcessRecord{};
}

ProcessRecord LinuxProcessTable::read(ProcessId pid) const
{
    const QByteArray status = readAll(entry(pid, "status"), 64 * 1024);
    if (status.isEmpty())
        return {};
    ProcessRecord record;
    bool haveUid = false;
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("State:")) {
            const QByteArray value = line.mid(6).trimmed();
            // The state is the first letter of the value, for example 'S' from "S (sleeping)", or
            // '?' when the value is empty.
            record.state = value.isEmpty() ? '?' : value.at(0);
        } else if (line.startsWith("TracerPid:")) {
            // Any tracer pid other than "0" marks the process as traced.
            record.traced = line.mid(10).trimmed() != "0";
        } else if (line.startsWith("Uid:")) {
            // Uid: real effective saved file-system
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            if (ids.size() >= 2) {
                record.realUid = ids[0].toUInt();
                record.effectiveUid = ids[1].toUInt();
                haveUid = true;
            }
        }
    }
    // Without a usable Uid line the result is an empty record with pid 0, the same as for an
    // unreadable file.
    if (!haveUid)
        return {};
    record.pid = pid;
    QByteArray image = readLink(entry(pid, "exe"));
    if (image.endsWith(kDeletedMark))
        image.chop(kDeletedMark.size());
    record.image = QFile::decodeName(image);
    return record;
}

ProcessNamespaces LinuxProcessTable::namespacesOf(ProcessId pid) const
{
    if (pid <= 0)
        return {};
    // Either number is 0 when its link cannot be read or parsed.
    return {namespaceNumber(readLink(entry(pid, "ns/mnt"))), namespaceNumber(readLink(entry(pid, "ns/user")))};
}

QString LinuxProcessTable::controlGroupOf(ProcessId pid) const
{
    if (pid <= 0)
        return {};
    const QList<QByteArray> groups = readAll(entry(pid, "cgroup"), 64 * 1024).trimmed().split('\n');
    // Only the last line of the file is returned.
    return QString::fromUtf8(groups.constLast());
}

QStringList LinuxProcessTable::argumentsOf(ProcessId pid) const
{
    QStringList arguments;
    if (pid <= 0)
        return arguments;
    // cmdline ends each argument with a NUL, so splitting leaves an empty last part, which is
    // removed next.
    QList<QByteArray> parts = readAll(entry(pid, "cmdline"), kEnvironmentLimit).split('\0');
    if (!parts.isEmpty() && parts.constLast().isEmpty())
        parts.removeLast();  // the terminator of the last argument
    // The first part, the program name as it was started, is left out.
    for (const QByteArray& part : parts.mid(1))
        arguments.append(QString::fromLocal8Bit(part));
    return arguments;
}

QMap<QString, QString> LinuxProcessTable::environmentOf(ProcessId pid) const
{
    QMap<QString, QString> environment;
    if (pid <= 0)
        return environment;
    for (const QByteArray& pair : readAll(entry(pid, "environ"), kEnvironmentLimit).split('\0')) {
        const qsizetype equals = pair.indexOf('=');
        // Entries without '=' are skipped, and so are entries with an empty name, where equals is
        // 0.
        if (equals <= 0)
            continue;
        const QString name = QString::fromUtf8(pair.left(equals));
        if (!environment.contains(name))  // the first definition is the one getenv finds
            environment.insert(name, QString::fromUtf8(pair.mid(equals + 1)));
    }
    return environment;
}

}  // namespace keldrin
