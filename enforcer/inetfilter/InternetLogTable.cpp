/*
 * Binds and runs INETLOG's two prepared queries for the log connection's account. Each call closes
 * its query before binding, so a query left open by an earlier call that threw does not block the
 * next one.
 */
#include "enforcer/inetfilter/InternetLogTable.h"

#include "enforcer/core/LogConnection.h"
#include "shared/LogDatabaseFormat.h"

namespace keldrin::enforcer {

InternetLogTable::InternetLogTable(LogConnection& log)
    : log_(log),
      insInternet_(log.connection(), logdb::InsInternet),
      getTraffLimit_(log.connection(), logdb::GetTraffLimit)
{}

void InternetLogTable::insert(const DateTime& at, const QString& site, const QString& access, qint64 traffic)
{
    insInternet_.close();
    insInternet_.setParam(QStringLiteral("USERNAME"), log_.account());
    insInternet_.setParam(QStringLiteral("SITE"), site);
    insInternet_.setParam(QStringLiteral("ACCESS"), access);
    // EXE and TOTALTIME are bound empty on every row.
    insInternet_.setParam(QStringLiteral("EXE"), QString(QLatin1String("")));
    insInternet_.setParam(QStringLiteral("DATETIME"), at);
    insInternet_.setParam(QStringLiteral("TRAFFIC"), traffic);
    insInternet_.setParam(QStringLiteral("TOTALTIME"), QString(QLatin1String("")));
    insInternet_.execute();
}

double InternetLogTable::trafficMB(const DateTime& begin, const DateTime& end)
{
    getTraffLimit_.close();
    getTraffLimit_.setParam(QStringLiteral("USERNAME"), log_.account());
    getTraffLimit_.setParam(QStringLiteral("DATETIMEB"), begin);
    getTraffLimit_.setParam(QStringLiteral("datetimeE"), end);
    // The select yields one field, read as a float number of megabytes, and the query is closed
    // again before returning.
    getTraffLimit_.open();
    const double megabytes = getTraffLimit_.field(0).asFloat();
    getTraffLimit_.close();
    return megabytes;
}

}  // namespace keldrin::enforcer
