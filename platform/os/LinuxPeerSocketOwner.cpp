#include "platform/os/LinuxPeerSocketOwner.h"

#include <QByteArrayView>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace keldrin {

namespace {

// A socket closed by its program and waiting out its last packets (time-wait)
// carries neither a user id nor an inode: the kernel shows 0 for both.
bool heldByNoProcess(quint32 uid, quint64 inode)
{
    return uid == 0 && inode == 0;
}

// --- /proc/net/tcp ----------------------------------------------------------

// An end as /proc/net/tcp{,6} prints it: each 32-bit word of the address as it
// lies in memory, then the port, in upper-case hexadecimal.
QByteArray procText(const TcpEndpoint& end, bool asIpv6)
{
    quint32 words[4] = {};
    char text[48];
    if (end.family == TcpEndpoint::Family::IPv4 && !asIpv6) {
        std::memcpy(words, end.address.data(), 4);
        std::snprintf(text, sizeof text, "%08X:%04X", words[0], end.port);
        return QByteArray(text);
    }
    std::array<quint8, 16> bytes = end.address;
    if (end.family == TcpEndpoint::Family::IPv4)  // the IPv4-mapped form an IPv6 socket shows
        bytes = {
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, end.address[0], end.address[1], end.address[2], end.address[3]};
    std::memcpy(words, bytes.data(), sizeof words);
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", words[0], words[1], words[2], words[3], end.port);
    return QByteArray(text);
}

// Up to `count` whitespace-separated fields of `line`; returns how many it found.
int splitFields(QByteArrayView line, QByteArrayView* fields, int count)
{
    int found = 0;
    qsizetype i = 0;
    while (found < count) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size())
            break;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        fields[found++] = line.sliced(start, i - start);
    }
    return found;
}

QByteArray readWholeFile(const char* path)
{
    QByteArray content;
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return content;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        content.append(buffer, count);
    }
    ::close(descriptor);
    return content;
}

constexpr QByteArrayView kListenState = "0A";

// --- sock_diag ----------------------------------------------------------------

struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

void copyAddress(const TcpEndpoint& end, __be32 (&target)[4])
{
    std::memcpy(target, end.address.data(), end.family == TcpEndpoint::Family::IPv4 ? 4 : 16);
}

}  // namespace

LinuxPeerSocketOwner::LinuxPeerSocketOwner(Source source) : source_(source) {}

LinuxPeerSocketOwner::~LinuxPeerSocketOwner()
{
    if (netlink_ >= 0)
        ::close(netlink_);
}

std::optional<uid_t> LinuxPeerSocketOwner::ownerOfPeer(const TcpConnectionEnds& ends)
{
    if (ends.local.family != ends.peer.family)
        return std::nullopt;
    if (source_ == Source::KernelQuery) {
        uid_t uid = 0;
        switch (askKernel(ends, uid)) {
        case KernelAnswer::Found:
            return uid;
        case KernelAnswer::NotFound:
            return std::nullopt;
        case KernelAnswer::CannotTell:
            break;
        }
    }
    return readProcFiles(ends);
}

LinuxPeerSocketOwner::KernelAnswer LinuxPeerSocketOwner::askKernel(const TcpConnectionEnds& ends, uid_t& uid)
{
    if (netlink_ < 0) {
        netlink_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        if (netlink_ < 0)
            return KernelAnswer::CannotTell;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::connect(netlink_, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) != 0) {
            ::close(netlink_);
            netlink_ = -1;
            return KernelAnswer::CannotTell;
        }
    }

    // The peer's socket: its source is the peer end, its destination our end.
    DiagRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = ++sequence_;
    inet_diag_req_v2& request = message.request;
    request.sdiag_family = ends.peer.family == TcpEndpoint::Family::IPv4 ? AF_INET : AF_INET6;
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0U;
    request.id.idiag_sport = htons(ends.peer.port);
    request.id.idiag_dport = htons(ends.local.port);
    copyAddress(ends.peer, request.id.idiag_src);
    copyAddress(ends.local, request.id.idiag_dst);
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    ssize_t sent;
    do
        sent = ::send(netlink_, &message, sizeof message, 0);
    while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof message))
        return KernelAnswer::CannotTell;

    // The kernel answers while handling the send, so the answer is queued by now;
    // older answers (of a lookup that gave up) are skipped by their sequence.
    alignas(nlmsghdr) char buffer[8192];
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t received = ::recv(netlink_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return KernelAnswer::CannotTell;
        int length = static_cast<int>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_seq != sequence_)
                continue;
            if (header->nlmsg_type == NLMSG_ERROR) {
                if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                    return KernelAnswer::CannotTell;
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                return error->error == -ENOENT ? KernelAnswer::NotFound : KernelAnswer::CannotTell;
            }
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return KernelAnswer::CannotTell;
            const auto* answer = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // The exact lookup falls back to a listening socket on the peer's port;
            // that is not the peer.
            if (answer->idiag_state == TCP_LISTEN || answer->id.idiag_dport != htons(ends.local.port)
                || heldByNoProcess(answer->idiag_uid, answer->idiag_inode))
                return KernelAnswer::NotFound;
            uid = answer->idiag_uid;
            return KernelAnswer::Found;
        }
    }
    return KernelAnswer::CannotTell;
}

std::optional<uid_t> LinuxPeerSocketOwner::readProcFiles(const TcpConnectionEnds& ends)
{
    // An IPv4 connection's socket may be an IPv6 socket with IPv4-mapped addresses.
    if (ends.peer.family == TcpEndpoint::Family::IPv4) {
        if (const std::optional<uid_t> uid = ownerInProcTable(readWholeFile("/proc/net/tcp"), ends))
            return uid;
    }
    return ownerInProcTable(readWholeFile("/proc/net/tcp6"), ends);
}

std::optional<uid_t> LinuxPeerSocketOwner::ownerInProcTable(const QByteArray& table, const TcpConnectionEnds& ends)
{
    if (ends.local.family != ends.peer.family)
        return std::nullopt;
    // An IPv4 end is shown plain in tcp and IPv4-mapped in tcp6.
    const bool ipv4 = ends.peer.family == TcpEndpoint::Family::IPv4;
    const QByteArray wantedLocal[2] = {procText(ends.peer, !ipv4), procText(ends.peer, true)};
    const QByteArray wantedRemote[2] = {procText(ends.local, !ipv4), procText(ends.local, true)};

    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
    QByteArrayView fields[10];
    qsizetype start = table.indexOf('\n') + 1;  // after the heading
    while (start > 0 && start < table.size()) {
        qsizetype end = table.indexOf('\n', start);
        if (end < 0)
            end = table.size();
        const QByteArrayView line = QByteArrayView(table).sliced(start, end - start);
        start = end + 1;
        if (splitFields(line, fields, 10) < 10 || fields[3] == kListenState)
            continue;
        const int form = fields[1] == wantedLocal[0] ? 0 : fields[1] == wantedLocal[1] ? 1 : -1;
        if (form < 0 || fields[2] != wantedRemote[form])
            continue;
        bool uidOk = false;
        bool inodeOk = false;
        const quint32 uid = fields[7].toUInt(&uidOk);
        const quint64 inode = fields[9].toULongLong(&inodeOk);
        if (!uidOk || !inodeOk || heldByNoProcess(uid, inode))
            return std::nullopt;
        return uid;
    }
    return std::nullopt;
}

}  // namespace keldrin
