#pragma once

#include "enforcer/core/EnforcerSubsystem.h"
#include "enforcer/inetfilter/InternetLog.h"
#include "enforcer/inetfilter/RuleLists.h"
#include "enforcer/inetfilter/TrafficAccount.h"
#include "enforcer/proxy/ProxyListener.h"
#include "platform/registry/Registry.h"

#include <QObject>
#include <QString>

#include <memory>

namespace keldrin {

// The proxy transport's interface, which the filter drives and whose events it handles.
using enforcer::ClientHeader;
using enforcer::NextHop;
using enforcer::ProxyClient;
using enforcer::ProxyKind;
using enforcer::ProxyListener;
using enforcer::ProxyListenerEvents;

class TKDN_SERV;

// The internet filter: the local web proxy's two listeners (plain HTTP on 8080,
// CONNECT tunnels on 8082), the internet hours, the system proxy value, the
// request filter (traffic limit, allowed sites, content rules), the content rule
// lists and the internet log. It follows the main window's life as a subsystem:
// a policy load with EnableInet starts it; reload, pause and exit stop the
// listeners (and commit the pending log rows). Everything runs on the main thread.
//
// Errors end the event that met them and go to serv.errors(), once per repeating
// error: "Port 8080 is already in use!" when the HTTP listener cannot open, the
// text of a failing rule file, database statement or registry write otherwise.
class InternetFilter : public QObject, public EnforcerSubsystem, public ProxyListenerEvents {
public:
    static constexpr quint16 kHttpPort = 8080;
    static constexpr quint16 kTunnelPort = 8082;
    static inline const QString kInternetSettingsKey =
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    static inline const QString kProxyServerName = QStringLiteral("ProxyServer");
    static inline const QString kProxyServerValue = QStringLiteral("127.0.0.1:8080");

    // The listeners are owned; they are configured and opened here, never re-created.
    InternetFilter(TKDN_SERV& serv, std::unique_ptr<ProxyListener> httpListener,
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
    // Every second: inside the internet hours StartFilter, outside StopListeners
    // (only when EnableInetTIme); then, when EnableInet, "ProxyServer" =
    // "127.0.0.1:8080" in the user's Internet Settings key.
    void INetTimerTimer();

    // RebuildRuleLists from the policy's EnableContentFilter and InetContent.
    // Throws RuleFileError.
    void RebuildRuleLists();
    // CheckRules with the policy's AllowOnlySites, the main window's AllowedSites
    // and the current rule lists: "Y" or the empty text.
    QString CheckRules(const QString& text, const QString& mode) const;

    // The request filter, once per request: traffic limit ("blocked 1"), allowed
    // sites ("blocked 2"), content rules on the request line ("blocked 3"), then
    // one log row, "DENIED" or "ALLOWED". A block fills returnContent with the
    // block page for the host.
    void GpHTTPProxyClientHeaderAvailable(ProxyClient& client, ClientHeader& header);
    // Data the browser sends after the header: passed on unchanged and not logged.
    void GpHTTPProxyClientDataAvailable(ProxyClient& client, const QByteArray& data);
    // Each chunk a server sends: one log row with the request's host, the chunk's
    // figure and "DENIED" when the chunk up to its first "HTTP" holds a rule word.
    void GpHTTPProxyRemoteDataAvailable(ProxyClient& client, const QByteArray& data);

    // ProxyListenerEvents: the handlers above.
    void clientHeaderAvailable(ProxyClient& client, ClientHeader& header) override;
    void clientDataAvailable(ProxyClient& client, const QByteArray& data) override;
    void remoteDataAvailable(ProxyClient& client, const QByteArray& data) override;

    // EnforcerSubsystem.
    void beforeReload() override;
    void policyLoaded() override;
    void paused() override;
    void exiting() override;

    ProxyListener& GpHTTPProxy() { return *httpListener_; }
    TrafficAccount& trafficAccount() { return traffic_; }
    InternetLog& internetLog() { return internetLog_; }

private:
    NextHop readNextHop();

    TKDN_SERV& serv_;
    Registry userRegistry_;  // the user's hive, for the system proxy value
    RuleLists ruleLists_;
    TrafficAccount traffic_;
    InternetLog internetLog_;
    std::unique_ptr<ProxyListener> httpListener_;
    std::unique_ptr<ProxyListener> tunnelListener_;
};

}  // namespace keldrin
