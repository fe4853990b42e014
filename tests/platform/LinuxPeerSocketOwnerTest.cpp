/*
 * Checks LinuxPeerSocketOwner, which finds the account that owns the socket at the far end of a
 * TCP connection from the connection's two ends. Two tests make real loopback connections with
 * LoopbackListener and ask each lookup route in kSources for the peer's owner. In the first the
 * client is this process; in the second it is a child process switched to kNobody. The third test
 * feeds hand-written /proc/net rows to ownerInProcTable. Results pass through describe, so a
 * mismatch prints a readable uid or none.
 */
#include "platform/os/FileDescriptor.h"
#include "platform/os/LinuxPeerSocketOwner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace keldrin::test {
namespace {

using Source = LinuxPeerSocketOwner::Source;

// The account the root-only test's child switches to; the owner expected there is this value, not
// root's.
constexpr uid_t kNobody = 65534;

struct Family {
    const char* name;
    int domain;
};
// Both live tests run once for each address family.
constexpr Family kFamilies[] = {{"IPv4", AF_INET}, {"IPv6", AF_INET6}};
// Every lookup is asked through each route, so the kernel query and the /proc tables are held to
// the same answers.
constexpr struct {
    const char* name;
    Source source;
} kSources[] = {{"sock_diag", Source::KernelQuery}, {"/proc/net", Source::ProcFilesOnly}};

using Descriptor = FileDescriptor;

// A listening socket on the loopback address of a family, on a port of the system's choice.
class LoopbackListener {
public:
    // The zeroed address_ leaves the port 0, so bind takes a free port the system chooses, and
    // getsockname writes that port back into address_ for connectClient to use.
    explicit LoopbackListener(int domain) : socket_(::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (domain == AF_INET) {
            auto& in = reinterpret_cast<sockaddr_in&>(address_);
            in.sin_family = AF_INET;
            in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length_ = sizeof in;
        } else {
            auto& in6 = reinterpret_cast<sockaddr_in6&>(address_);
            in6.sin6_family = AF_INET6;
            in6.sin6_addr = in6addr_loopback;
            length_ = sizeof in6;
        }
        // Any failing step, including an invalid socket, leaves ok_ false; the steps run in order
        // and stop at the first failure.
        ok_ = socket_ && ::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address_), length_) == 0
            && ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address_), &length_) == 0
            && ::listen(socket_.get(), 4) == 0;
    }

    bool ok() const { return ok_; }

    // A client socket connected to the listener (loopback connects at once).
    Descriptor connectClient() const
    {
        // When socket() fails the condition is false at once and the invalid descriptor is
        // returned as it is, so callers see an empty Descriptor in both failure cases.
        Descriptor client(::socket(address_.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (client && ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address_), length_) != 0)
            return Descriptor();
        return client;
    }

    // The next accepted connection; waits at most `timeoutMs`.
    Descriptor accept(int timeoutMs = 5000) const
    {
        // Polling first bounds the wait: a timeout or a poll error returns an empty Descriptor
        // instead of blocking in accept.
        pollfd waiting{socket_.get(), POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) != 1)
            return Descriptor();
        return Descriptor(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    }

    const sockaddr_storage& address() const { return address_; }
    socklen_t length() const { return length_; }

private:
    Descriptor socket_;
    sockaddr_storage address_{};
    socklen_t length_ = 0;
    bool ok_ = false;
};

// Turns an optional uid into text, with none for no value, so that EXPECT_EQ prints both sides
// readably.
std::string describe(const std::optional<uid_t>& uid)
{
    return uid ? std::to_string(*uid) : std::string("none");
}

TEST(LinuxPeerSocketOwnerTest, ALoopbackConnectionOfThisProcessIsOwnedByItsUser)
{
    for (const Family& family : kFamilies) {
        LoopbackListener listener(family.domain);
        // A family the host lacks fails this round, but the loop goes on to the other family.
        if (!listener.ok()) {
            ADD_FAILURE() << "no " << family.name << " loopback listener";
            continue;
        }
        const Descriptor client = listener.connectClient();
        const Descriptor server = listener.accept();
        ASSERT_TRUE(client && server) << family.name;
        // Read from the accepted socket, so local is the listener's end and peer is the client's
        // end, whose owner is asked for.
        const std::optional<TcpConnectionEnds> ends = TcpConnectionEnds::ofSocket(server.get());
        ASSERT_TRUE(ends.has_value()) << family.name;

        // The same local end, and as the peer a port where only a listening socket
        // is: the kernel's exact lookup falls back to listeners, which are no peer.
        LoopbackListener listening(family.domain);
        ASSERT_TRUE(listening.ok());
        // Copied so the local end stays the real one and only the peer is replaced.
        TcpConnectionEnds noConnection = *ends;
        noConnection.peer = *TcpEndpoint::of(reinterpret_cast<const sockaddr&>(listening.address()));

        for (const auto& source : kSources) {
            SCOPED_TRACE(std::string(family.name) + " through " + source.name);
            LinuxPeerSocketOwner owner(source.source);
            // The client socket was made by this process, so its owner is this process's real uid.
            EXPECT_EQ(describe(owner.ownerOfPeer(*ends)), describe(::getuid()));
            EXPECT_EQ(describe(owner.ownerOfPeer(noConnection)), "none") << "a connection that does not exist";
        }
    }
}

