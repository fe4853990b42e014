/*
 * Drives libnftables through one context that buffers both its output and its errors, so each
 * batch's message or listing can be read back after the call. install writes the whole table as
 * text: two uid sets, a NAT chain that redirects web connections to the listener's port, and a
 * filter chain that rejects UDP. It hands that text to run. setAccounts refills the sets, remove
 * deletes the table and listing reads the output buffer. The sets exist only after install has
 * succeeded, so setAccounts needs it first.
 */
#include "guard/webfilter/WebRedirectTable.h"

#include <nftables/libnftables.h>

namespace keldrin::guard {

namespace {

// Every command names the family together with the table; inet covers IPv4 and IPv6 in one table.
const QByteArray kTable = "inet " + WebRedirectTable::kTableName.toLatin1();
constexpr const char* kRestrictedSet = "restricted_accounts";
constexpr const char* kSitesOnlySet = "allowed_sites_only_accounts";

// Builds the inside of an nftables set literal, so {1001, 1002} becomes "1001, 1002". An empty
// list gives an empty string, which is why setAccounts skips the add for empty lists.
QByteArray elements(const QList<uid_t>& uids)
{
    QByteArray list;
    for (const uid_t uid : uids)
        list += (list.isEmpty() ? "" : ", ") + QByteArray::number(uid);
    return list;
}

}  // namespace

WebRedirectTable::WebRedirectTable(quint16 listenerPort, uid_t listenerUid)
    : context_(nft_ctx_new(NFT_CTX_DEFAULT)), listenerPort_(listenerPort), listenerUid_(listenerUid)
{
    // A failed nft_ctx_new leaves context_ null; the object is still built, and every later run
    // reports the missing context instead.
    if (context_) {
        // Buffering keeps the library from printing to stdout and stderr, and is what gives the
        // two nft_ctx_get_*_buffer calls text to return.
        nft_ctx_buffer_output(context_);
        nft_ctx_buffer_error(context_);
    }
}

WebRedirectTable::~WebRedirectTable()
{
    if (context_)
        nft_ctx_free(context_);
}

bool WebRedirectTable::run(const QByteArray& commands, QString* error)
{
    if (!context_) {
        *error = QStringLiteral("nftables: no library context");
        return false;
    }
    // The whole buffer runs as one batch, and a nonzero result means it failed. The error buffer's
    // text, trimmed of its trailing newline, goes into error.
    if (nft_run_cmd_from_buffer(context_, commands.constData()) != 0) {
        *error = QStringLiteral("nftables: %1").arg(QString::fromLocal8Bit(nft_ctx_get_error_buffer(context_)).trimmed());
        return false;
    }
    return true;
}

bool WebRedirectTable::install(QString* error)
{
    const QByteArray port = QByteArray::number(listenerPort_);
    // The listener's uid goes into the chain's first rule, so its own outgoing connections return
    // before any redirect instead of looping back into the listener.
    const QByteArray listener = QByteArray::number(listenerUid_);
    // "add" then "delete" clears a table of that name whether or not one exists.
    const QByteArray commands = "add table " + kTable + "\n"
        "delete table " + kTable + "\n"
        "table " + kTable + " {\n"
        "  set " + kRestrictedSet + " { typeof meta skuid; }\n"
        "  set " + kSitesOnlySet + " { typeof meta skuid; }\n"
        "  chain redirect_web {\n"
        "    type nat hook output priority -100; policy accept;\n"
        "    meta skuid " + listener + " return\n"
        "    fib daddr type local return\n"
        "    meta l4proto { tcp, udp } th dport 53 return\n"
        "    meta skuid @" + kSitesOnlySet + " meta l4proto tcp redirect to :" + port + "\n"
        "    meta skuid @" + kRestrictedSet + " tcp dport { 80, 443 } redirect to :" + port + "\n"
        "  }\n"
        "  chain refuse_udp {\n"
        "    type filter hook output priority 0; policy accept;\n"
        "    fib daddr type local accept\n"
        "    meta skuid @" + kRestrictedSet + " udp dport 443 reject\n"
        "    meta skuid @" + kSitesOnlySet + " meta l4proto udp udp dport != 53 reject\n"
        "  }\n"
        "}\n";
    return run(commands, error);
}

bool WebRedirectTable::setAccounts(const QList<uid_t>& restricted, const QList<uid_t>& allowedSitesOnly,
                                   QString* error)
{
    // The flushes and the adds travel in one batch, so the sets are replaced together. An account
    // missing from both lists is simply left out of both sets.
    QByteArray commands = "flush set " + kTable + " " + kRestrictedSet + "\n"
        "flush set " + kTable + " " + kSitesOnlySet + "\n";
    if (!restricted.isEmpty())
        commands += "add element " + kTable + " " + kRestrictedSet + " { " + elements(restricted) + " }\n";
    if (!allowedSitesOnly.isEmpty())
        commands += "add element " + kTable + " " + kSitesOnlySet + " { " + elements(allowedSitesOnly) + " }\n";
    return run(commands, error);
}

bool WebRedirectTable::remove(QString* error)
{
    // Same add-then-delete pair as install, so the batch succeeds whether or not the table exists.
    return run("add table " + kTable + "\ndelete table " + kTable + "\n", error);
}

QString WebRedirectTable::listing()
{
    QString ignored;
    // The message is dropped on purpose: a missing table, like a missing context, yields an empty
    // string.
    if (!run("list table " + kTable + "\n", &ignored))
        return {};
    return QString::fromLocal8Bit(nft_ctx_get_output_buffer(context_));
}

}  // namespace keldrin::guard
