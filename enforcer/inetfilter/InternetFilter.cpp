#include "enforcer/inetfilter/InternetFilter.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/ErrorReporter.h"
#include "enforcer/core/Policy.h"
#include "shared/webfilter/BlockedPage.h"
#include "shared/webfilter/InternetHours.h"
#include "platform/Clock.h"
#include "platform/os/DesktopProxy.h"
#include "platform/registry/Registry.h"
#include "shared/SettingsKey.h"
#include "shared/TextHelpers.h"

#include <QTimer>

#include <optional>

#include <unistd.h>

namespace keldrin::enforcer {

namespace {

const QString kStartSource = QStringLiteral("internet filter start");
const QString kPortSource = QStringLiteral("internet filter port");
const QString kHoursSource = QStringLiteral("internet hours");
const QString kLogSource = QStringLiteral("internet log");
const QString kLogDropSource = QStringLiteral("internet log rows dropped");
const QString kTrafficSource = QStringLiteral("internet traffic");
const QString kDesktopProxyKey = QStringLiteral("desktop proxy setting");

}  // namespace

InternetFilter::InternetFilter(const InternetFilterContext& context, std::unique_ptr<ProxyListener> httpListener,
                               std::unique_ptr<ProxyListener> tunnelListener)
    : context_(context),
      ruleLists_(context_.profileFolder),
      table_(context_.log),
      traffic_(table_, context_.core.clock),
      internetLog_(table_, traffic_, internetLogReports()),
      ownClients_(context_.peerSockets, ::getuid(), context_.core.diagnostics),
      httpListener_(std::move(httpListener)),
      tunnelListener_(std::move(tunnelListener))
{
    config_.rules = &ruleLists_.matcher();
    traffic_.setUnwrittenTraffic(
        [this](DateTime begin, DateTime end) { return internetLog_.unwrittenTraffic(begin, end); });
    const auto ownAccountOnly = [this](qintptr descriptor) { return ownClients_.admit(descriptor); };
    httpListener_->setAdmission(ownAccountOnly);
    tunnelListener_->setAdmission(ownAccountOnly);
    connect(&context_.internetTimer, &QTimer::timeout, this, &InternetFilter::checkInternetHours);
}

InternetFilter::~InternetFilter()
{
    httpListener_->setEvents(nullptr);
    tunnelListener_->setEvents(nullptr);
    httpListener_->close();
    tunnelListener_->close();
}

void InternetFilter::StartFilter()
{
    // The ports belong to the instance of the active user; the others' would
    // only hold them until their next companion tick stops them again.
    if (!context_.core.user.isActive())
        return;
    context_.core.diagnostics.addStamped(QStringLiteral(" - "), QStringLiteral("prxoy started"));
    if (!context_.core.errors.run(kStartSource, [this] { RebuildRuleLists(); }))
        return;
    if (httpListener_->isListening())
        return;
    StartListeners();
}

NextHop InternetFilter::readNextHop()
{
    NextHop hop;
    const SettingsKey settings(context_.registry);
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
        context_.core.diagnostics.add(
            QStringLiteral("upstream proxy port \"%1\" is not a port number: no upstream proxy").arg(portText));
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
        context_.core.errors.report(kPortSource, QStringLiteral("Port %1 is already in use!").arg(kHttpPort));
        return;
    }
    context_.core.errors.succeeded(kPortSource);
    // A fresh start counts the month's traffic from the log again.
    traffic_.reset();

    tunnelListener_->setKind(ProxyKind::Tunnel);
    tunnelListener_->setPort(kTunnelPort);
    tunnelListener_->setNextHop(NextHop{});
    tunnelListener_->setEvents(&tunnelEvents_);
    if (!tunnelListener_->open().isEmpty())
        httpListener_->close();
}

void InternetFilter::StopListeners()
{
    // Called every second in a log-on that is not the active user's: the line
    // says that the proxy stopped, not that it is still stopped.
    const bool wasListening = httpListener_->isListening() || tunnelListener_->isListening();
    httpListener_->close();
    tunnelListener_->close();
    if (wasListening)
        context_.core.diagnostics.add(QStringLiteral("proxy stoped"));
    context_.core.errors.run(kLogSource, [this] { internetLog_.commit(); });
}

