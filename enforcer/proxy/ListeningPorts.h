#pragma once

#include <QSet>

namespace keldrin::enforcer {

// The ports the listeners of one proxy are bound to. A listener adds its port
// when it opens and removes it when it closes; a connection refuses a request
// addressed to any of them on the loopback (a request loop). Made by whoever
// makes the listeners, shared by them, and outliving them. Main thread only.
class ListeningPorts {
public:
    ListeningPorts() = default;
    ListeningPorts(const ListeningPorts&) = delete;
    ListeningPorts& operator=(const ListeningPorts&) = delete;

    void add(quint16 port) { ports_.insert(port); }
    void remove(quint16 port) { ports_.remove(port); }
    bool contains(quint16 port) const { return ports_.contains(port); }

private:
    QSet<quint16> ports_;
};

}  // namespace keldrin::enforcer
