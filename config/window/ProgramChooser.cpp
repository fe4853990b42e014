/*
 * A dialog that lists the desktop's applications by name, each with its program as tooltip, plus a
 * Browse... button that opens a file dialog showing only folders and runnable files. The result is
 * kept in program_: browse fills it through choose() and accepts, and otherwise the accepted
 * handler takes the program of the current list row. chooseProgram builds the dialog from
 * desktopApplications(), runs it through the prompter and returns nullopt when it is cancelled or
 * yields an empty program.
 */
#include "config/window/ProgramChooser.h"

#include "config/window/Prompter.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace keldrin::config {

namespace {

// Folders and the files that may be run: the file dialog's own filter cannot
// tell them (its model lists nothing when asked for executable files).
class ProgramFilesOnly final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Folders are kept so the user can move between them. Any source model other than
    // QFileSystemModel is passed through unfiltered.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QFileInfo file = files->fileInfo(files->index(row, 0, parent));
        return file.isDir() || file.isExecutable();
    }
};

}  // namespace

ProgramChooser::ProgramChooser(const QString& objectName, const QString& title, Prompter& prompter,
                               QList<DesktopApplication> applications, QWidget* parent)
    : QDialog(parent), prompter_(prompter), applications_(std::move(applications)), list_(new QListWidget(this))
{
    setObjectName(objectName);
    setWindowTitle(title);
    for (const DesktopApplication& application : applications_) {
        auto* item = new QListWidgetItem(application.name, list_);
        item->setToolTip(application.program);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* browse = buttons->addButton(QStringLiteral("Browse..."), QDialogButtonBox::ActionRole);
    browse->setObjectName(QStringLiteral("BrowseBtn"));
    // OK stays disabled until a row is current. A row of -1, meaning none, disables it again.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(list_, &QListWidget::currentRowChanged, this,
            [buttons](int row) { buttons->button(QDialogButtonBox::Ok)->setEnabled(row >= 0); });
    // Activating an item (double click or Enter) accepts at once, and the accepted handler then
    // takes that row.
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &ProgramChooser::browse);
    // A program set by choose() takes precedence, because the row is read only while program_ is
    // empty. The row indexes applications_ directly, since the items were added in the same order.
    connect(this, &QDialog::accepted, this, [this] {
        if (program_.isEmpty() && list_->currentRow() >= 0)
            program_ = applications_.at(list_->currentRow()).program;
    });

    auto* layout = new QVBoxLayout(this);
    auto* listLabel = new QLabel(QStringLiteral("Applications of the menu"), this);
    listLabel->setObjectName(QStringLiteral("ApplicationsL"));
    layout->addWidget(listLabel);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(420, 420);
}

void ProgramChooser::choose(const QString& program)
{
    program_ = program;
    // Setting program_ before accept() means the accepted handler leaves the browsed file as the
    // result.
    accept();
}

void ProgramChooser::browse()
{
    QFileDialog dialog(this, windowTitle());
    dialog.setObjectName(QStringLiteral("ProgramFile"));
    // Qt applies a proxy model only to its own file dialog, not to a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The "*" pattern lets every name through, so whether a file is offered is decided by
    // ProgramFilesOnly alone.
    dialog.setNameFilter(QStringLiteral("Programs & Games (*)"));
    dialog.setProxyModel(new ProgramFilesOnly(&dialog));
    // The system's program folders are offered by "Look in", /usr/bin first.
    QStringList places;
    // Only folders that exist go into the history offered by "Look in".
    for (const QString& folder : systemProgramFolders()) {
        if (QDir(folder).exists())
            places << folder;
    }
    dialog.setHistory(places);
    dialog.setDirectory(QStringLiteral("/usr/bin"));
    if (prompter_.run(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        choose(dialog.selectedFiles().first());
}

std::optional<QString> chooseProgram(Prompter& prompter, QWidget* parent, const QString& objectName,
                                     const QString& title)
{
    ProgramChooser chooser(objectName, title, prompter, desktopApplications(), parent);
    // An accepted dialog can still give an empty program, for example when the chosen menu entry
    // has no program. That case also returns nullopt.
    if (prompter.run(chooser) != QDialog::Accepted || chooser.program().isEmpty())
        return std::nullopt;
    return chooser.program();
}

}  // namespace keldrin::config
