/*
 * Lists the local human accounts by first reading the user id range from login.defs and then
 * scanning passwd line by line. A name is kept when its id lies in that range and its shell allows
 * log-in. isSkippedAccount is a separate filter over a fixed list of names.
 */
#include "config/profile/LocalAccounts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <optional>

namespace keldrin::config {

namespace {

// Each default stays in effect for any bound that login.defs does not set with a valid value.
struct UidRange {
    qint64 min = 1000;
    qint64 max = 60000;
};

UidRange readUidRange(const QString& loginDefsPath)
{
    UidRange range;
    QFile file(loginDefsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return range;
    // Static, so the pattern is compiled once across calls; it splits on any run of whitespace, so
    // "UID_MIN\t1000" gives two parts.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(blanks, Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const qint64 value = parts[1].toLongLong(&ok);
        // Negative or non-numeric values are ignored and keep the earlier or default bound; a
        // later valid line for the same key overrides an earlier one.
        if (!ok || value < 0)
            continue;
        if (parts[0] == QLatin1String("UID_MIN"))
            range.min = value;
        else if (parts[0] == QLatin1String("UID_MAX"))
            range.max = value;
    }
    return range;
}

bool isLoginShell(const QString& shell)
{
    // Takes the text after the last slash, so "/usr/sbin/nologin" and a bare "nologin" both give
    // "nologin"; an empty shell field counts as a login shell.
    const QString program = shell.section(QLatin1Char('/'), -1);
    return program != QLatin1String("nologin") && program != QLatin1String("false");
}

}  // namespace

QStringList EnumerateLocalUsers(const AccountSources& sources)
{
    const UidRange range = readUidRange(sources.loginDefsPath);
    QStringList names;
    QFile file(sources.passwdPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(':'));
        // A passwd entry has exactly seven colon-separated fields, with the uid third and the
        // shell seventh; blank lines give one field and are skipped.
        if (fields.size() != 7 || fields[0].isEmpty())
            continue;
        bool ok = false;
        const qint64 uid = fields[2].toLongLong(&ok);
        // Both bounds are inclusive: with the defaults, uids 1000 and 60000 are kept, and 999 and
        // 60001 are not.
        if (!ok || uid < range.min || uid > range.max || !isLoginShell(fields[6]))
            continue;
        names << fields[0];
    }
    return names;
}

bool isSkippedAccount(const QString& name)
{
    static const QStringList skipped = {QStringLiteral("Администратор"), QStringLiteral("Гость"),
                                        QStringLiteral("Guest"), QStringLiteral("Administrator")};
    return skipped.contains(name, Qt::CaseSensitive);
}

}  // namespace keldrin::config
