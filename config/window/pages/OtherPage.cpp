/*
 * Builds the "Other" page: a restart note above one check box per row of a table, each bound to
 * its bool member of EditedPolicy, so loading and saving come entirely from PolicyPage's bindings.
 */
#include "config/window/pages/OtherPage.h"

#include "config/window/pages/Controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace keldrin::config {

OtherPage::OtherPage(QWidget* parent) : PolicyPage(parent)
{
    setObjectName(QStringLiteral("Other"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(named("RestartNoteL", new QLabel(QStringLiteral("Note: Some settings start work only after restart PC"), this)));
    // Each row gives the check box's object name, its caption and the policy member it edits; one
    // row makes one bound check box.
    const struct {
        const char* name;
        const char* caption;
        bool EditedPolicy::*member;
    } boxes[] = {
        {"DisTaskman", "Disable taskmanager", &EditedPolicy::DisTaskman},
        {"DisableMS", "Disable MSCONFIG", &EditedPolicy::DisableMS},
        {"DisCP", "Don't open Control panel", &EditedPolicy::DisCP},
        {"DisTime", "Disable config TaskBar", &EditedPolicy::DisTime},
        {"DisReg", "Disable registry editor", &EditedPolicy::DisReg},
        {"DisRun", "Disable 'Run'", &EditedPolicy::DisRun},
        {"LockUSB", "Lock USB Flash drives", &EditedPolicy::LockUSB},
        {"LockDesktop", "Lock desktop", &EditedPolicy::LockDesktop},
        {"LockScreen", "Lock screen settings", &EditedPolicy::LockScreen},
        {"LockCD", "Lock CD(DVD)  Drive ", &EditedPolicy::LockCD},
    };
    // The boxes appear top to bottom in table order, and the stretch added after them keeps them
    // packed at the top of the page.
    for (const auto& box : boxes) {
        auto* control = checkBox(box.name, QString::fromLatin1(box.caption), this);
        layout->addWidget(control);
        bindings_.bind(control, box.member);
    }
    layout->addStretch();
}

}  // namespace keldrin::config
