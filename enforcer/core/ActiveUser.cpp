/*
 * Decides at each call whether this enforcer's account is the active user.
 */
#include "enforcer/core/ActiveUser.h"

#include "platform/os/Accounts.h"
#include "platform/os/Session.h"

namespace keldrin::enforcer {

ActiveUser::ActiveUser(const Accounts& accounts, const Session& session)
    : accounts_(accounts), session_(session), name_(accounts.processUserName())
{}

bool ActiveUser::isActive() const
{
    // An empty optional means the session cannot tell. Only then is the last logged-on name
    // compared with this account's name, case-sensitively.
    if (const std::optional<bool> inFront = session_.isInFront())
        return *inFront;
    return accounts_.lastLoggedOnUser() == name_;
}

}  // namespace keldrin::enforcer
