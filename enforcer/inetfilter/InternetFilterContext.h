#pragma once

#include "enforcer/core/CoreServices.h"

#include <QString>

class QTimer;

namespace keldrin {
class DesktopProxy;
class PeerSocketOwner;
class Registry;
}  // namespace keldrin

namespace keldrin::enforcer {

class LogConnection;

// What the internet filter uses: the core's services, its timer, the log
// database (for INETLOG), the registry (the settings key's upstream proxy, the
// account's proxy value), the folder of the rule files, the desktop's proxy
// setting and the owners of the proxy's client sockets. All references outlive
// the filter.
struct InternetFilterContext {
    CoreServices core;
    QTimer& internetTimer;
    LogConnection& log;
    Registry& registry;
    QString profileFolder;
    DesktopProxy& desktopProxy;
    PeerSocketOwner& peerSockets;
};

}  // namespace keldrin::enforcer
