#include "config/stats/ReportKind.h"

namespace keldrin::config {

namespace {

struct ReportNames {
    ReportKind kind;
    const char* entryText;
    const char* key;
};

constexpr ReportNames kNames[] = {
    {ReportKind::SiteRate, "Most recent web sites", "sites"},
    {ReportKind::InetTime, "Internet time by days", "internet-time"},
    {ReportKind::MostRecentApp, "Most recent programs", "programs"},
    {ReportKind::AppWorkTime, "Programs time", "program-time"},
    {ReportKind::RecentDocs, "Most recent documnets", "documents"},
    {ReportKind::Logons, "Work time", "work-time"},
};

const ReportNames& namesOf(ReportKind kind)
{
    return kNames[static_cast<int>(kind)];
}

}  // namespace

QString reportEntryText(ReportKind kind)
{
    return QString::fromLatin1(namesOf(kind).entryText);
}

QString reportKey(ReportKind kind)
{
    return QString::fromLatin1(namesOf(kind).key);
}

std::optional<ReportKind> reportNamed(const QString& name)
{
    for (const ReportNames& names : kNames) {
        if (name == QLatin1String(names.entryText) || name.compare(QLatin1String(names.key), Qt::CaseInsensitive) == 0)
            return names.kind;
    }
    return std::nullopt;
}

QStringList reportEntryTexts()
{
    QStringList texts;
    for (ReportKind kind : kAllReports)
        texts << reportEntryText(kind);
    return texts;
}

QString reportSql(ReportKind kind)
{
    // Each text is its lines joined by line breaks, an empty line included.
    switch (kind) {
    case ReportKind::SiteRate:
        return QStringLiteral("SELECt count(site) as Visits,site from inetlog where username = :username   and "
                              "datetime >= :datetimeB and datetime <= :datetimeE\r\n"
                              "\r\n"
                              "group by site order by count(site) desc");
    case ReportKind::InetTime:
        return QStringLiteral("select datetime as [DATE], datetime as [TIME] from inetlog where username=:username and "
                              "datetime>=:datetimeB and datetime <=:datetimeE \r\n"
                              "\r\n"
                              "order by datetime desc");
    case ReportKind::MostRecentApp:
        return QStringLiteral("SELECt count(appname) as [Count],appname as Application from applications where "
                              "username = :username \r\n"
                              "and starttime >= :datetimeB and starttime <= :datetimeE\r\n"
                              "\r\n"
                              " group by appname order by count(appname) desc");
    case ReportKind::Logons:
        return QStringLiteral("select datetime as [DATE], Message  from mainlogbase where username = :username \r\n"
                              "and datetime >= :datetimeB and datetime <= :datetimeE\r\n"
                              "\r\n"
                              "order by datetime desc");
    case ReportKind::AppWorkTime:
        return QStringLiteral("SELECT worktime as [Time], appname as Application\r\n"
                              "FROM applications\r\n"
                              "WHERE username=:username and starttime >= :datetimeB and starttime <= :datetimeE\r\n"
                              "\r\n"
                              "order by starttime desc");
    case ReportKind::RecentDocs:
        break;
    }
    return {};
}

}  // namespace keldrin::config
