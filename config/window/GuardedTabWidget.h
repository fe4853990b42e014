#pragma once

#include <QTabWidget>

#include <functional>

namespace keldrin::config {

// A tab widget whose tabs the parent can change (by clicking a tab, the wheel
// over the tab bar, or Ctrl+Tab) only while `mayChange` allows it; the guard
// says why when it refuses. setCurrentIndex from the program is not guarded.
class GuardedTabWidget final : public QTabWidget {
    Q_OBJECT
public:
    explicit GuardedTabWidget(QWidget* parent = nullptr);

    void setGuard(std::function<bool()> mayChange) { mayChange_ = std::move(mayChange); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool allowed() const { return !mayChange_ || mayChange_(); }

    std::function<bool()> mayChange_;
};

}  // namespace keldrin::config
