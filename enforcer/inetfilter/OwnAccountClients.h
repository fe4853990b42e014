#pragma once

#include <QtGlobal>

#include <sys/types.h>

namespace keldrin {
class PeerSocketOwner;
}

namespace keldrin::enforcer {

class DiagnosticLog;

// The proxy's admission rule: a connection is served only when the kernel names
// the account the enforcer runs for as the owner of its other end, so one
// account's enforcer never filters, counts or logs another account's browser.
//
// A connection of another account is refused, and so is one whose owner cannot
// be told (the lookup found no socket, or the descriptor is no longer
// connected): refusing fails closed, and a client that is really ours only has
// to connect again. Each refusal writes a diagnostic line once per user id (and
// once for "cannot tell"), not once per connection. Main thread only.
class OwnAccountClients {
public:
    // `owners` and `diagnostics` outlive this object.
    OwnAccountClients(PeerSocketOwner& owners, uid_t ownUid, DiagnosticLog& diagnostics);

    // Whether the connected socket `descriptor` (the proxy's end) is to be served.
    bool admit(qintptr descriptor);

private:
    PeerSocketOwner& owners_;
    uid_t ownUid_;
    DiagnosticLog& diagnostics_;
};

}  // namespace keldrin::enforcer
