/*
 * Builds the rules editor window and keeps its list in step with the own-rules file. load() fills
 * the list from the file, and done(), which accept(), reject() and the close button all reach,
 * writes the list back before the window closes. Add, Delete and Clear all change only the list in
 * memory; the file changes only on closing. A shared-folder failure on reading or writing is shown
 * as a critical box titled with the application title.
 */
#include "config/window/RulesEditor.h"

#include "config/policy/LineFiles.h"
#include "config/profile/ProfileFlow.h"
#include "config/window/Prompter.h"
#include "platform/os/SharedFolder.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace keldrin::config {

RulesEditor::RulesEditor(QString rulesPath, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      path_(std::move(rulesPath)),
      prompter_(prompter),
      sEdit1_(new QLineEdit(this)),
      sListBox1_(new QListWidget(this))
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Rules editor"));
    sEdit1_->setObjectName(QStringLiteral("sEdit1"));
    sListBox1_->setObjectName(QStringLiteral("sListBox1"));
    auto* note = new QLabel(
        QStringLiteral("Here you can add your own param to filter it. It's can be internet site or some keyword"), this);
    note->setObjectName(QStringLiteral("NoteL"));
    note->setWordWrap(true);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("sButton1"));
    auto* clearAll = new QPushButton(QStringLiteral("Clear all"), this);
    clearAll->setObjectName(QStringLiteral("sButton3"));
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    remove->setObjectName(QStringLiteral("sButton2"));
    // No button is auto-default, so Return in the edit reaches Add only through returnPressed, and
    // the dialog presses no other button with it.
    for (QPushButton* button : {add, clearAll, remove})
        button->setAutoDefault(false);

    // The text as typed (an empty text adds an empty line); the edit keeps it.
    connect(add, &QPushButton::clicked, this, [this] { sListBox1_->addItem(sEdit1_->text()); });
    connect(sEdit1_, &QLineEdit::returnPressed, add, &QPushButton::click);
    connect(remove, &QPushButton::clicked, this, [this] {
        // A row is removed only when it is current and also selected; if the current row was
        // deselected with a control-click, Delete does nothing. Deleting the item takes it out of
        // the list.
        if (QListWidgetItem* item = sListBox1_->currentItem(); item && item->isSelected())
            delete item;
    });
    connect(clearAll, &QPushButton::clicked, sListBox1_, &QListWidget::clear);

    auto* layout = new QGridLayout(this);
    layout->addWidget(note, 0, 0, 1, 2);
    layout->addWidget(sEdit1_, 1, 0);
    layout->addWidget(add, 1, 1);
    layout->addWidget(sListBox1_, 2, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(clearAll);
    bottom->addStretch();
    bottom->addWidget(remove);
    layout->addLayout(bottom, 3, 0, 1, 2);
    // The window cannot be resized, so the grid layout always works within 336 by 359 pixels.
    setFixedSize(336, 359);
}

void RulesEditor::load()
{
    try {
        // No file gives nullopt and the list is left alone; a file with no lines clears the list.
        if (const std::optional<QStringList> rules = readOwnRules(path_)) {
            sListBox1_->clear();
            sListBox1_->addItems(*rules);
        }
    } catch (const SharedFolderError& error) {
        // The exception comes from the read, before clear(), so the list keeps its previous rows.
        prompter_.message(this, QMessageBox::Critical, ProfileFlow::kApplicationTitle, QString::fromUtf8(error.what()));
    }
}

void RulesEditor::done(int result)
{
    // Rows are collected top to bottom, empty lines included, so the file keeps the list's order.
    QStringList rules;
    for (int i = 0; i < sListBox1_->count(); ++i)
        rules << sListBox1_->item(i)->text();
    try {
        writeOwnRules(path_, rules);
    } catch (const SharedFolderError& error) {
        prompter_.message(this, QMessageBox::Critical, ProfileFlow::kApplicationTitle, QString::fromUtf8(error.what()));
    }
    // Reached after the write whether it failed or not, so a failed write still closes the window.
    QDialog::done(result);
}

}  // namespace keldrin::config
