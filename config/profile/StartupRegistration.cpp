/*
 * Builds the XDG autostart entry for the enforcer and registers the enforcer to start at log-on.
 * registerEnforcer writes the Run value and removes the old one, then writes the entry file into
 * the autostart folder. autostartEntryText also serves the command-line tool that prints the same
 * text.
 */
#include "config/profile/StartupRegistration.h"

#include "platform/registry/Registry.h"

#include <QDir>
#include <QSaveFile>

namespace keldrin::config {

namespace {

// A program path as one argument of an Exec line: in double quotes, with
// '"', '`', '$' and '\' escaped by a backslash; then every backslash doubled
// again, as a desktop entry's string values require.
QString execArgument(const QString& path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The second pass doubles every backslash, including those just added: /opt/a$b first becomes
    // /opt/a\$b and then /opt/a\\$b inside the quotes.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A single '%' would start a field code in the Exec line, so it is doubled.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QString autostartEntryText(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Keldrin enforcer\n"
                          "Comment=Applies the parental-control policy of this account\n"
                          "Exec=%1\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

StartupRegistration::StartupRegistration(const ProgramFolder& programFolder, QString autostartFolder)
    : folder_(programFolder), autostartFolder_(std::move(autostartFolder))
{}

QString StartupRegistration::enforcerPath() const
{
    return folder_.program(QStringLiteral("kdnwatch"));
}

QString StartupRegistration::entryPath() const
{
    return QDir(autostartFolder_).filePath(kEntryName);
}

void StartupRegistration::registerEnforcer(Registry& registry) const
{
    // The registry is written first; if that throws, no autostart entry is written.
    registry.writeString(RegistryRoot::LocalMachine, kRunKey, QStringLiteral("KDNOE"), enforcerPath());
    registry.deleteValue(RegistryRoot::LocalMachine, kRunKey, QStringLiteral("WKDNOE"));

    const QByteArray entry = autostartEntryText(enforcerPath()).toUtf8();
    QDir().mkpath(autostartFolder_);
    // QSaveFile writes to a temporary file and commit() renames it into place, so a failure leaves
    // any earlier entry whole. The entry gets owner read-write and read for everyone else.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)
        || !file.commit())
        throw AutostartError("cannot write the autostart entry " + entryPath().toStdString() + ": "
                             + file.errorString().toStdString());
}

}  // namespace keldrin::config
