/*
 * Lets GoogleTest print a CloseOutcome by its enumerator name in failure messages, found through
 * argument-dependent lookup.
 */
#pragma once

#include "platform/os/Processes.h"

#include <ostream>

namespace keldrin {

// How GoogleTest shows a CloseOutcome in a failure: its name.
inline void PrintTo(CloseOutcome outcome, std::ostream* os)
{
    switch (outcome) {
    case CloseOutcome::NoProcess:
        *os << "NoProcess";
        return;
    case CloseOutcome::OwnProcess:
        *os << "OwnProcess";
        return;
    case CloseOutcome::OtherAccount:
        *os << "OtherAccount";
        return;
    case CloseOutcome::Desktop:
        *os << "Desktop";
        return;
    case CloseOutcome::Ended:
        *os << "Ended";
        return;
    case CloseOutcome::Killed:
        *os << "Killed";
        return;
    case CloseOutcome::KillFailed:
        *os << "KillFailed";
        return;
    }
    *os << static_cast<int>(outcome);
}

}  // namespace keldrin
