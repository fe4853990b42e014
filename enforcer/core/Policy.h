#pragma once

#include "shared/UserPolicy.h"

#include <QStringList>

namespace keldrin::enforcer {

// The policy in force: what the last successful load read from the active
// profile, with the lists the checks use already split. Without a row for the
// account every value is its default (flags false, times zero, texts empty), so
// every check finds its switch off.
struct Policy {
    bool hasRow = false;  // the account has a row in the profile
    UserPolicy user;  // the account's row of Users
    ProfileSettings settings;  // the profile's row of main
    QStringList allowedSites;  // the items of EnabledSites (empty without a row)
    QStringList schedule;  // the items of SheldueTime, "key=value" (empty without a row)
};

}  // namespace keldrin::enforcer
