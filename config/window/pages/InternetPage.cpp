/*
 * Builds the internet tab as a SwitchedPage switched by EnableInet: a chooser list on the left
 * flips a stacked widget between the content filter, program white list and site white list
 * groups, with traffic and time limits below them. Most controls are bound to policy fields, while
 * the content filter states travel through ContentFilterEditor in load() and save(). Adding or
 * removing a white-listed program changes the list and writes firewall lines to a batch file in
 * the shared folder; a failed write is printed to standard error and leaves the list as changed.
 */
#include "config/window/pages/InternetPage.h"

#include "config/policy/LineFiles.h"
#include "config/window/ContentFilterEditor.h"
#include "config/window/ProgramChooser.h"
#include "config/window/pages/Controls.h"
#include "platform/os/SharedFolder.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cstdio>

namespace keldrin::config {

InternetPage::InternetPage(const PageServices& services, QWidget* parent)
    : SwitchedPage("EnableInet", &EditedPolicy::EnableInet, parent), services_(services)
{
    setObjectName(QStringLiteral("sTabSheet3"));
    auto* bodyLayout = new QGridLayout(panel_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    sListBox1_ = named("sListBox1", new QListWidget(panel_));
    // These rows must stay in the order the groups are added to the stacked widget, since the row
    // number picks the page.
    sListBox1_->addItems({QStringLiteral("Content filter"), QStringLiteral("Application white list"),
                          QStringLiteral("Web site white list")});
    sListBox1_->setFixedWidth(150);
    sListBox1_->setCurrentRow(0);
    groups_ = new QStackedWidget(panel_);

    auto* content = named("ContentGroup", new QGroupBox(QStringLiteral("Content filter"), groups_));
    auto* contentLayout = new QVBoxLayout(content);
    auto* useContent = checkBox("UseContent", QStringLiteral("Use content filter"), content);
    contentLayout->addWidget(useContent);
    auto* edit = pushButton(QStringLiteral("Edit"), "sButton9", content);
    // One editor is created with the page as its parent and reused on every Edit click.
    contentEditor_ = new ContentFilterEditor(services_.folder.iconsFolder(), services_.folder.ownRulesPath(),
                                             services_.prompter, this);
    // The same editor window is shown again and brought to the front, keeping its states between
    // openings.
    connect(edit, &QPushButton::clicked, this, [this] {
        contentEditor_->show();
        contentEditor_->raise();
        contentEditor_->activateWindow();
    });
    contentLayout->addWidget(edit, 0, Qt::AlignLeft);
    contentLayout->addStretch();

    auto* programs = named("ProgramsGroup", new QGroupBox(QStringLiteral("Application white list"), groups_));
    auto* programsLayout = new QGridLayout(programs);
    ProgsInetList_ = listView("ProgsInetList", programs);
    programsLayout->addWidget(ProgsInetList_, 0, 0, 1, 2);
    auto* addProgram = pushButton(QStringLiteral("Add"), "sButton4", programs);
    auto* removeProgram = pushButton(QStringLiteral("Remove"), "sButton3", programs);
    addProgram->setDefault(true);
    programsLayout->addWidget(addProgram, 1, 0);
    programsLayout->addWidget(removeProgram, 1, 1);
    connect(addProgram, &QPushButton::clicked, this, &InternetPage::addInternetProgram);
    connect(removeProgram, &QPushButton::clicked, this, &InternetPage::removeInternetPrograms);

    auto* sites = named("SiteGroup", new QGroupBox(QStringLiteral("Web site white list"), groups_));
    auto* sitesLayout = new QGridLayout(sites);
    webedit_ = named("webedit", new QLineEdit(sites));
    sitesLayout->addWidget(webedit_, 0, 0);
    auto* addSite = pushButton(QStringLiteral("Add"), "sButton15", sites);
    auto* removeSite = pushButton(QStringLiteral("Remove"), "sButton5", sites);
    addSite->setDefault(true);
    sitesLayout->addWidget(addSite, 0, 1);
    sitesLayout->addWidget(removeSite, 0, 2);
    InetWhiteList_ = listView("InetWhiteList", sites);
    // The site as typed: not trimmed, not checked, a repeat allowed; the edit keeps it.
    connect(addSite, &QPushButton::clicked, this, [this] { InetWhiteList_->addItem(webedit_->text()); });
    connect(webedit_, &QLineEdit::returnPressed, addSite, &QPushButton::click);
    connect(removeSite, &QPushButton::clicked, this, [this] { removeSelected(InetWhiteList_); });
    sitesLayout->addWidget(InetWhiteList_, 1, 0, 1, 3);
    auto* useSites = checkBox("UseSites", QStringLiteral("Allow open only this sites"), sites);
    sitesLayout->addWidget(useSites, 2, 0, 1, 3);

    groups_->addWidget(content);
    groups_->addWidget(programs);
    groups_->addWidget(sites);
    // Row i shows stacked page i: content filter, programs, sites.
    connect(sListBox1_, &QListWidget::currentRowChanged, groups_, &QStackedWidget::setCurrentIndex);

    auto* traffic = named("TrafficGroup", new QGroupBox(QStringLiteral("Traffic"), panel_));
    auto* trafficLayout = new QHBoxLayout(traffic);
    auto* enableTraffic = checkBox("EnableTraf", QStringLiteral("Set month traffic limits"), traffic);
    // The monthly limit runs from 0 to 1000000 MB.
    auto* limit = spinBox("trafVal", 0, 1000000, traffic);
    limit->setSuffix(QStringLiteral(" MB"));
    trafficLayout->addWidget(enableTraffic);
    trafficLayout->addWidget(limit);
    auto* hours = named("TimeGroup", new QGroupBox(QStringLiteral("Internet time"), panel_));
    auto* hoursLayout = new QHBoxLayout(hours);
    auto* enableHours = checkBox("EnableTimeInet", QStringLiteral("Allow work with internet"), hours);
    auto* begin = timeEdit("TimeInetB", hours);
    auto* end = timeEdit("TimeInetE", hours);
    hoursLayout->addWidget(enableHours);
    hoursLayout->addWidget(named("TimeStartL", new QLabel(QStringLiteral("Time start"), hours)));
    hoursLayout->addWidget(begin);
    hoursLayout->addWidget(named("TimeEndL", new QLabel(QStringLiteral("Time end"), hours)));
    hoursLayout->addWidget(end);

    bodyLayout->addWidget(sListBox1_, 0, 0);
    bodyLayout->addWidget(groups_, 0, 1);
    bodyLayout->addWidget(traffic, 1, 0, 1, 2);
    bodyLayout->addWidget(hours, 2, 0, 1, 2);

    bindings_.bind(useContent, &EditedPolicy::UseContent);
    bindings_.bind(ProgsInetList_, &EditedPolicy::ProgsInetList);
    bindings_.bind(InetWhiteList_, &EditedPolicy::InetWhiteList);
    bindings_.bind(useSites, &EditedPolicy::UseSites);
    bindings_.bind(enableTraffic, &EditedPolicy::EnableTraf);
    bindings_.bind(limit, &EditedPolicy::trafVal);
    bindings_.bind(enableHours, &EditedPolicy::EnableTimeInet);
    bindings_.bind(begin, &EditedPolicy::TimeInetB);
    bindings_.bind(end, &EditedPolicy::TimeInetE);
}

void InternetPage::load(const EditedPolicy& policy)
{
    // The base loads the switch and bound controls first; the filter states are not bound and go
    // to the editor separately.
    SwitchedPage::load(policy);
    contentEditor_->setStates(policy.Content);
}

void InternetPage::save(EditedPolicy& policy) const
{
    SwitchedPage::save(policy);
    // The filter states are taken from the editor, not from any bound control.
    policy.Content = contentEditor_->states();
}

void InternetPage::showEvent(QShowEvent* event)
{
    // Showing the tab brings the content filter to the front of the chooser.
    sListBox1_->setCurrentRow(0);
    SwitchedPage::showEvent(event);
}

void InternetPage::addInternetProgram()
{
    // A cancelled chooser gives nullopt, and neither the list nor the batch changes.
    const std::optional<QString> program = chooseProgram(services_.prompter, this, QStringLiteral("ODINET"),
                                                         QStringLiteral("Select a program that may use the internet"));
    if (!program)
        return;
    // The full path is appended without checking for a repeat, so the same program can be listed
    // twice.
    ProgsInetList_->addItem(*program);
    writeBatch(firewallAddLines(*program));
}

void InternetPage::removeInternetPrograms()
{
    // Rows in list order; with nothing selected, nothing is written or removed.
    const QList<int> rows = selectedRows(ProgsInetList_);
    if (rows.isEmpty())
        return;
    // The lines are built from the full list and the selected rows before removal, because
    // removing first would shift the rows the indexes point to.
    writeBatch(firewallRemoveLines(itemsOf(ProgsInetList_), rows));
    removeSelected(ProgsInetList_);
}

void InternetPage::writeBatch(const QStringList& lines)
{
    // Written for the record, never run: nothing here runs it, and its
    // failure, like a failing batch, changes nothing in the list.
    try {
        writeFirewallBatch(services_.folder.firewallBatchPath(), lines);
    } catch (const SharedFolderError& error) {
        // The exception's text is printed after a fixed prefix and the page carries on.
        std::fprintf(stderr, "zrnkd: %s\n", error.what());
    }
}

}  // namespace keldrin::config