bool InternetFilter::outsideInternetHours() const
{
    const UserPolicy& policy = context_.core.policy.user;
    if (!policy.enableInetTime)
        return false;
    const qint64 now = context_.core.clock.now().timePart().totalMilliseconds();
    return !InsideInternetHours(now, policy.inetTimeBegin.totalMilliseconds(), policy.inetTimeEnd.totalMilliseconds());
}

void InternetFilter::refuseOutsideTheHours()
{
    // The connections of the hours end with them (an open tunnel too); the
    // listeners then answer every request with the block page that says why.
    if (!outsideHours_) {
        StopListeners();
        outsideHours_ = true;
    }
    if (!httpListener_->isListening() && context_.core.user.isActive())
        StartListeners();
}

void InternetFilter::checkInternetHours()
{
    context_.core.errors.run(kHoursSource, [this] {
        const UserPolicy& policy = context_.core.policy.user;
        if (outsideInternetHours()) {
            refuseOutsideTheHours();
        } else {
            outsideHours_ = false;  // inside the hours, or hours not in force
            if (policy.enableInetTime) {
                StartFilter();
            } else if (policy.enableInet && !httpListener_->isListening() && context_.core.user.isActive()) {
                // The active user's instance takes the ports as soon as they are
                // free (another account's instance gives them up within a second).
                StartFilter();
            }
        }
        if (policy.enableInet)
            context_.registry.writeString(RegistryRoot::CurrentUser, kInternetSettingsKey, kProxyServerName,
                                          kProxyServerValue);
    });
    // Outside the run above: a failing hive write must not hold back the
    // setting the browsers actually read.
    if (context_.core.policy.user.enableInet)
        applyDesktopProxy();
}

DesktopProxyTarget InternetFilter::desktopProxyTarget()
{
    DesktopProxyTarget target;
    target.host = QStringLiteral("127.0.0.1");
    target.httpPort = kHttpPort;
    target.httpsPort = kTunnelPort;
    return target;
}

void InternetFilter::applyDesktopProxy()
{
    static const DesktopProxyTarget target = desktopProxyTarget();
    const DesktopProxyResult result = context_.desktopProxy.apply(target);
    DiagnosticLog& diagnostics = context_.core.diagnostics;
    if (!result.changed.isEmpty())
        diagnostics.add(
            QStringLiteral("desktop proxy setting written: %1").arg(result.changed.join(QStringLiteral(", "))));
    if (result.ok())
        diagnostics.forget(kDesktopProxyKey);
    else
        diagnostics.addOnce(
            kDesktopProxyKey,
            QStringLiteral("desktop proxy setting failed: %1").arg(result.errors.join(QStringLiteral("; "))));
}

void InternetFilter::putDesktopProxyBack()
{
    const DesktopProxyResult result = context_.desktopProxy.restore();
    DiagnosticLog& diagnostics = context_.core.diagnostics;
    if (!result.changed.isEmpty())
        diagnostics.add(
            QStringLiteral("desktop proxy setting put back: %1").arg(result.changed.join(QStringLiteral(", "))));
    if (!result.ok())
        diagnostics.addOnce(kDesktopProxyKey,
                            QStringLiteral("desktop proxy setting cannot be put back: %1")
                                .arg(result.errors.join(QStringLiteral("; "))));
}

void InternetFilter::RebuildRuleLists()
{
    const UserPolicy& policy = context_.core.policy.user;
    ruleLists_.RebuildRuleLists(policy.enableContentFilter, policy.inetContent);
}

InternetLog::Reports InternetFilter::internetLogReports()
{
    ErrorReporter& errors = context_.core.errors;
    return InternetLog::Reports{
        [&errors](const QString& text) { errors.report(kLogSource, text); },
        [&errors] { errors.succeeded(kLogSource); },
        [&errors](qint64 count) {
            errors.report(kLogDropSource,
                          count == 0 ? QStringLiteral("The internet log cannot be written and %1 rows wait in memory: "
                                                      "further rows are dropped.")
                                           .arg(InternetLog::kMaxUnwrittenRows)
                                     : QStringLiteral("%1 internet log rows were dropped while the log could not "
                                                      "be written.")
                                           .arg(count));
            if (count > 0)
                errors.succeeded(kLogDropSource);
        }};
}

