/*
 * Maps save-dialog filters and file extensions to export formats, and writes a report to disk.
 * exportReport renders the document with the chosen format's writer into a temporary file made
 * beside the target and flushes it. TemporaryBeside then sets the mode, syncs, closes and renames
 * it over the target. Any failure throws ExportError, and the temporary's destructor closes and
 * unlinks whatever is left, so the target is changed only by the final rename.
 */
#include "config/stats/export/ReportExport.h"

#include "config/stats/export/CsvReportWriter.h"
#include "config/stats/export/HtmlReportWriter.h"
#include "config/stats/export/PdfReportWriter.h"
#include "config/stats/export/XlsReportWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::config {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

mode_t newFileMode()
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once; a mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A file made beside the target and removed again unless it was renamed
// over the target.
class TemporaryBeside {
public:
    explicit TemporaryBeside(const QString& target)
    {
        const QFileInfo info(target);
        QByteArray pattern =
            QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
        // mkostemp replaces the six X's in place, so pattern then holds the real name. The
        // dot-prefixed name sits in the target's own folder, so the later rename stays in one
        // folder.
        descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor_ < 0)
            throw ExportError(QStringLiteral("cannot write %1: %2").arg(target, systemError(errno)));
        path_ = pattern;
    }
    ~TemporaryBeside()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        if (!path_.isEmpty())
            ::unlink(path_.constData());
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    int descriptor() const { return descriptor_; }
    // Syncs, closes and renames the file to `target`; the error number, or 0.
    int renameTo(const QString& target)
    {
        // mkostemp made the file for its owner only, so the mode is widened to the user's default
        // before the data are synced ahead of the rename.
        if (::fchmod(descriptor_, newFileMode()) != 0 || ::fsync(descriptor_) != 0)
            return errno;
        const int closed = ::close(descriptor_);
        // The descriptor is cleared even when close fails, so the destructor does not close it a
        // second time.
        descriptor_ = -1;
        if (closed != 0)
            return errno;
        if (::rename(path_.constData(), QFile::encodeName(target).constData()) != 0)
            return errno;
        // Clearing the path keeps the destructor from unlinking the file that now sits at the
        // target.
        path_.clear();
        return 0;
    }

private:
    int descriptor_ = -1;
    QByteArray path_;
};

}  // namespace

QString SaveFilterEntry::dialogFilter() const
{
    return QStringLiteral("%1 (*.%2)").arg(name, extension);
}

QList<SaveFilterEntry> saveFilterEntries()
{
    return {{QStringLiteral("Web pages (HTML)"), QStringLiteral("html"), ExportFormat::Html},
            {QStringLiteral("MS Excel (XLS)"), QStringLiteral("xls"), ExportFormat::Xls},
            {QStringLiteral("Adboe Acrobat (PDF)"), QStringLiteral("PDF"), ExportFormat::Pdf}};
}

std::optional<ExportFormat> formatOfDialogFilter(const QString& filter)
{
    for (const SaveFilterEntry& entry : saveFilterEntries()) {
        // The comparison is exact, so the filter must be the text dialogFilter() produced, letter
        // case included.
        if (entry.dialogFilter() == filter)
            return entry.format;
    }
    return std::nullopt;
}

std::optional<ExportFormat> formatOfFileName(const QString& path)
{
    // suffix() is the text after the last dot, so "report.tar.HTML" gives "html".
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("html") || extension == QLatin1String("htm"))
        return ExportFormat::Html;
    if (extension == QLatin1String("xls"))
        return ExportFormat::Xls;
    if (extension == QLatin1String("pdf"))
        return ExportFormat::Pdf;
    if (extension == QLatin1String("csv"))
        return ExportFormat::Csv;
    return std::nullopt;
}

void exportReport(const ReportDocument& document, ExportFormat format, const QString& path)
{
    TemporaryBeside temporary(path);
    QFile file;
    // DontCloseHandle leaves the descriptor to TemporaryBeside, which still needs it for fchmod,
    // fsync and its own close.
    if (!file.open(temporary.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw ExportError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    bool written = true;
    switch (format) {
    case ExportFormat::Html:
        written = file.write(htmlReport(document)) >= 0;
        break;
    case ExportFormat::Xls:
        written = file.write(xlsReport(document)) >= 0;
        break;
    case ExportFormat::Csv:
        written = file.write(csvReport(document)) >= 0;
        break;
    case ExportFormat::Pdf:
        written = writePdfReport(document, file);
        break;
    }
    // flush runs first so buffered bytes reach the descriptor before errors are checked. A failed
    // write or flush throws with the file's error text before any rename.
    written = file.flush() && written && file.error() == QFileDevice::NoError;
    if (!written)
        throw ExportError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    file.close();
    if (const int error = temporary.renameTo(path))
        throw ExportError(QStringLiteral("cannot write %1: %2").arg(path, systemError(error)));
}

}  // namespace keldrin::config
