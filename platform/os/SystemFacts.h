#pragma once

#include <QByteArray>
#include <QString>

namespace keldrin {

// What the about box tells of this computer.
struct SystemFacts {
    QString osName;  // "Debian GNU/Linux 12 (bookworm)"
    QString kernelRelease;  // "6.1.0-18-amd64"
    qint64 availableMemoryBytes = -1;  // -1 when unknown
};

// Reads them from os-release (/etc/os-release, else /usr/lib/os-release),
// uname() and /proc/meminfo. A fact that cannot be read stays empty (or -1).
SystemFacts readSystemFacts();

// PRETTY_NAME of an os-release text, its quotes and escapes removed; NAME
// when there is none; empty when neither is there.
QString osReleaseName(const QByteArray& osRelease);
// MemAvailable of a /proc/meminfo text in bytes; -1 when it is missing.
qint64 availableMemoryBytes(const QByteArray& meminfo);

}  // namespace keldrin
