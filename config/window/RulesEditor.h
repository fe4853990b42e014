#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace keldrin::config {

class Prompter;

// "Rules editor" (Form7): the parent's own rules, one for the whole
// installation. It is loaded (load()) each time it is shown; closing it,
// however it is closed, writes the list back, changed or not. A failed read
// or write is shown; the window closes all the same.
class RulesEditor final : public QDialog {
    Q_OBJECT
public:
    RulesEditor(QString rulesPath, Prompter& prompter, QWidget* parent = nullptr);

    // Reads the own-rules file into the list, as every showing does; the list
    // stays as it was when there is no file.
    void load();
    void done(int result) override;

private:
    QString path_;
    Prompter& prompter_;
    QLineEdit* sEdit1_;
    QListWidget* sListBox1_;
};

}  // namespace keldrin::config
