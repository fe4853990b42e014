/*
 * Tests that WindowTranslator lists a window's texts under keys made of a component's name and a
 * suffix, such as Caption, Hint, Items.N or Columns.N. They also check that it fills those texts
 * from the window's section of a parsed language file and restores the designed texts when
 * translated with no file. Message boxes take title and text from the Messages section and button
 * names and kind captions from Strings. WindowLanguage must retranslate existing windows when the
 * language changes, and must translate windows and message boxes when they are shown. TestWindow
 * builds one component of each kind, and shown() reads their visible texts back in the order of
 * kDesigned.
 */
#include "shared/widgets/WindowTranslator.h"
#include "shared/language/InterfaceLanguage.h"
#include "shared/language/LanguageFile.h"
#include "shared/widgets/WindowLanguage.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace keldrin {
namespace {

// The SetFrm entry for KidsLabel exists only to show that a label marked not translatable ignores
// it. sListBox1 has only item 1, so items 0 and 2 keep their designed texts.
const QByteArray kGerman = R"([precision language file]
languagename=Deutsch
[SetFrm]
SetFrm.Caption=Einstellungen
TrayIcon.Caption=Symbol im Infobereich
TrayIcon.Hint=Zeigt das Symbol
ProxyBox.Caption=Vermittler
UserL.Caption=Benutzername
sListBox1.Items.1=Vermittler
SkinBox.Columns.1=Dateiname
Main.Caption=Grundeinstellungen
File1.Caption=Datei
Exit1.Caption=Beenden
KidsLabel.Caption=never used: the label's text is the program's
[Form10]
AboutL.Caption=Über
[Messages]
User select=Benutzerwahl
Please select user in top bar to start work=Bitte oben ein Konto wählen
[Strings]
lng_MsgDlgWarning=Warnung
lng_MsgBtnYes=Ja
lng_MsgBtnNo=Nein
)";

// A window with one component of each kind the translator knows.
struct TestWindow {
    // Named SetFrm, the section name the tests pass to translate.
    QWidget window;
    QCheckBox* tray;
    QGroupBox* proxy;
    QLabel* user;
    QListWidget* panels;
    // Not marked translatable, so its item counts as data and keeps its text.
    QListWidget* data;
    QTreeWidget* skins;
    QTabWidget* tabs;
    QLabel* dynamic;
    QMenu* file;
    QAction* exit;
    QDialog* about;
    QLabel* aboutLabel;

    // The components reach the window through the layout; the user label sits inside the proxy
    // group, while the menu and the about dialog are children of the window outside the layout.
    TestWindow()
    {
        window.setObjectName(QStringLiteral("SetFrm"));
        window.setWindowTitle(QStringLiteral("Settings "));
        auto* layout = new QVBoxLayout(&window);
        tray = named(new QCheckBox(QStringLiteral("Show icon in system tray")), "TrayIcon");
        tray->setToolTip(QStringLiteral("Shows the icon"));
        proxy = named(new QGroupBox(QStringLiteral("Proxy")), "ProxyBox");
        user = named(new QLabel(QStringLiteral("User name"), proxy), "UserL");
        panels = named(new QListWidget, "sListBox1");
        panels->addItems({QStringLiteral("Main"), QStringLiteral("Proxy"), QStringLiteral("Skins")});
        // Marking the list makes its items Items.N keys; the data list stays unmarked and is
        // skipped.
        WindowTranslator::setTranslatable(panels, true);
        data = named(new QListWidget, "ProfileList");
        data->addItem(QStringLiteral("KIDS"));
        skins = named(new QTreeWidget, "SkinBox");
        skins->setHeaderLabels({QStringLiteral("Skin"), QStringLiteral("File name")});
        tabs = named(new QTabWidget, "MainPage");
        tabs->addTab(named(new QWidget, "Main"), QStringLiteral("Main settings"));
        dynamic = named(new QLabel(QStringLiteral("Custom settings")), "KidsLabel");
        // Marked not translatable, so the KidsLabel entry in the file is never applied.
        WindowTranslator::setTranslatable(dynamic, false);
        for (QWidget* widget : std::initializer_list<QWidget*>{tray, proxy, panels, data, skins, tabs, dynamic})
            layout->addWidget(widget);
        layout->addWidget(new QPushButton(QStringLiteral("Add")));  // no name: cannot be translated
        file = named(new QMenu(QStringLiteral("File"), &window), "File1");
        exit = named(file->addAction(QStringLiteral("Exit")), "Exit1");
        file->addSeparator();
        // Named Form10, so the dialog has its own section; translating the SetFrm section leaves
        // its label as designed.
        about = named(new QDialog(&window), "Form10");
        aboutLabel = named(new QLabel(QStringLiteral("About"), about), "AboutL");
    }

