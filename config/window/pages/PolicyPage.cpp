/*
 * Implements the binding table and the two page bases. ControlBindings keeps one list of
 * control–member pairs per control type and copies values between those controls and an
 * EditedPolicy. PolicyPage hands its load and save to those bindings. SwitchedPage adds an
 * "Enable" box bound to a policy member, and that box's state opens or closes the panel holding
 * the rest of the page.
 */
#include "config/window/pages/PolicyPage.h"

#include "config/window/pages/Controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace keldrin::config {

void ControlBindings::bind(QCheckBox* control, bool EditedPolicy::*member)
{
    checkBoxes_.push_back({control, member});
}

void ControlBindings::bind(QTimeEdit* control, QTime EditedPolicy::*member)
{
    times_.push_back({control, member});
}

void ControlBindings::bind(QSpinBox* control, int EditedPolicy::*member)
{
    numbers_.push_back({control, member});
}

void ControlBindings::bind(QLineEdit* control, QString EditedPolicy::*member)
{
    texts_.push_back({control, member});
}

void ControlBindings::bind(QListWidget* control, QStringList EditedPolicy::*member)
{
    lists_.push_back({control, member});
}

void ControlBindings::load(const EditedPolicy& policy) const
{
    // Controls are filled by type (check boxes, times, numbers, texts, then lists), not in the
    // order they were bound.
    for (const auto& [control, member] : checkBoxes_)
        control->setChecked(policy.*member);
    for (const auto& [control, member] : times_)
        control->setTime(policy.*member);
    for (const auto& [control, member] : numbers_)
        control->setValue(policy.*member);
    for (const auto& [control, member] : texts_)
        control->setText(policy.*member);
    for (const auto& [control, member] : lists_)
        setItems(control, policy.*member);
}

void ControlBindings::save(EditedPolicy& policy) const
{
    for (const auto& [control, member] : checkBoxes_)
        policy.*member = control->isChecked();
    // A field still being typed in (one digit of the hour, say) holds its old
    // value until it is left; what it shows is taken, as leaving it would.
    for (const auto& [control, member] : times_) {
        control->interpretText();
        policy.*member = control->time();
    }
    for (const auto& [control, member] : numbers_) {
        control->interpretText();
        policy.*member = control->value();
    }
    for (const auto& [control, member] : texts_)
        policy.*member = control->text();
    for (const auto& [control, member] : lists_)
        policy.*member = itemsOf(control);
}

void PolicyPage::load(const EditedPolicy& policy)
{
    bindings_.load(policy);
}

void PolicyPage::save(EditedPolicy& policy) const
{
    bindings_.save(policy);
}

void PolicyPage::setAccount(const QString&) {}

SwitchedPage::SwitchedPage(const char* boxName, bool EditedPolicy::*member, QWidget* parent)
    : PolicyPage(parent),
      enable_(checkBox(boxName, QStringLiteral("Enable"), this)),
      panel_(new QWidget(this))
{
    panel_->setObjectName(QString::fromLatin1(boxName) + QLatin1Char('P'));
    // Before any load, the box shows the member's value in a default-constructed EditedPolicy, so
    // the panel matches a fresh policy.
    enable_->setChecked(EditedPolicy{}.*member);
    bindings_.bind(enable_, member);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enable_);
    layout->addWidget(panel_, 1);
    // The lambda calls the virtual followEnableBox, so an override in a subclass also runs on
    // every toggle.
    connect(enable_, &QCheckBox::toggled, this, [this] { followEnableBox(); });
    panel_->setEnabled(enable_->isChecked());
}

void SwitchedPage::followEnableBox()
{
    panel_->setEnabled(enable_->isChecked());
}

void SwitchedPage::load(const EditedPolicy& policy)
{
    PolicyPage::load(policy);
    // Loading may set the box to the value it already holds, which emits no toggled signal, so the
    // panel is synchronised explicitly.
    followEnableBox();
}

void SwitchedPage::setAccount(const QString& account)
{
    // With no account the panel closes whatever the box says; the "Enable" box itself is not
    // disabled here.
    if (account.isEmpty())
        panel_->setEnabled(false);
    else
        followEnableBox();
}

}  // namespace keldrin::config
