#pragma once

#include "platform/os/PeerSocketOwner.h"

#include <QByteArray>

namespace keldrin {

// The owner of a peer socket as the kernel reports it: a NETLINK_SOCK_DIAG
// query for the exact four-tuple (inet_diag_req_v2, answered with idiag_uid),
// and /proc/net/tcp and tcp6 when the netlink query cannot be made (no such
// socket family, or an answer we cannot read). A kernel answer of "no such
// socket" is final. One netlink socket is opened at the first lookup and kept.
//
// A lookup costs one netlink round trip (a few microseconds: bench/os); the
// /proc files are read whole, which grows with the number of TCP sockets.
class LinuxPeerSocketOwner final : public PeerSocketOwner {
public:
    enum class Source {
        KernelQuery,
        ProcFilesOnly
    };

    explicit LinuxPeerSocketOwner(Source source = Source::KernelQuery);
    ~LinuxPeerSocketOwner() override;
    LinuxPeerSocketOwner(const LinuxPeerSocketOwner&) = delete;
    LinuxPeerSocketOwner& operator=(const LinuxPeerSocketOwner&) = delete;

    std::optional<uid_t> ownerOfPeer(const TcpConnectionEnds& ends) override;

    // The owner of the peer socket in the text of /proc/net/tcp or tcp6 (an IPv4
    // end is found in either, plain or IPv4-mapped).
    static std::optional<uid_t> ownerInProcTable(const QByteArray& table, const TcpConnectionEnds& ends);

private:
    enum class KernelAnswer {
        Found,
        NotFound,
        CannotTell
    };

    KernelAnswer askKernel(const TcpConnectionEnds& ends, uid_t& uid);
    static std::optional<uid_t> readProcFiles(const TcpConnectionEnds& ends);

    Source source_;
    int netlink_ = -1;
    quint32 sequence_ = 0;
};

}  // namespace keldrin
