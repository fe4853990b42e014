#pragma once

#include "config/stats/export/ReportDocument.h"

#include <QStringList>

#include <optional>
#include <stdexcept>

namespace keldrin::config {

enum class ExportFormat {
    Html,
    Xls,
    Pdf,
    Csv
};

// An export that failed; the message names the file and the reason.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The save dialog's filter, entry by entry in its order: "Web pages (HTML)"
// *.html, "MS Excel (XLS)" *.xls, "Adboe Acrobat (PDF)" *.PDF.
struct SaveFilterEntry {
    QString name;
    QString extension;  // without the dot
    ExportFormat format;
    // The entry as a file dialog takes it: "Web pages (HTML) (*.html)".
    QString dialogFilter() const;
};
QList<SaveFilterEntry> saveFilterEntries();
// The format of the dialog's entry (as dialogFilter() gives it); nothing for
// another text.
std::optional<ExportFormat> formatOfDialogFilter(const QString& filter);
// The format a file's extension names, without regard to letter case:
// .html or .htm, .xls, .pdf, .csv; nothing for any other.
std::optional<ExportFormat> formatOfFileName(const QString& path);

// Writes the report in `format` to `path`, overwriting a file there. The
// document is written into a new file beside it and renamed over `path` only
// when whole, so a failure (a folder that cannot be written, a full disk)
// leaves nothing of it and the old file, if any, as it was. The new file has
// the mode of a file the user makes (0666 less the umask); a link at `path`
// is replaced, never followed. PDF needs a QGuiApplication. Throws
// ExportError.
void exportReport(const ReportDocument& document, ExportFormat format, const QString& path);

}  // namespace keldrin::config
