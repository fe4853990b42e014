/*
 * Admits or refuses each accepted proxy socket by the user id that owns its peer. admit reads the
 * socket's TCP ends, asks PeerSocketOwner for the peer's owner and serves only ownUid_. Refusals
 * write one diagnostic line per key.
 */
#include "enforcer/inetfilter/OwnAccountClients.h"

#include "enforcer/core/DiagnosticLog.h"
#include "platform/os/PeerSocketOwner.h"

#include <optional>

namespace keldrin::enforcer {

OwnAccountClients::OwnAccountClients(PeerSocketOwner& owners, uid_t ownUid, DiagnosticLog& diagnostics)
    : owners_(owners), ownUid_(ownUid), diagnostics_(diagnostics)
{}

bool OwnAccountClients::admit(qintptr descriptor)
{
    const std::optional<TcpConnectionEnds> ends = TcpConnectionEnds::ofSocket(static_cast<int>(descriptor));
    // When the ends cannot be read, no owner lookup is made.
    const std::optional<uid_t> owner = ends ? owners_.ownerOfPeer(*ends) : std::nullopt;
    // An empty optional never equals ownUid_, so an unknown owner falls through to refusal.
    if (owner == ownUid_)
        return true;
    if (owner) {
        // The key holds the user id, so repeated connections of one foreign user give a single
        // line.
        diagnostics_.addOnce(QStringLiteral("proxy client of user id %1").arg(*owner),
                             QStringLiteral("proxy: connection of user id %1 refused (this proxy serves user id %2)")
                                 .arg(*owner)
                                 .arg(ownUid_));
    } else {
        diagnostics_.addOnce(QStringLiteral("proxy client of unknown user"),
                             QStringLiteral("proxy: connection refused: its owner cannot be told"));
    }
    return false;
}

}  // namespace keldrin::enforcer
