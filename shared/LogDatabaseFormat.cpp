#include "shared/LogDatabaseFormat.h"

#include "platform/ProgramFolder.h"

namespace keldrin::logdb {

QString userLogPath(const QString& programFolder, const QString& account)
{
    return joinPath(programFolder, QStringLiteral("Log\\Log_") + account + QStringLiteral(".mdb"));
}

QString templatePath(const QString& programFolder)
{
    return joinPath(programFolder, QStringLiteral("Log.mdb"));
}

QString connectionText(const QString& path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=") + path
        + QStringLiteral(";Persist Security Info=True");
}

}  // namespace keldrin::logdb
