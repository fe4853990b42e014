/*
 * Shows the content filter as a 3-by-3 grid of tool buttons: eight checkable content buttons whose
 * picture shows their state, and one that opens the rules editor. buttons_ is indexed by position
 * in contentButtons(), not by grid place. Pictures are files in the icons folder named after the
 * button with a "P" or "P_OK" suffix. setStates and showEvent refresh them, and a click loads the
 * new state's picture at once.
 */
#include "config/window/ContentFilterEditor.h"

#include "config/profile/ProfileFlow.h"
#include "config/window/Prompter.h"
#include "config/window/RulesEditor.h"
#include "shared/language/InterfaceLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPixmap>
#include <QToolButton>

namespace keldrin::config {

namespace {

constexpr int kButtonWidth = 121;
constexpr int kButtonHeight = 100;

// A caption broken at a blank into two lines when it is wider than the button.
QString fitted(const QString& caption, const QFontMetrics& metrics)
{
    // The caption must fit within the button's width less 12 pixels, which is 109.
    const int room = kButtonWidth - 12;
    if (metrics.horizontalAdvance(caption) <= room)
        return caption;
    // Tries blanks from the right, so the first line is as long as will fit, and blank > 0 ignores
    // a blank at the start. When no left part fits, the caption is returned unbroken.
    for (qsizetype blank = caption.lastIndexOf(u' '); blank > 0; blank = caption.lastIndexOf(u' ', blank - 1)) {
        if (metrics.horizontalAdvance(caption.left(blank)) <= room)
            return caption.left(blank) + QLatin1Char('\n') + caption.mid(blank + 1).trimmed();
    }
    return caption;
}

}  // namespace

ContentFilterEditor::ContentFilterEditor(const QString& iconsFolder, const QString& rulesPath, Prompter& prompter,
                                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      iconsFolder_(iconsFolder),
      prompter_(prompter),
      rulesEditor_(new RulesEditor(rulesPath, prompter, this))
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Content filter editor"));
    // The grid's columns: B1 B2 B3 | B4 B5 B6 | B7 B8 Add.
    const char* const grid[3][3] = {{"B1", "B2", "B3"}, {"B4", "B5", "B6"}, {"B7", "B8", "Add"}};
    auto* layout = new QGridLayout(this);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            // The name looked up in contentButtons() gives the button's slot in buttons_; the grid
            // decides only where the button sits.
            const QString name = QString::fromLatin1(grid[column][row]);
            const auto index = static_cast<std::size_t>(
                std::find_if(contentButtons().begin(), contentButtons().end(),
                             [&](const ContentButton& button) { return button.name == name; })
                - contentButtons().begin());
            auto* button = new QToolButton(this);
            button->setObjectName(name);
            const QString& caption = contentButtons()[index].caption;
            button->setText(fitted(caption, button->fontMetrics()));
            // The tool tip shows "&&" as "&", the escape a caption needs for a literal ampersand.
            button->setToolTip(QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&")));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(48, 48));
            button->setFixedSize(kButtonWidth, kButtonHeight);
            // kAddContentButton is not checkable and opens the rules editor; the other buttons
            // toggle.
            if (index == kAddContentButton) {
                connect(button, &QToolButton::clicked, this, &ContentFilterEditor::openRulesEditor);
            } else {
                button->setCheckable(true);
                connect(button, &QToolButton::clicked, this, [this, index] {
                    // The new state's picture, read without looking first: a
                    // missing one is reported.
                    QPixmap picture;
                    // isChecked has already changed when clicked fires, so picturePath gives the
                    // new state's file.
                    if (picture.load(picturePath(index)))
                        buttons_[index]->setIcon(picture);
                    else
                        prompter_.message(this, QMessageBox::Critical, ProfileFlow::kApplicationTitle,
                                          uiMessage(QStringLiteral("Cannot load the picture %1.")).arg(picturePath(index)));
                });
            }
            buttons_[index] = button;
            layout->addWidget(button, row, column);
        }
    }
    setFixedSize(388, 342);
}

QString ContentFilterEditor::picturePath(std::size_t button) const
{
    const bool pressed = buttons_[button]->isChecked();
    // Button "B3" gives "B3P_OK.bmp" in the icons folder when checked and "B3P.bmp" when not.
    return QDir(iconsFolder_).filePath(contentButtons()[button].name
                                       + (pressed ? QStringLiteral("P_OK.bmp") : QStringLiteral("P.bmp")));
}

ContentState ContentFilterEditor::states() const
{
    ContentState states{};
    for (std::size_t i = 0; i < kContentButtonCount; ++i)
        states[i] = buttons_[i]->isChecked();
    return states;
}

void ContentFilterEditor::setStates(const ContentState& states)
{
    for (std::size_t i = 0; i < kContentButtonCount; ++i) {
        // The Add button's state is left as it is.
        if (i != kAddContentButton)
            buttons_[i]->setChecked(states[i]);
    }
    // A hidden window skips the refresh; showEvent does it when the window is shown.
    if (isVisible())
        showPictures();
}

void ContentFilterEditor::showPictures()
{
    for (std::size_t i = 0; i < kContentButtonCount; ++i) {
        // Unlike a click, a missing picture here is passed over silently and the old icon stays.
        if (QFileInfo(picturePath(i)).isFile())
            buttons_[i]->setIcon(QPixmap(picturePath(i)));
    }
}

void ContentFilterEditor::showEvent(QShowEvent* event)
{
    // States set while the window was hidden (a load, a preset) get their pictures.
    showPictures();
    QDialog::showEvent(event);
}

void ContentFilterEditor::openRulesEditor()
{
    // load() runs before each opening, and then the prompter runs the editor.
    rulesEditor_->load();
    prompter_.run(*rulesEditor_);
}

}  // namespace keldrin::config
