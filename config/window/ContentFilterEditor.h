#pragma once

#include "shared/ContentCategories.h"

#include <QDialog>

#include <array>

class QToolButton;

namespace keldrin::config {

class Prompter;
class RulesEditor;

// "Content filter editor" (Form6): the eight category buttons B1..B8, toggles
// whose states are the policy's content categories (saved with the policy,
// nothing is written here), and "Add own filter", which opens the rules
// editor. Each button shows the picture "<Icons>/<name>P_OK.bmp" while pressed
// and "<name>P.bmp" while released: all are loaded when the window is shown
// or its states are set while it shows (a missing file keeps the picture the
// button has), and a clicked button's when it changes (a missing file is
// reported; the button keeps its state).
class ContentFilterEditor final : public QDialog {
    Q_OBJECT
public:
    ContentFilterEditor(const QString& iconsFolder, const QString& rulesPath, Prompter& prompter,
                        QWidget* parent = nullptr);

    ContentState states() const;
    void setStates(const ContentState& states);

    RulesEditor& rulesEditor() { return *rulesEditor_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString picturePath(std::size_t button) const;
    // Each button's picture for its state, where the file is there.
    void showPictures();
    void openRulesEditor();

    QString iconsFolder_;
    Prompter& prompter_;
    std::array<QToolButton*, kContentButtonCount> buttons_{};
    RulesEditor* rulesEditor_;
};

}  // namespace keldrin::config
