#pragma once

#include "enforcer/core/Policy.h"

#include <QString>

namespace keldrin {
class Clock;
}

namespace keldrin::enforcer {

// Reads the active profile: the account's row of Users and the profile's row of
// main, once per load, into a Policy. Nothing stays open between loads: the
// profile is opened read-only, read and closed again, so the configuration
// program is never held off by the enforcer.
class PolicyStore {
public:
    // `clock` outlives this object (the database layer's DATE()).
    explicit PolicyStore(const Clock& clock);

    // Reads `profilePath` for `account`. On success the result becomes the
    // current policy. Throws DatabaseError (a file that is no profile, a locked
    // or damaged file); the current policy is then left as it was.
    void load(const QString& profilePath, const QString& account);

    // The policy in force (the default policy before the first load). The
    // reference stays valid for the life of the store; a load changes what it holds.
    const Policy& current() const { return current_; }
    // Whether a load has succeeded since the store was made.
    bool loaded() const { return loaded_; }

private:
    const Clock& clock_;
    Policy current_;
    bool loaded_ = false;
};

}  // namespace keldrin::enforcer