void InternetFilter::clientHeaderAvailable(ProxyClient& /*client*/, ClientHeader& header)
{
    filterRequest(header, false);
}

void InternetFilter::TunnelEvents::clientHeaderAvailable(ProxyClient& /*client*/, ClientHeader& header)
{
    filter_.filterRequest(header, true);
}

void InternetFilter::TunnelEvents::remoteDataAvailable(ProxyClient& client, const QByteArray& data)
{
    filter_.internetLog_.LogInternetRow(client.host(), TrafficFigure(data.size()), InternetLog::kAllowed);
    // A tunnel carries many requests a browser keeps sending through it: it ends
    // once the month's traffic reaches the limit, as a new request would be
    // refused then (and when the sum cannot be read).
    if (!filter_.config_.trafficLimitOn)
        return;
    std::optional<double> month;
    filter_.context_.core.errors.run(kTrafficSource, [&] { month = filter_.traffic_.MonthlyTrafficMB(); });
    if (!month || filter_.config_.trafficLimitMB <= *month) {
        filter_.context_.core.diagnostics.add(QStringLiteral("blocked 1"));
        client.drop();
    }
}

void InternetFilter::filterRequest(ClientHeader& header, bool tunnel)
{
    // "CONNECT host:port" says no more than its host: the rules search the host
    // name alone, so the method word cannot become a rule target.
    const QByteArray hostText = tunnel ? header.host.toLatin1() : QByteArray();
    RequestFacts request{header.host, tunnel ? QByteArrayView(hostText) : QByteArrayView(header.header), std::nullopt,
                         outsideInternetHours()};
    // A month's traffic that cannot be read leaves the figure out, which blocks:
    // the filter fails closed when it cannot decide.
    if (config_.trafficLimitOn)
        context_.core.errors.run(kTrafficSource, [&] { request.monthlyTrafficMB = traffic_.MonthlyTrafficMB(); });
    const FilterVerdict verdict = judgeRequest(request, config_);
    if (verdict.outsideInternetHours)
        context_.core.diagnostics.add(QStringLiteral("blocked outside internet hours"));
    const bool checks[] = {verdict.overTrafficLimit, verdict.outsideAllowedSites,
                           verdict.ruleInRequestLine.has_value()};
    for (int check = 1; check <= 3; ++check) {
        if (checks[check - 1])
            context_.core.diagnostics.add(QStringLiteral("blocked %1").arg(check));
    }
    if (verdict.blocked())
        header.returnContent = tunnel ? BlockedTunnel() : BlockedPage(header.host, BlockReasons(verdict));
    internetLog_.LogInternetRow(header.host, TrafficFigure(header.header.size()),
                                verdict.blocked() ? InternetLog::kDenied : InternetLog::kAllowed);
}

void InternetFilter::clientDataAvailable(ProxyClient& /*client*/, const QByteArray& /*data*/)
{
    // The chunk goes out unchanged and request bodies are neither judged nor
    // counted: there is nothing to decide here.
}

void InternetFilter::remoteDataAvailable(ProxyClient& client, const QByteArray& data)
{
    const bool matched = rulesMatchBeforeHttp(ruleLists_.matcher(), data);
    internetLog_.LogInternetRow(client.host(), TrafficFigure(data.size()),
                                matched ? InternetLog::kDenied : InternetLog::kAllowed);
}

void InternetFilter::beforeReload()
{
    StopListeners();
}

void InternetFilter::timersStarted()
{
    // Every load: what each request is judged against, from the policy now in force.
    const Policy& policy = context_.core.policy;
    config_.trafficLimitOn = policy.user.enableTrafLimits;
    config_.trafficLimitMB = policy.user.trafLimit;
    config_.allowOnlySites = policy.user.allowOnlySites;
    config_.allowedSites = AllowedSites(policy.allowedSites);
    // The filter switched off, or no policy for the account any more: the
    // browsers get the setting they had before the filter's.
    if (!policy.user.enableInet)
        putDesktopProxyBack();
}

void InternetFilter::policyLoaded()
{
    if (context_.core.policy.user.enableInet)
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

}  // namespace keldrin::enforcer
