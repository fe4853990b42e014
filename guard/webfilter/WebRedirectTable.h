#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

struct nft_ctx;

namespace keldrin::guard {

// The guard's own nftables table, "inet keldrin_guard", written through
// libnftables (the kernel's netlink interface; no program is run). For the
// accounts it is given, in both address families:
// - every new outbound TCP connection to port 80 or 443 (of an account limited
//   to allowed sites: to any port but 53) is redirected to the listener's port
//   on the loopback (127.0.0.1 or ::1);
// - outbound UDP to port 443 (QUIC; for an account limited to allowed sites:
//   all UDP but DNS) is refused with an ICMP error, so browsers fall back to TCP;
// - DNS and destinations of this machine (the loopback and its own addresses)
//   pass, and so does every connection of the listener's account, whose own
//   connections must reach the sites.
// Nothing else is touched; other accounts' traffic does not meet a rule. The
// rules stay in the kernel when the process ends: only remove() takes them out.
// Main thread only.
class WebRedirectTable {
public:
    static inline const QString kTableName = QStringLiteral("keldrin_guard");

    WebRedirectTable(quint16 listenerPort, uid_t listenerUid);
    ~WebRedirectTable();
    WebRedirectTable(const WebRedirectTable&) = delete;
    WebRedirectTable& operator=(const WebRedirectTable&) = delete;

    // Replaces any table of that name (one a crashed run left included) with
    // the rules and empty account sets, in one transaction: there is no moment
    // without a table. False with the library's message in `error` on failure.
    bool install(QString* error);
    // The accounts whose web traffic goes through the listener, and those of
    // them limited to allowed sites; replaces the sets in one transaction.
    bool setAccounts(const QList<uid_t>& restricted, const QList<uid_t>& allowedSitesOnly, QString* error);
    // Deletes the table (nothing when there is none).
    bool remove(QString* error);

    // Runs nftables commands in one transaction; false with the message in `error`.
    bool run(const QByteArray& commands, QString* error);
    // What `list table inet keldrin_guard` shows; empty when there is no table.
    QString listing();

private:
    nft_ctx* context_ = nullptr;
    quint16 listenerPort_;
    uid_t listenerUid_;
};

}  // namespace keldrin::guard
