/*
 * A ProxyListener that is also a QObject, so it can take a Qt parent. It holds what the setters
 * receive, starting as a plain-HTTP listener on port 0 with no events receiver.
 */
#pragma once

#include "enforcer/inetfilter/ProxyListener.h"

#include <QObject>

namespace keldrin {

// The proxy listener on Qt Network (implementation in progress).
class HttpProxyListener : public QObject, public ProxyListener {
    Q_OBJECT
public:
    explicit HttpProxyListener(QObject* parent = nullptr);
    ~HttpProxyListener() override;

    bool setKind(ProxyKind kind) override;
    bool setPort(quint16 port) override;
    void setNextHop(const NextHop& nextHop) override;
    void setEvents(ProxyListenerEvents* events) override;
    QString open() override;
    void close() override;
    bool isListening() const override;
    quint16 port() const override;

private:
    ProxyKind m_kind = ProxyKind::PlainHttp;
    quint16 m_port = 0;
    NextHop m_nextHop;
    // Not owned; InternetFilter's destructor sets it to null before closing.
    ProxyListenerEvents* m_events = nullptr;
};

}  // namespace keldrin
