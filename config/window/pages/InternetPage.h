#pragma once

#include "config/window/pages/PolicyPage.h"

class QListWidget;
class QLineEdit;
class QStackedWidget;

namespace keldrin::config {

class ContentFilterEditor;

// "Internet" (sTabSheet3): a chooser (sListBox1) in front of three groups, the
// content filter (its "Edit" shows the content filter editor, whose buttons
// are the policy's categories), the application white list (each change
// writes the firewall batch file "a.bat", which nothing runs) and the web site
// white list; below them the monthly traffic limit and the internet hours.
class InternetPage final : public SwitchedPage {
    Q_OBJECT
public:
    explicit InternetPage(const PageServices& services, QWidget* parent = nullptr);

    QString caption() const override { return QStringLiteral("Internet"); }
    void load(const EditedPolicy& policy) override;
    void save(EditedPolicy& policy) const override;

    ContentFilterEditor& contentEditor() { return *contentEditor_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The application white list's "Add" and "Remove": the list changes and
    // the firewall batch file is written.
    void addInternetProgram();
    void removeInternetPrograms();
    void writeBatch(const QStringList& lines);

    PageServices services_;
    ContentFilterEditor* contentEditor_;
    QListWidget* sListBox1_;
    QStackedWidget* groups_;
    QListWidget* ProgsInetList_;
    QLineEdit* webedit_;
    QListWidget* InetWhiteList_;
};

}  // namespace keldrin::config
