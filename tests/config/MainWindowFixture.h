#pragma once

#include "config/window/AccountButton.h"
#include "config/window/MainWindow.h"
#include "config/window/Prompter.h"
#include "platform/registry/Registry.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/config/protection/FakeAccessObjects.h"
#include "tests/config/FakeReportReader.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace keldrin::test {

// Answers the main window's message boxes and dialogs without blocking:
// message boxes are recorded and answered from `answers` (OK when it is empty
// and the box has OK), dialogs are handled by the next function of `dialogs`.
class ScriptedPrompter final : public config::Prompter {
public:
    struct Message {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    using DialogHandler = std::function<int(QDialog&)>;

    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) override
    {
        messages.push_back({icon, title, text});
        if (!answers.empty()) {
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        }
        if (buttons.testFlag(QMessageBox::Ok))
            return QMessageBox::Ok;
        ADD_FAILURE() << "unanswered question: " << text.toStdString();
        return QMessageBox::Cancel;
    }

    int run(QDialog& dialog) override
    {
        dialogsRun << dialog.objectName();
        if (dialogs.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return QDialog::Rejected;
        }
        const DialogHandler handler = std::move(dialogs.front());
        dialogs.pop_front();
        dialog.setResult(QDialog::Rejected);
        return handler(dialog);
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Message& m : messages)
            result << m.text;
        return result;
    }

    std::vector<Message> messages;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<DialogHandler> dialogs;
    QStringList dialogsRun;
};

// Clicks the button with this caption in a dialog and returns its result.
inline int clickButton(QDialog& dialog, const QString& caption)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == caption) {
            button->click();
            return dialog.result();
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString() << " in " << dialog.objectName().toStdString();
    return QDialog::Rejected;
}

// A log-in with the typed password.
inline ScriptedPrompter::DialogHandler logIn(const QString& password)
{
    return [password](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("PassIn"))->setText(password);
        return clickButton(dialog, QStringLiteral("OK"));
    };
}

inline ScriptedPrompter::DialogHandler cancel()
{
    return [](QDialog& dialog) { return clickButton(dialog, QStringLiteral("Cancel")); };
}

// A program folder with the local accounts of a passwd file of its own, an
// empty profile FAMILY (empty main: the empty password opens it) stored as the
// active one, and the main window on it.
class MainWindowFixture : public ::testing::Test {
protected:
    explicit MainWindowFixture(QByteArray passwd = "anna:x:1000:1000::/home/anna:/bin/bash\n"
                                                   "bob:x:1001:1001::/home/bob:/bin/bash\n")
    {
        QFile file(QDir(home.path()).filePath(QStringLiteral("passwd")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(passwd);
        sources = {file.fileName(), QDir(home.path()).filePath(QStringLiteral("login.defs"))};
        profile = program.createProfile(QStringLiteral("FAMILY"));
        storeActiveProfile(QStringLiteral("FAMILY"));
    }

    void storeActiveProfile(const QString& name)
    {
        program.writeMachineHive(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n"
                                                "\"ProfileList_Text\"=\"%1\"\n")
                                     .arg(name));
    }

    config::MainWindow& makeWindow()
    {
        window = std::make_unique<config::MainWindow>(config::ConfigEnvironment{
            program.folder(), clock, registry, prompter, shell, QStringLiteral("C"), reports, sources,
            QDir(home.path()).filePath(QStringLiteral("config")), QDir(home.path()).filePath(QStringLiteral("autostart")),
            accessObjects, [this](const QString& account) -> std::optional<AccountId> {
                const auto found = accountIds.find(account);
                return found == accountIds.end() ? std::nullopt : std::optional<AccountId>(found->second);
            }});
        return *window;
    }

    // A window started on FAMILY with the empty password.
    config::MainWindow& startLoggedIn()
    {
        makeWindow();
        prompter.dialogs.push_back(logIn(QString()));
        window->startUp();
        EXPECT_TRUE(prompter.dialogs.empty());
        prompter.messages.clear();
        return *window;
    }

    void clickAccount(const QString& account)
    {
        auto* button = window->accountButton(account);
        ASSERT_TRUE(button) << account.toStdString();
        button->click();
    }

    template <typename Widget>
    Widget* control(const char* name)
    {
        auto* widget = window->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    TempProgramFolder program;
    QTemporaryDir home;
    config::AccountSources sources;
    QString profile;
    FakeClock clock;
    Registry registry{program.file("Registry"), QStringLiteral("root")};
    ScriptedPrompter prompter;
    FakeShell shell;
    FakeReportReader reports;
    // The access lists the protection buttons change, and the accounts' user ids.
    FakeAccessObjects accessObjects;
    std::map<QString, AccountId> accountIds{{QStringLiteral("anna"), 1000}, {QStringLiteral("bob"), 1001}};
    std::unique_ptr<config::MainWindow> window;
};

}  // namespace keldrin::test
