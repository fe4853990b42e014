#include "platform/os/SystemFacts.h"

#include <QFile>
#include <QList>

#include <sys/utsname.h>

namespace keldrin {

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Files of /proc report no size: read until the end, but never much.
    return file.read(64 * 1024);
}

// An os-release value: quotes removed, "\x" turned into x.
QString unquoted(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QByteArray plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        plain += value[i];
    }
    return QString::fromUtf8(plain);
}

}  // namespace

QString osReleaseName(const QByteArray& osRelease)
{
    QString name;
    for (const QByteArray& line : osRelease.split('\n')) {
        if (line.startsWith("PRETTY_NAME="))
            return unquoted(line.mid(12));
        if (line.startsWith("NAME=") && name.isEmpty())
            name = unquoted(line.mid(5));
    }
    return name;
}

qint64 availableMemoryBytes(const QByteArray& meminfo)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> parts = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 kibibytes = parts.value(0).toLongLong(&ok);
        if (!ok)
            return -1;
        return kibibytes * 1024;
    }
    return -1;
}

SystemFacts readSystemFacts()
{
    SystemFacts facts;
    QByteArray osRelease = readSmallFile(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = readSmallFile(QStringLiteral("/usr/lib/os-release"));
    facts.osName = osReleaseName(osRelease);
    utsname names{};
    if (::uname(&names) == 0)
        facts.kernelRelease = QString::fromUtf8(names.release);
    facts.availableMemoryBytes = availableMemoryBytes(readSmallFile(QStringLiteral("/proc/meminfo")));
    return facts;
}

}  // namespace keldrin
