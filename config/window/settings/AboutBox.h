#pragma once

#include "platform/os/SystemFacts.h"

#include "config/window/settings/FittedDialog.h"


#include <functional>

class QLabel;

namespace keldrin::config {

// The about box "About" (object name "Form10"): the program's picture, its
// name and edition, the free memory and the system, filled in at every
// showing from `facts`; "Check updates" asks for the update check, "OK"
// closes the box.
class AboutBox final : public FittedDialog {
    Q_OBJECT
public:
    AboutBox(QString picture, std::function<SystemFacts()> facts, QWidget* parent = nullptr);

    QLabel* memoryValue() const { return memoryValue_; }
    QLabel* osValue() const { return osValue_; }

signals:
    void checkUpdatesRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<SystemFacts()> facts_;
    QLabel* memoryValue_ = nullptr;
    QLabel* osValue_ = nullptr;
};

}  // namespace keldrin::config
