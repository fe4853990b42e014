#pragma once

#include "enforcer/core/CoreServices.h"

#include <QString>

class QTimer;

namespace keldrin {
class Registry;
}

namespace keldrin::enforcer {

class LogConnection;

// What the internet filter uses: the core's services, its timer, the log
// database (for INETLOG), the registry (the settings key's upstream proxy, the
// account's proxy value) and the folder of the rule files. All references
// outlive the filter.
struct InternetFilterContext {
    CoreServices core;
    QTimer& internetTimer;
    LogConnection& log;
    Registry& registry;
    QString profileFolder;
};

}  // namespace keldrin::enforcer
