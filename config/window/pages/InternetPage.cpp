#include "config/window/pages/InternetPage.h"

#include "config/window/Prompter.h"
#include "config/window/pages/Controls.h"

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

namespace keldrin::config {

InternetPage::InternetPage(const PageServices& services, QWidget* parent)
    : SwitchedPage("EnableInet", &EditedPolicy::EnableInet, parent), services_(services)
{
    setObjectName(QStringLiteral("sTabSheet3"));
    auto* bodyLayout = new QGridLayout(panel_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    const auto notAvailable = [this](const QString& what) {
        return [this, what] { showNotAvailable(services_.prompter, this, what); };
    };

    sListBox1_ = named("sListBox1", new QListWidget(panel_));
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
    connect(edit, &QPushButton::clicked, this, notAvailable(QStringLiteral("The content filter editor")));
    contentLayout->addWidget(edit, 0, Qt::AlignLeft);
    contentLayout->addStretch();

    auto* programs = named("ProgramsGroup", new QGroupBox(QStringLiteral("Application white list"), groups_));
    auto* programsLayout = new QGridLayout(programs);
    ProgsInetList_ = listView("ProgsInetList", programs);
    programsLayout->addWidget(ProgsInetList_, 0, 0, 1, 2);
    for (const auto& [caption, name, column] :
         {std::tuple{"Add", "sButton4", 0}, std::tuple{"Remove", "sButton3", 1}}) {
        auto* button = pushButton(QString::fromLatin1(caption), name, programs);
        connect(button, &QPushButton::clicked, this, notAvailable(QStringLiteral("Editing the application white list")));
        programsLayout->addWidget(button, 1, column);
    }

    auto* sites = named("SiteGroup", new QGroupBox(QStringLiteral("Web site white list"), groups_));
    auto* sitesLayout = new QGridLayout(sites);
    webedit_ = named("webedit", new QLineEdit(sites));
    sitesLayout->addWidget(webedit_, 0, 0);
    for (const auto& [caption, name, column] :
         {std::tuple{"Add", "sButton15", 1}, std::tuple{"Remove", "sButton5", 2}}) {
        auto* button = pushButton(QString::fromLatin1(caption), name, sites);
        connect(button, &QPushButton::clicked, this, notAvailable(QStringLiteral("Editing the web site white list")));
        sitesLayout->addWidget(button, 0, column);
    }
    InetWhiteList_ = listView("InetWhiteList", sites);
    sitesLayout->addWidget(InetWhiteList_, 1, 0, 1, 3);
    auto* useSites = checkBox("UseSites", QStringLiteral("Allow open only this sites"), sites);
    sitesLayout->addWidget(useSites, 2, 0, 1, 3);

    groups_->addWidget(content);
    groups_->addWidget(programs);
    groups_->addWidget(sites);
    connect(sListBox1_, &QListWidget::currentRowChanged, groups_, &QStackedWidget::setCurrentIndex);

    auto* traffic = new QGroupBox(QStringLiteral("Traffic"), panel_);
    auto* trafficLayout = new QHBoxLayout(traffic);
    auto* enableTraffic = checkBox("EnableTraf", QStringLiteral("Set month traffic limits"), traffic);
    auto* limit = spinBox("trafVal", 0, 1000000, traffic);
    limit->setSuffix(QStringLiteral(" MB"));
    trafficLayout->addWidget(enableTraffic);
    trafficLayout->addWidget(limit);
    auto* hours = new QGroupBox(QStringLiteral("Internet time"), panel_);
    auto* hoursLayout = new QHBoxLayout(hours);
    auto* enableHours = checkBox("EnableTimeInet", QStringLiteral("Allow work with internet"), hours);
    auto* begin = timeEdit("TimeInetB", hours);
    auto* end = timeEdit("TimeInetE", hours);
    hoursLayout->addWidget(enableHours);
    hoursLayout->addWidget(new QLabel(QStringLiteral("Time start"), hours));
    hoursLayout->addWidget(begin);
    hoursLayout->addWidget(new QLabel(QStringLiteral("Time end"), hours));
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
    SwitchedPage::load(policy);
    content_ = policy.Content;
}

void InternetPage::save(EditedPolicy& policy) const
{
    SwitchedPage::save(policy);
    policy.Content = content_;
}

}  // namespace keldrin::config
