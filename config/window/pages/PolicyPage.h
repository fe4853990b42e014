#pragma once

#include "config/policy/EditedPolicy.h"
#include "platform/ProgramFolder.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTimeEdit;

namespace keldrin::config {

class Prompter;

// What a page may use besides the policy: the program folder (its pictures
// and files) and the prompter for its own questions and dialogs.
struct PageServices {
    ProgramFolder folder;
    Prompter& prompter;
};

// Pairs controls with the members of the edited policy they show, so a page
// loads and saves them from one list.
class ControlBindings {
public:
    void bind(QCheckBox* control, bool EditedPolicy::*member);
    void bind(QTimeEdit* control, QTime EditedPolicy::*member);
    void bind(QSpinBox* control, int EditedPolicy::*member);
    void bind(QLineEdit* control, QString EditedPolicy::*member);
    void bind(QListWidget* control, QStringList EditedPolicy::*member);

    void load(const EditedPolicy& policy) const;
    void save(EditedPolicy& policy) const;

private:
    template <typename Control, typename Value>
    struct Binding {
        Control* control;
        Value EditedPolicy::*member;
    };
    std::vector<Binding<QCheckBox, bool>> checkBoxes_;
    std::vector<Binding<QTimeEdit, QTime>> times_;
    std::vector<Binding<QSpinBox, int>> numbers_;
    std::vector<Binding<QLineEdit, QString>> texts_;
    std::vector<Binding<QListWidget, QStringList>> lists_;
};

// One tab of the main window. A page shows its part of the edited policy and
// writes it back; the main window hands every page the policy, never another
// page's controls. The main window knows pages only through this interface, so
// a later page (statistics, folders and files) slots in the same way.
class PolicyPage : public QWidget {
    Q_OBJECT
public:
    explicit PolicyPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // The tab's caption and its picture's standard icon.
    virtual QString caption() const = 0;

    // Shows the page's part of `policy` (the controls bound, then the rest).
    virtual void load(const EditedPolicy& policy);
    // Writes the page's controls into their members of `policy`.
    virtual void save(EditedPolicy& policy) const;
    // The account whose policy is shown (empty: none): without one the page's
    // controls are closed. The default does nothing.
    virtual void setAccount(const QString& account);

protected:
    ControlBindings bindings_;
};

// A page whose "Enable" check box opens and closes the panel holding the rest
// of the page: the panel follows the box whenever it changes and after every
// load, and is closed while no account is selected.
class SwitchedPage : public PolicyPage {
    Q_OBJECT
public:
    void load(const EditedPolicy& policy) override;
    void setAccount(const QString& account) override;

    QCheckBox* enableBox() const { return enable_; }
    QWidget* panel() const { return panel_; }

protected:
    // Makes the box (`boxName`, caption "Enable") and its panel (`boxName` + "P")
    // in a vertical layout of the page; the page fills the panel.
    SwitchedPage(const char* boxName, bool EditedPolicy::*member, QWidget* parent);
    virtual void followEnableBox();

    QCheckBox* enable_;
    QWidget* panel_;
};

}  // namespace keldrin::config
