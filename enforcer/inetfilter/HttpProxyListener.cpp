/*
 * Keeps the kind, port, next hop and events receiver that the setters pass in, and both setters
 * report success. open returns a non-empty text, which InternetFilter treats as a failure to open.
 * close does nothing, isListening is false, and port returns the stored value.
 */
#include "enforcer/inetfilter/HttpProxyListener.h"

namespace keldrin {

HttpProxyListener::HttpProxyListener(QObject* parent) : QObject(parent) {}
HttpProxyListener::~HttpProxyListener() = default;

bool HttpProxyListener::setKind(ProxyKind kind) { m_kind = kind; return true; }
bool HttpProxyListener::setPort(quint16 port) { m_port = port; return true; }
void HttpProxyListener::setNextHop(const NextHop& nextHop) { m_nextHop = nextHop; }
void HttpProxyListener::setEvents(ProxyListenerEvents* events) { m_events = events; }
QString HttpProxyListener::open() { return QStringLiteral("not implemented"); }
void HttpProxyListener::close() {}
bool HttpProxyListener::isListening() const { return false; }
quint16 HttpProxyListener::port() const { return m_port; }

}  // namespace keldrin