    // Sets the object name and returns the same typed pointer, so creating and naming fit in one
    // expression.
    template <typename T>
    static T* named(T* object, const char* name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }

    // Reads only item 1 of the panel list and header column 1, the two entries the file
    // translates, next to every other component's text.
    QStringList shown() const
    {
        return {window.windowTitle(),  tray->text(),
                tray->toolTip(),       proxy->title(),
                user->text(),          panels->item(1)->text(),
                data->item(0)->text(), skins->headerItem()->text(1),
                tabs->tabText(0),      dynamic->text(),
                file->title(),         exit->text(),
                aboutLabel->text()};
    }
};

// The texts as TestWindow builds them, in the order of shown().
const QStringList kDesigned = {QStringLiteral("Settings "),      QStringLiteral("Show icon in system tray"),
                               QStringLiteral("Shows the icon"), QStringLiteral("Proxy"),
                               QStringLiteral("User name"),      QStringLiteral("Proxy"),
                               QStringLiteral("KIDS"),           QStringLiteral("File name"),
                               QStringLiteral("Main settings"),  QStringLiteral("Custom settings"),
                               QStringLiteral("File"),           QStringLiteral("Exit"),
                               QStringLiteral("About")};

TEST(WindowTranslatorTest, ListsTheTranslatableTextsByComponentName)
{
    TestWindow w;
    QStringList keys;
    for (const WindowTranslator::Text& text : WindowTranslator::texts(&w.window))
        keys << text.key + QLatin1Char('=') + text.designed;
    // The expected keys leave out the data list, the marked label and the child dialog. The tab's
    // key uses the name of its page widget, Main, not that of the tab widget.
    EXPECT_EQ(keys,
              QStringList({
                  QStringLiteral("SetFrm.Caption=Settings "),
                  QStringLiteral("TrayIcon.Caption=Show icon in system tray"),
                  QStringLiteral("TrayIcon.Hint=Shows the icon"),
                  QStringLiteral("ProxyBox.Caption=Proxy"),
                  QStringLiteral("UserL.Caption=User name"),
                  QStringLiteral("sListBox1.Items.0=Main"),
                  QStringLiteral("sListBox1.Items.1=Proxy"),
                  QStringLiteral("sListBox1.Items.2=Skins"),
                  QStringLiteral("SkinBox.Columns.0=Skin"),
                  QStringLiteral("SkinBox.Columns.1=File name"),
                  QStringLiteral("Main.Caption=Main settings"),
                  QStringLiteral("File1.Caption=File"),
                  QStringLiteral("Exit1.Caption=Exit"),
              }));
    // A component without a name is reported by class and text, since it has no key.
    EXPECT_EQ(WindowTranslator::unnamed(&w.window), QStringList{QStringLiteral("QPushButton \"Add\"")});
}

TEST(WindowTranslatorTest, TranslatesAndBringsBackTheDesignedTexts)
{
    const std::optional<LanguageFile> german = LanguageFile::parse(kGerman);
    ASSERT_TRUE(german);
    TestWindow w;
    WindowTranslator::translate(&w.window, &*german, QStringLiteral("SetFrm"));
    EXPECT_EQ(
        w.shown(),
        QStringList({QStringLiteral("Einstellungen"), QStringLiteral("Symbol im Infobereich"),
                     QStringLiteral("Zeigt das Symbol"), QStringLiteral("Vermittler"), QStringLiteral("Benutzername"),
                     QStringLiteral("Vermittler"), QStringLiteral("KIDS"), QStringLiteral("Dateiname"),
                     QStringLiteral("Grundeinstellungen"), QStringLiteral("Custom settings"), QStringLiteral("Datei"),
                     QStringLiteral("Beenden"), QStringLiteral("About")}))
        << "data lists, marked labels and child windows are left alone; a missing text stays as designed";

    // Back to a language without these texts (or none): the designed texts return.
    WindowTranslator::translate(&w.window, nullptr, QStringLiteral("SetFrm"));
    EXPECT_EQ(w.shown(), kDesigned);

    // A text the program changed after a translation is its new designed text.
    WindowTranslator::translate(&w.window, &*german, QStringLiteral("SetFrm"));
    // Changing a text after a translation makes it the new designed text, which is why translating
    // back keeps "Login name".
    w.user->setText(QStringLiteral("Login name"));
    WindowTranslator::translate(&w.window, nullptr, QStringLiteral("SetFrm"));
    EXPECT_EQ(w.user->text(), QStringLiteral("Login name"));
    EXPECT_EQ(w.tray->text(), QStringLiteral("Show icon in system tray"));
}

