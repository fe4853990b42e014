#pragma once

#include "enforcer/core/EnforcerSubsystem.h"
#include "enforcer/inetfilter/InternetFilterContext.h"
#include "enforcer/inetfilter/InternetLog.h"
#include "enforcer/inetfilter/InternetLogTable.h"
#include "enforcer/inetfilter/OwnAccountClients.h"
#include "shared/webfilter/RequestFilter.h"
#include "shared/webfilter/RuleLists.h"
#include "enforcer/inetfilter/TrafficAccount.h"
#include "enforcer/proxy/ProxyListener.h"
#include "platform/os/DesktopProxy.h"

#include <QObject>
#include <QString>

#include <memory>

namespace keldrin::enforcer {

// The internet filter: the local web proxy's two listeners (plain HTTP on 8080,
// CONNECT tunnels on 8082), the internet hours, the system proxy value and the
// desktop's proxy setting, the request filter (traffic limit, allowed sites,
// content rules; a CONNECT judged by its host), the content rule lists and the
// internet log. Both listeners serve only the programs of the account the
// enforcer runs as (OwnAccountClients). It follows the policy's life as a subsystem: every
// load compiles the filter's configuration, a load with EnableInet starts it;
// reload, pause and exit stop the listeners (and commit the pending log rows).
// Everything runs on the main thread.
//
// Errors end the event that met them and go to the error reporter, once per
// repeating error: "Port 8080 is already in use!" when the HTTP listener cannot
// open, the text of a failing rule file, database statement or registry write
// otherwise. A desktop proxy setting that cannot be written is a diagnostic
// line, once while the same failure repeats.
//
// A load that finds EnableInet off (switched off, or no row for the account)
// puts the desktop's proxy setting back as it was before the filter set it;
// the exit leaves it set, so a killed or ended enforcer leaves the browsers
// without a way out rather than unfiltered.
class InternetFilter : public QObject, public EnforcerSubsystem, public ProxyListenerEvents {
public:
    static constexpr quint16 kHttpPort = 8080;
    static constexpr quint16 kTunnelPort = 8082;
    static inline const QString kInternetSettingsKey =
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    static inline const QString kProxyServerName = QStringLiteral("ProxyServer");
    static inline const QString kProxyServerValue = QStringLiteral("127.0.0.1:8080");
    // What the desktop's proxy setting is kept at: HTTP to 8080, HTTPS to 8082.
    static DesktopProxyTarget desktopProxyTarget();

    // The listeners are owned; they are configured and opened here, never re-created.
    InternetFilter(const InternetFilterContext& context, std::unique_ptr<ProxyListener> httpListener,
                   std::unique_ptr<ProxyListener> tunnelListener);
    ~InternetFilter() override;

    // Adds "prxoy started", rebuilds the rule lists and, unless the HTTP listener
    // already listens, runs StartListeners. A rule file that cannot be read ends it
    // before the listeners are touched.
    void StartFilter();
    // Opens the HTTP listener on 8080 with the upstream proxy of the settings key,
    // then the tunnel listener on 8082. The HTTP listener failing: the port message,
    // nothing else opened. The tunnel listener failing: the HTTP listener is closed
    // again, silently.
    void StartListeners();
    // Closes both listeners (dropping their connections), adds "proxy stoped" and
    // commits the pending log rows.
    void StopListeners();
    // Every second: inside the internet hours StartFilter; outside them (only
    // when EnableInetTIme) the connections are dropped once, as the hours end
    // (StopListeners), and the listeners (re)opened to refuse every request
    // with the block page saying so; then, when EnableInet, "ProxyServer" =
    // "127.0.0.1:8080" in the account's Internet Settings key, and the desktop's
    // proxy setting made desktopProxyTarget() (DesktopProxy::apply writes only
    // the places that differ; each place rewritten is a diagnostic line).
    void checkInternetHours();

    // RebuildRuleLists from the policy's EnableContentFilter and InetContent.
    // Throws RuleFileError.
    void RebuildRuleLists();

    // ProxyListenerEvents of the HTTP listener.
    // Once per request: the decision (judgeRequest), then a "blocked n" line per
    // blocking check ("blocked outside internet hours" for the hours), one log
    // row ("DENIED" or "ALLOWED"); a block fills returnContent with the block
    // page for the host and its reasons (BlockReasons). With the traffic limit on,
    // a month's traffic that cannot be read blocks ("blocked 1"), reported once.
    // The tunnel listener's CONNECT is judged the same way, with the host name
    // standing for the request line; a block answers BlockedTunnel(). Each chunk
    // its destination sends is one "ALLOWED" row with the chunk's figure (the
    // bytes are encrypted: no rule search); a chunk that brings the month's
    // traffic to the limit ends the tunnel ("blocked 1") instead of reaching
    // the browser.
    void clientHeaderAvailable(ProxyClient& client, ClientHeader& header) override;
    // Data the browser sends after the header: passed on unchanged and not logged.
    void clientDataAvailable(ProxyClient& client, const QByteArray& data) override;
    // Each chunk a server sends: one log row with the request's host, the chunk's
    // figure and "DENIED" when the chunk up to its first "HTTP" holds a rule word.
    void remoteDataAvailable(ProxyClient& client, const QByteArray& data) override;

    // EnforcerSubsystem.
    void beforeReload() override;
    void timersStarted() override;
    void policyLoaded() override;
    void paused() override;
    void exiting() override;

    ProxyListener& httpListener() { return *httpListener_; }
    TrafficAccount& trafficAccount() { return traffic_; }
    InternetLog& internetLog() { return internetLog_; }
    const FilterConfig& config() const { return config_; }

private:
    // The tunnel listener's handlers.
    class TunnelEvents final : public ProxyListenerEvents {
    public:
        explicit TunnelEvents(InternetFilter& filter) : filter_(filter) {}
        void clientHeaderAvailable(ProxyClient& client, ClientHeader& header) override;
        void clientDataAvailable(ProxyClient& /*client*/, const QByteArray& /*data*/) override {}
        void remoteDataAvailable(ProxyClient& client, const QByteArray& data) override;

    private:
        InternetFilter& filter_;
    };

    NextHop readNextHop();
    // EnableInetTIme is on and now lies outside the internet hours.
    bool outsideInternetHours() const;
    void refuseOutsideTheHours();
    InternetLog::Reports internetLogReports();
    void filterRequest(ClientHeader& header, bool tunnel);
    void applyDesktopProxy();
    void putDesktopProxyBack();

    InternetFilterContext context_;
    RuleLists ruleLists_;
    InternetLogTable table_;
    TrafficAccount traffic_;
    InternetLog internetLog_;
    FilterConfig config_;
    OwnAccountClients ownClients_;
    TunnelEvents tunnelEvents_{*this};
    std::unique_ptr<ProxyListener> httpListener_;
    std::unique_ptr<ProxyListener> tunnelListener_;
    bool outsideHours_ = false;  // the last hours tick found now outside the hours
};

}  // namespace keldrin::enforcer
