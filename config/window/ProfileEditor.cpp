/*
 * Builds the profile editor dialog: a profile list filled from the profiles folder, three profile
 * buttons, the password fields with a short-password warning, help links and Cancel/Apply/OK. Only
 * "Delete" acts here; it removes the file through ProfileFolder, reports a ProfileFileError as
 * deleteFailed and always refills the list. The other buttons and the links only emit signals. The
 * accessors read the combo box and line edits directly, and nothing here clears the fields, so a
 * caller can read password, confirmation and hint after the dialog closes and again on the next
 * run.
 */
#include "config/window/ProfileEditor.h"

#include "config/profile/ProfileFolder.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <tuple>
#include <QVBoxLayout>

namespace keldrin::config {

namespace {

// Turning autoDefault off stops a focused button from taking over Enter, so Enter keeps going to
// the one button made default with setDefault (OK in the editor).
QPushButton* namedButton(const QString& caption, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// With CustomizeWindowHint the default decorations are dropped and only the title bar and close
// button are added back, so the dialog has no minimize or maximize buttons.
ProfileEditor::ProfileEditor(const ProfileFolder& profiles, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      profiles_(profiles),
      ProfileList_(new QComboBox(this)),
      Pass1_(new QLineEdit(this)),
      Pass2_(new QLineEdit(this)),
      PassHint_(new QLineEdit(this)),
      PassWarning_(new QLabel(kShortPasswordWarning, this))
{
    setObjectName(QStringLiteral("ProfileFrm"));
    setWindowTitle(QStringLiteral("Profile editor"));
    ProfileList_->setObjectName(QStringLiteral("ProfileList"));
    Pass1_->setObjectName(QStringLiteral("Pass1"));
    Pass2_->setObjectName(QStringLiteral("Pass2"));
    PassHint_->setObjectName(QStringLiteral("PassHint"));
    Pass1_->setEchoMode(QLineEdit::Password);
    Pass2_->setEchoMode(QLineEdit::Password);

    auto* setActive = namedButton(QStringLiteral("Set Active"), QStringLiteral("sButton4"), this);
    auto* remove = namedButton(QStringLiteral("Delete"), QStringLiteral("sButton3"), this);
    auto* createNew = namedButton(QStringLiteral("Create New"), QStringLiteral("sButton5"), this);
    // "Set Active" and "Create New" only emit signals for the main window; "Delete" is handled
    // here.
    connect(setActive, &QPushButton::clicked, this, &ProfileEditor::setActiveRequested);
    connect(remove, &QPushButton::clicked, this, &ProfileEditor::deleteSelected);
    connect(createNew, &QPushButton::clicked, this, &ProfileEditor::createNewRequested);

    auto* security = new QGroupBox(QStringLiteral("Security"), this);
    security->setObjectName(QStringLiteral("SecurityGroup"));
    auto* fields = new QFormLayout(security);
    // Class template argument deduction decays each string literal, so all three tuples have the
    // type tuple<const char*, const char*, QLineEdit*> and fit one initializer list: label object
    // name, caption, edit.
    for (const auto& [name, caption, edit] : {std::tuple{"Pass1L", "Password", Pass1_}, std::tuple{"Pass2L", "Confirm", Pass2_},
                                              std::tuple{"PassHintL", "Hint to restore password", PassHint_}}) {
        auto* label = new QLabel(QString::fromLatin1(caption), security);
        label->setObjectName(QString::fromLatin1(name));
        fields->addRow(label, edit);
    }
    // Every account can read the profile, so a short password can be found
    // by trying, on the account's own computer.
    PassWarning_->setObjectName(QStringLiteral("PassWarning"));
    PassWarning_->setWordWrap(true);
    PassWarning_->setStyleSheet(QStringLiteral("color: #a04000"));
    PassWarning_->hide();
    fields->addRow(PassWarning_);
    // The warning shows only for 1 to 7 characters. "abc" (3) shows it, while an empty field and
    // "abcdefgh" (8) hide it, so a profile with no password gets no warning.
    connect(Pass1_, &QLineEdit::textChanged, this, [this](const QString& text) {
        PassWarning_->setVisible(!text.isEmpty() && text.size() < kShortPasswordLength);
    });

    // Help links: the topics of the help file.
    auto* links = new QVBoxLayout;
    // Each pair is a caption and the help topic that helpRequested carries when the link is
    // clicked.
    const std::pair<const char*, const char*> topics[] = {
        {"> What is Profile Editor?", "::/DH_Profile_Editor.htm"},
        {"> Why setup password?", "::/DH_Profile_Editor.htm#PasswordSetup"},
        {"> What is \"Hint to restore\"?", "::/DH_Profile_Editor.htm#Hint"},
        {"> Click for Help", "::/"},
    };
    for (const auto& [caption, topic] : topics) {
        // The topic goes into href as it stands. The caption is HTML-escaped because it holds ">"
        // and quotes that must appear as text.
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                    .arg(QString::fromLatin1(topic), QString::fromLatin1(caption).toHtmlEscaped()),
                                this);
        // The layout is empty before the first link is added, so the links are named HelpLink1 to
        // HelpLink4 in table order.
        link->setObjectName(QStringLiteral("HelpLink%1").arg(links->count() + 1));
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QLabel::linkActivated, this, &ProfileEditor::helpRequested);
        links->addWidget(link);
    }

    auto* cancel = namedButton(QStringLiteral("Cancel"), QStringLiteral("CancelButton"), this);
    auto* apply = namedButton(QStringLiteral("Apply"), QStringLiteral("sButton1"), this);
    auto* ok = namedButton(QStringLiteral("OK"), QStringLiteral("OkButton"), this);
    // OK is the default, so Enter accepts. Apply emits applyRequested and leaves the dialog open.
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &ProfileEditor::applyRequested);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(ProfileList_, 1);
    profileRow->addWidget(setActive);
    profileRow->addWidget(remove);
    profileRow->addWidget(createNew);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cancel);
    bottom->addWidget(apply);
    bottom->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    auto* selectProfile = new QLabel(QStringLiteral("Select Profile"), this);
    selectProfile->setObjectName(QStringLiteral("SelectProfileL"));
    layout->addWidget(selectProfile);
    layout->addLayout(profileRow);
    layout->addWidget(security);
    layout->addLayout(links);
    layout->addLayout(bottom);
    // The width is at least 440 and the height comes from the layout. For example, a size hint of
    // 380x300 gives a fixed 440x300.
    setFixedSize(sizeHint().expandedTo(QSize(440, 0)));