TEST(WindowTranslatorTest, MessageBoxesTakeMessagesAndStrings)
{
    const std::optional<LanguageFile> german = LanguageFile::parse(kGerman);
    ASSERT_TRUE(german);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("User select"),
                    QStringLiteral("Please select user in top bar to start work"), QMessageBox::Yes | QMessageBox::No);
    WindowTranslator::translateMessageBox(&box, &*german);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Benutzerwahl"));
    EXPECT_EQ(box.text(), QStringLiteral("Bitte oben ein Konto wählen"));
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("Ja"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("Nein"));

    // With an empty title the box takes the caption of its kind from Strings; Ok has no entry, so
    // it keeps the text it was created with.
    QMessageBox untitled(QMessageBox::Warning, QString(), QStringLiteral("Not in the file"), QMessageBox::Ok);
    const QString okDesigned = untitled.button(QMessageBox::Ok)->text();
    WindowTranslator::translateMessageBox(&untitled, &*german);
    EXPECT_EQ(untitled.windowTitle(), QStringLiteral("Warnung")) << "an untitled box gets the caption of its kind";
    EXPECT_EQ(untitled.text(), QStringLiteral("Not in the file"));
    EXPECT_EQ(untitled.button(QMessageBox::Ok)->text(), okDesigned);
}

TEST(WindowLanguageTest, WindowsFollowTheLanguageWhenShownAndWhenItChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Language")));
    // The file is named with the language code and lies in a Language folder inside the temporary
    // directory.
    QFile file(dir.filePath(QStringLiteral("Language/Keldrin.de.lng")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kGerman);
    file.close();
    InterfaceLanguage language(LanguageFolder(dir.filePath(QStringLiteral("Language")), dir.path()));
    // Sections must begin with this prefix, so the file as first written, with plain section
    // names, translates nothing.
    WindowLanguage windows(language, QStringLiteral("kdnwatch."));
    int looks = 0;
    // Counts calls of the hook run before a window is shown.
    windows.setBeforeShowing([&] { ++looks; });

    TestWindow w;
    w.window.setObjectName(QStringLiteral("SetFrm"));
    ASSERT_EQ(language.setCode(QStringLiteral("de")), InterfaceLanguage::Outcome::Loaded);
    EXPECT_EQ(w.tray->text(), QStringLiteral("Show icon in system tray")) << "the section has the program's prefix";

    QFile prefixed(dir.filePath(QStringLiteral("Language/Keldrin.de.lng")));
    ASSERT_TRUE(prefixed.open(QIODevice::WriteOnly));
    // The file is rewritten with prefixed sections, and choose() reloads it, retranslating the
    // open window.
    prefixed.write(
        QByteArray(kGerman).replace("[SetFrm]", "[kdnwatch.SetFrm]").replace("[Form10]", "[kdnwatch.Form10]"));
    prefixed.close();
    ASSERT_TRUE(language.choose(QStringLiteral("de"), QString()));
    EXPECT_EQ(w.tray->text(), QStringLiteral("Symbol im Infobereich")) << "a change translates every window";

    // A window made and shown later is translated at its showing.
    w.aboutLabel->setText(QStringLiteral("About"));
    w.about->show();
    EXPECT_EQ(w.aboutLabel->text(), QStringLiteral("Über"));
    EXPECT_GE(looks, 1);
    w.about->hide();

    // A message box shown by anyone is translated too.
    QMessageBox box(QMessageBox::Information, QStringLiteral("User select"), QStringLiteral("x"), QMessageBox::Ok);
    // A zero-delay timer closes the box once exec() runs its event loop, so the test needs no
    // input while the box is shown.
    QTimer::singleShot(0, &box, [&box] { box.done(0); });
    box.exec();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Benutzerwahl"));
}

}  // namespace
}  // namespace keldrin
