#include "config/stats/ReportCommand.h"

#include "config/stats/ReportReader.h"

#include <QTextStream>

namespace keldrin::config {

namespace {

// A date written exactly as YYYY-MM-DD.
QDate strictDate(const QString& text)
{
    return text.size() == 10 ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd")) : QDate();
}

}  // namespace

QString reportCommandUsage()
{
    QStringList keys;
    for (ReportKind kind : kAllReports)
        keys << QStringLiteral("                         %1 (\"%2\")").arg(reportKey(kind), reportEntryText(kind));
    return QStringLiteral("  --report NAME --account ACCOUNT --from YYYY-MM-DD --to YYYY-MM-DD --output FILE\n"
                          "                       write a report of the account's log for the days FROM to TO\n"
                          "                       (both whole) to FILE, as the Statistic tab exports it; the\n"
                          "                       format is FILE's extension: .html, .xls, .pdf or .csv;\n"
                          "                       NAME is the report's key or its name:\n%1\n")
        .arg(keys.join(QLatin1Char('\n')));
}

std::variant<ReportCommand, QString> parseReportCommand(const QStringList& arguments)
{
    static const QStringList kOptions = {QString::fromLatin1(kReportOption), QStringLiteral("--account"),
                                         QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--output")};
    QStringList values(kOptions.size());
    QList<bool> given(kOptions.size(), false);
    for (qsizetype i = 0; i < arguments.size(); i += 2) {
        const qsizetype option = kOptions.indexOf(arguments.at(i));
        if (option < 0)
            return QStringLiteral("unknown argument \"%1\"").arg(arguments.at(i));
        if (given[option])
            return QStringLiteral("%1 is given twice").arg(kOptions.at(option));
        if (i + 1 >= arguments.size())
            return QStringLiteral("%1 needs a value").arg(kOptions.at(option));
        given[option] = true;
        values[option] = arguments.at(i + 1);
    }
    for (qsizetype option = 0; option < kOptions.size(); ++option) {
        if (!given[option])
            return QStringLiteral("%1 is missing").arg(kOptions.at(option));
    }

    ReportCommand command;
    const std::optional<ReportKind> kind = reportNamed(values[0]);
    if (!kind)
        return QStringLiteral("there is no report \"%1\"").arg(values[0]);
    command.request.kind = *kind;
    command.request.account = values[1];
    if (command.request.account.isEmpty() || command.request.account.contains(QLatin1Char('/'))
        || command.request.account.contains(QChar()))
        return QStringLiteral("\"%1\" is not an account name").arg(values[1]);
    command.request.from = strictDate(values[2]);
    command.request.to = strictDate(values[3]);
    for (int i : {2, 3}) {
        if (!strictDate(values[i]).isValid())
            return QStringLiteral("%1 \"%2\" is not a date of the form YYYY-MM-DD").arg(kOptions.at(i), values[i]);
    }
    if (command.request.from > command.request.to)
        return QStringLiteral("--from %1 is after --to %2").arg(values[2], values[3]);
    command.output = values[4];
    const std::optional<ExportFormat> format = formatOfFileName(command.output);
    if (command.output.isEmpty() || !format)
        return QStringLiteral("the output \"%1\" must end in .html, .xls, .pdf or .csv").arg(command.output);
    command.format = *format;
    return command;
}

int runReportCommand(const ReportCommand& command, ReportReader& reader, QTextStream& errors)
{
    try {
        exportReport(ReportDocument::of(command.request, reader.read(command.request)), command.format, command.output);
        return 0;
    } catch (const ReportError& error) {
        errors << "zrnkd: " << error.message() << Qt::endl;
    } catch (const ExportError& error) {
        errors << "zrnkd: " << error.message() << Qt::endl;
    }
    return 1;
}

}  // namespace keldrin::config
