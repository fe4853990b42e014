#include "enforcer/inetfilter/InternetFilter.h"

#include "enforcer/core/TKDN_SERV.h"
#include "enforcer/inetfilter/BlockedPage.h"
#include "enforcer/inetfilter/CheckRules.h"
#include "enforcer/inetfilter/HostRules.h"
#include "enforcer/inetfilter/InternetHours.h"
#include "platform/Clock.h"
#include "shared/SettingsKey.h"
#include "shared/TextHelpers.h"

namespace keldrin {

namespace {

const QString kStartSource = QStringLiteral("internet filter start");
const QString kPortSource = QStringLiteral("internet filter port");
const QString kHoursSource = QStringLiteral("internet hours");
const QString kLogSource = QStringLiteral("internet log");

// CheckRules(TextBefore("HTTP", bytes)) in plain mode, which is the rule search
// alone, run on the bytes (read as Latin-1 a byte is a character).
bool rulesMatchBeforeHttp(const RuleMatcher& rules, QByteArrayView bytes)
{
    const qsizetype http = bytes.indexOf("HTTP");
    return rules.matchesLatin1(http < 0 ? bytes : bytes.first(http));
}

}  // namespace

InternetFilter::InternetFilter(TKDN_SERV& serv, std::unique_ptr<ProxyListener> httpListener,
                               std::unique_ptr<ProxyListener> tunnelListener)
    : serv_(serv),
      userRegistry_(serv.environment().folder.file(QStringLiteral("Registry")), serv.GetProcessUserName()),
      ruleLists_(serv.environment().folder.file(QStringLiteral("Profile"))),
      traffic_(serv.logDatabase(), serv.environment().clock),
      internetLog_(serv.logDatabase(), serv.environment().clock, traffic_,
                   [this](const QString& text) { serv_.errors().report(kLogSource, text); }),
      httpListener_(std::move(httpListener)),
      tunnelListener_(std::move(tunnelListener))
{
    connect(&serv.timers().INetTimer, &QTimer::timeout, this, &InternetFilter::INetTimerTimer);
}

InternetFilter::~InternetFilter()
{
    httpListener_->setEvents(nullptr);
    httpListener_->close();
    tunnelListener_->close();
}

void InternetFilter::StartFilter()
{
    serv_.diagnostics().addStamped(QStringLiteral(" - "), QStringLiteral("prxoy started"));
    if (!serv_.errors().run(kStartSource, [this] { RebuildRuleLists(); }))
        return;
    if (httpListener_->isListening())
        return;
    StartListeners();
}

NextHop InternetFilter::readNextHop()
{
    NextHop hop;
    const SettingsKey settings(serv_.environment().registry);
    if (!settings.enforcerFlag(SettingsKey::UseProxy_Checked))
        return hop;
    hop.address = settings.text(SettingsKey::http_name_Text);
    hop.username = settings.text(SettingsKey::username_Text);
    hop.password = settings.text(SettingsKey::password_Text);
    const QString portText = settings.text(SettingsKey::http_pport_Text);
    const std::optional<int> port = parseDecimalDigits(portText);
    if (!hop.address.isEmpty() && (!port || *port < 1 || *port > 65535)) {
        // Without a usable port there is no upstream proxy to reach: requests go
        // straight to their servers rather than to a guessed port.
        serv_.diagnostics().add(QStringLiteral("upstream proxy port \"%1\" is not a port number: no upstream proxy").arg(portText));
        return NextHop{};
    }
    hop.port = port ? static_cast<quint16>(*port) : 0;
    return hop;
}

void InternetFilter::StartListeners()
{
    httpListener_->setKind(ProxyKind::PlainHttp);
    httpListener_->setPort(kHttpPort);
    httpListener_->setNextHop(readNextHop());
    httpListener_->setEvents(this);
    if (!httpListener_->open().isEmpty()) {
        serv_.errors().report(kPortSource, QStringLiteral("Port %1 is already in use!").arg(kHttpPort));
        return;
    }
    serv_.errors().succeeded(kPortSource);
    // A fresh start counts the month's traffic from the log again.
    traffic_.reset();

    tunnelListener_->setKind(ProxyKind::Tunnel);
    tunnelListener_->setPort(kTunnelPort);
    tunnelListener_->setNextHop(NextHop{});
    tunnelListener_->setEvents(nullptr);
    if (!tunnelListener_->open().isEmpty())
        httpListener_->close();
}

void InternetFilter::StopListeners()
{
    httpListener_->close();
    tunnelListener_->close();
    serv_.diagnostics().add(QStringLiteral("proxy stoped"));
    serv_.errors().run(kLogSource, [this] { internetLog_.commit(); });
}

void InternetFilter::INetTimerTimer()
{
    serv_.errors().run(kHoursSource, [this] {
        const PolicyStore& policy = serv_.policy();
        if (policy.policy(QStringLiteral("EnableInetTIme")).asBool()) {
            const qint64 now = serv_.environment().clock.now().timePart().totalMilliseconds();
            const qint64 begin = policy.policy(QStringLiteral("InetTimeBegin")).asDateTime().totalMilliseconds();
            const qint64 end = policy.policy(QStringLiteral("InetTimeEnd")).asDateTime().totalMilliseconds();
            if (InsideInternetHours(now, begin, end))
                StartFilter();
            else
                StopListeners();
        }
        if (policy.policy(QStringLiteral("EnableInet")).asBool())
            userRegistry_.writeString(RegistryRoot::CurrentUser, kInternetSettingsKey, kProxyServerName,
                                      kProxyServerValue);
    });
}

void InternetFilter::RebuildRuleLists()
{
    const PolicyStore& policy = serv_.policy();
    ruleLists_.RebuildRuleLists(policy.policy(QStringLiteral("EnableContentFilter")).asBool(),
                                policy.policy(QStringLiteral("InetContent")).asText());
}

QString InternetFilter::CheckRules(const QString& text, const QString& mode) const
{
    return keldrin::CheckRules(text, mode, serv_.policy().policy(QStringLiteral("AllowOnlySites")).asBool(),
                               serv_.AllowedSites(), ruleLists_.matcher());
}

void InternetFilter::GpHTTPProxyClientHeaderAvailable(ProxyClient& /*client*/, ClientHeader& header)
{
    const QString& host = header.host;
    bool blocked = false;
    const auto block = [&](int check) {
        header.returnContent = BlockedPage(host);
        blocked = true;
        serv_.diagnostics().add(QStringLiteral("blocked %1").arg(check));
    };
    serv_.errors().run(kLogSource, [&] {
        const PolicyStore& policy = serv_.policy();
        if (policy.policy(QStringLiteral("EnableTrafLimits")).asBool()) {
            const double used = traffic_.MonthlyTrafficMB();
            if (policy.policy(QStringLiteral("TrafLimit")).asFloat() <= used)
                block(1);
        }
        if (policy.policy(QStringLiteral("AllowOnlySites")).asBool() && HasAllowedSite(serv_.AllowedSites())
            && CheckRules(host, kSiteMode) != kSiteMode)
            block(2);
        if (rulesMatchBeforeHttp(ruleLists_.matcher(), header.header))
            block(3);
        internetLog_.LogInternetRow(host, TrafficFigure(header.header.size()),
                                    blocked ? InternetLog::kDenied : InternetLog::kAllowed);
    });
}

void InternetFilter::GpHTTPProxyClientDataAvailable(ProxyClient& /*client*/, const QByteArray& /*data*/)
{
    // The chunk goes out unchanged and request bodies are neither judged nor
    // counted: there is nothing to decide here.
}

void InternetFilter::GpHTTPProxyRemoteDataAvailable(ProxyClient& client, const QByteArray& data)
{
    serv_.errors().run(kLogSource, [&] {
        const bool matched = rulesMatchBeforeHttp(ruleLists_.matcher(), data);
        internetLog_.LogInternetRow(client.host(), TrafficFigure(data.size()),
                                    matched ? InternetLog::kDenied : InternetLog::kAllowed);
    });
}

void InternetFilter::clientHeaderAvailable(ProxyClient& client, ClientHeader& header)
{
    GpHTTPProxyClientHeaderAvailable(client, header);
}

void InternetFilter::clientDataAvailable(ProxyClient& client, const QByteArray& data)
{
    GpHTTPProxyClientDataAvailable(client, data);
}

void InternetFilter::remoteDataAvailable(ProxyClient& client, const QByteArray& data)
{
    GpHTTPProxyRemoteDataAvailable(client, data);
}

void InternetFilter::beforeReload()
{
    StopListeners();
}

void InternetFilter::policyLoaded()
{
    if (serv_.policy().policy(QStringLiteral("EnableInet")).asBool())
        StartFilter();
}

void InternetFilter::paused()
{
    StopListeners();
}

void InternetFilter::exiting()
{
    StopListeners();
}

}  // namespace keldrin
