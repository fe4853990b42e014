#pragma once

#include "enforcer/proxy/HttpProxyListener.h"

namespace keldrin::test {

// The proxy listener on another port than the one its owner sets (0: a free
// port the system chooses), so a whole filter can run beside another enforcer
// that holds the fixed ports.
class MovedPortListener final : public enforcer::ProxyListener {
public:
    MovedPortListener(enforcer::ListeningPorts& ports, quint16 port) : listener_(ports), port_(port) {}
    bool setKind(enforcer::ProxyKind kind) override { return listener_.setKind(kind); }
    bool setPort(quint16 /*port*/) override { return listener_.setPort(port_); }
    void setNextHop(const enforcer::NextHop& nextHop) override { listener_.setNextHop(nextHop); }
    void setEvents(enforcer::ProxyListenerEvents* events) override { listener_.setEvents(events); }
    void setAdmission(enforcer::ClientAdmission admission) override { listener_.setAdmission(std::move(admission)); }
    QString open() override { return listener_.open(); }
    void close() override { listener_.close(); }
    bool isListening() const override { return listener_.isListening(); }
    quint16 port() const override { return listener_.port(); }

private:
    enforcer::HttpProxyListener listener_;
    quint16 port_;
};

}  // namespace keldrin::test
