#include "enforcer/core/ActiveUser.h"

#include "platform/os/Accounts.h"

namespace keldrin::enforcer {

ActiveUser::ActiveUser(const Accounts& accounts) : accounts_(accounts), name_(accounts.processUserName()) {}

bool ActiveUser::isActive() const
{
    return accounts_.lastLoggedOnUser() == name_;
}

}  // namespace keldrin::enforcer