// Root only: a client made by a child process that became another user.
TEST(LinuxPeerSocketOwnerTest, AConnectionFromAnotherAccountIsOwnedByThatAccount)
{
    // Only root can switch to another account, so without root the test is skipped rather than
    // failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs a client under uid " << kNobody << ", which needs root; not root here";

    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        LoopbackListener listener(family.domain);
        ASSERT_TRUE(listener.ok());
        // The pipe keeps the child alive: it blocks reading the read end until the parent closes
        // the write end, so its connection exists while the owner is looked up.
        int release[2];
        ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only async-signal-safe calls until _exit.
            ::close(release[1]);
            // Groups and gid are changed before the uid, because once setresuid drops root the
            // other two calls are no longer permitted; exit codes 2 and 3 tell which step failed.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0
                || ::setresuid(kNobody, kNobody, kNobody) != 0)
                ::_exit(2);
            const int client = ::socket(listener.address().ss_family, SOCK_STREAM, 0);
            if (client < 0
                || ::connect(client, reinterpret_cast<const sockaddr*>(&listener.address()), listener.length()) != 0)
                ::_exit(3);
            // read returns end of file once the parent's write end is closed, which happens when
            // releaseChild is reset below.
            char done;
            (void)!::read(release[0], &done, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(release[0]);
        // The write end stays open through the lookups; resetting releaseChild afterwards is what
        // lets the child reach _exit.
        Descriptor releaseChild(release[1]);

        // accept waits up to its default 5000 for the child's connect to arrive.
        const Descriptor server = listener.accept();
        ASSERT_TRUE(server) << "the child's connection did not arrive";
        const std::optional<TcpConnectionEnds> ends = TcpConnectionEnds::ofSocket(server.get());
        ASSERT_TRUE(ends.has_value());
        for (const auto& source : kSources) {
            SCOPED_TRACE(source.name);
            LinuxPeerSocketOwner owner(source.source);
            // The peer socket belongs to the child, so both routes must report kNobody and not
            // root.
            EXPECT_EQ(describe(owner.ownerOfPeer(*ends)), describe(kNobody));
        }

        releaseChild = Descriptor();
        int status = 0;
        // Reaping the child also checks that it got through setresuid and connect, which exit
        // status 0 confirms.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
}

// Rows of the kernel's tables: addresses as words in memory order, in hex.
TEST(LinuxPeerSocketOwnerTest, ProcTableRowsAreMatchedOnBothEndsAndOwnerlessRowsAreNoAnswer)
{
    // Port fields are hex, so 1F90 here is the port written v4(0x1F90) below. Row 0 is a listener,
    // row 1 has inode 0, row 2 is the client's socket toward port 1F90 owned by 1001, and row 3
    // lists only the server's side of another connection.
    const QByteArray tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 5001 1 0 100 0 0 10 0\n"
        "   1: 0100007F:D431 0100007F:1F90 06 00000000:00000000 03:00001770 00000000     0        0 0 3 0\n"
        "   2: 0100007F:D432 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1001        0 5002 1 0 20 4 30 10 -1\n"
        "   3: 0100007F:1F90 0100007F:D433 01 00000000:00000000 00:00000000 00000000  1000        0 5003 1 0 20 4 30 10 -1\n";
    // Row 0 joins two IPv6 loopback ends and is owned by 1002; row 1 has IPv4-mapped ends and is
    // owned by 1003.
    const QByteArray tcp6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000001000000:D434 00000000000000000000000001000000:1F92 01 00000000:00000000 00:00000000 00000000  1002        0 6001 1 0\n"
        "   1: 0000000000000000FFFF00000100007F:D435 0000000000000000FFFF00000100007F:1F90 01 00000000:00000000 00:00000000 00000000  1003        0 6002 1 0\n";

    const std::array<quint8, 16> loopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::array<quint8, 16> mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    // Every IPv4 end in these cases is on the loopback address; only the port differs.
    const auto v4 = [](quint16 port) { return TcpEndpoint::ipv4(0x7f000001, port); };
    // A row answers only when its local end is the asked peer and its remote end is the asked
    // local end. A row that matches the peer alone gives no owner, and so does a row without an
    // owning socket.
    const struct {
        const char* row;
        const QByteArray& table;
        TcpConnectionEnds ends;  // as the proxy sees them: local is ours, peer the client
        std::optional<uid_t> owner;
    } rows[] = {
        {"established client", tcp, {v4(0x1F90), v4(0xD432)}, 1001},
        {"time-wait: held by no process", tcp, {v4(0x1F90), v4(0xD431)}, std::nullopt},
        {"only our own side of the connection is listed", tcp, {v4(0x1F90), v4(0xD433)}, std::nullopt},
        {"right peer, other local port", tcp, {v4(0x1F91), v4(0xD432)}, std::nullopt},
        {"IPv6 loopback", tcp6, {TcpEndpoint::ipv6(loopback6, 0x1F92), TcpEndpoint::ipv6(loopback6, 0xD434)}, 1002},
        {"IPv4 end of an IPv6 socket", tcp6, {v4(0x1F90), v4(0xD435)}, 1003},
        {"IPv4-mapped spelling of the ends",
         tcp6,
         {TcpEndpoint::ipv6(mapped, 0x1F90), TcpEndpoint::ipv6(mapped, 0xD435)},
         1003},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        // ownerInProcTable is static and takes the table text directly, so these cases need no
        // sockets.
        EXPECT_EQ(describe(LinuxPeerSocketOwner::ownerInProcTable(row.table, row.ends)), describe(row.owner));
    }
}

}  // namespace
}  // namespace keldrin::test