    refresh();
}

void ProfileEditor::refresh()
{
    ProfileList_->clear();
    ProfileList_->addItems(profiles_.entries());
    // QComboBox makes the first item current when items are added to an empty box, so the index is
    // reset to -1 to leave no entry selected.
    ProfileList_->setCurrentIndex(-1);
}

QStringList ProfileEditor::entries() const
{
    QStringList result;
    for (int i = 0; i < ProfileList_->count(); ++i)
        result << ProfileList_->itemText(i);
    return result;
}

QString ProfileEditor::selectedEntry() const
{
    // With no selection this returns an empty string, which deleteSelected treats as nothing to
    // delete.
    return ProfileList_->currentIndex() < 0 ? QString() : ProfileList_->currentText();
}

int ProfileEditor::selectedIndex() const
{
    return ProfileList_->currentIndex();
}

void ProfileEditor::selectEntry(const QString& text)
{
    // Escaping and anchoring make the text match literally and as a whole, without regard to
    // letter case. "Home" selects "home" but not "homework". indexOf gives -1 when nothing
    // matches, which clears the selection.
    ProfileList_->setCurrentIndex(static_cast<int>(
        entries().indexOf(QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(text)),
                                             QRegularExpression::CaseInsensitiveOption))));
}

QString ProfileEditor::password() const
{
    return Pass1_->text();
}

QString ProfileEditor::confirmation() const
{
    return Pass2_->text();
}

QString ProfileEditor::hint() const
{
    return PassHint_->text();
}

void ProfileEditor::deleteSelected()
{
    const QString entry = selectedEntry();
    // With nothing selected, nothing is deleted and the list is not refilled.
    if (entry.isEmpty())
        return;
    try {
        profiles_.remove(entry);
    } catch (const ProfileFileError& error) {
        emit deleteFailed(QString::fromStdString(error.what()));
    }
    // The list is refilled whether or not the removal threw, so it shows what the folder now holds
    // and no entry stays selected.
    refresh();
}

}  // namespace keldrin::config
