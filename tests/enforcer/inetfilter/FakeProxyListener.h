#pragma once

#include "enforcer/proxy/ProxyListener.h"

#include <QStringList>

namespace keldrin::test {

using enforcer::ClientHeader;
using enforcer::NextHop;
using enforcer::ProxyClient;
using enforcer::ProxyKind;
using enforcer::ProxyListener;
using enforcer::ProxyListenerEvents;

// A listener that only records what it is told; the test raises its events.
class FakeProxyListener final : public ProxyListener {
public:
    struct Client final : ProxyClient {
        QString requestHost;
        bool dropped = false;
        QString host() const override { return requestHost; }
        void drop() override { dropped = true; }
    };

    bool setKind(ProxyKind k) override
    {
        if (listening)
            return false;
        kind = k;
        return true;
    }
    bool setPort(quint16 p) override
    {
        if (listening)
            return false;
        port_ = p;
        return true;
    }
    void setNextHop(const NextHop& hop) override { nextHop = hop; }
    void setEvents(ProxyListenerEvents* e) override { events = e; }
    void setAdmission(enforcer::ClientAdmission a) override { admission = std::move(a); }
    QString open() override
    {
        ++opens;
        if (!openError.isEmpty())
            return openError;
        listening = true;
        return {};
    }
    void close() override
    {
        ++closes;
        listening = false;
    }
    bool isListening() const override { return listening; }
    quint16 port() const override { return port_; }

    // Raises the header event for a request as a browser would send it.
    ClientHeader request(const QString& host, const QByteArray& headerText)
    {
        Client client;
        client.requestHost = host;
        ClientHeader header;
        header.host = host;
        header.header = headerText;
        if (events)
            events->clientHeaderAvailable(client, header);
        return header;
    }
    void response(const QString& host, const QByteArray& chunk)
    {
        Client client;
        client.requestHost = host;
        if (events)
            events->remoteDataAvailable(client, chunk);
    }

    ProxyKind kind = ProxyKind::PlainHttp;
    quint16 port_ = 0;
    NextHop nextHop;
    ProxyListenerEvents* events = nullptr;
    enforcer::ClientAdmission admission;
    QString openError;  // non-empty: open() fails with it
    bool listening = false;
    int opens = 0;
    int closes = 0;
};

}  // namespace keldrin::test
