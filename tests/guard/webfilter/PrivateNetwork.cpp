/*
 * Builds the test's own network. enterPrivateNamespaces moves the process into new network and
 * mount namespaces and keeps any failure reason in one shared text. The PrivateNetwork constructor
 * then bind-mounts a hosts file over /etc/hosts and makes a second network namespace, held open by
 * a descriptor. It joins that namespace to the test side with a veth pair configured through the
 * ip program, and starts one server thread per port inside it. TCP servers give each accepted
 * client its own connection thread, and every server polls the stop eventfd, which the destructor
 * writes before joining all threads. connectAs, readSome and exchangeAs act on the test side with
 * sockets owned by a chosen user id, and their waits are bounded by timeouts.
 */
#include "tests/guard/webfilter/PrivateNetwork.h"

#include <QFile>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <limits>

namespace keldrin::test {

namespace {

// A function-local static, so enterPrivateNamespaces and namespaceProblem share one text. It stays
// empty when every step succeeded; otherwise it holds the reason from the single failing step,
// because the else-if chain stops there.
QString& problem()
{
    static QString text;
    return text;
}

// Returns the first of three fixed paths that is executable, or nullptr. run uses the result as
// argv[0], and enterPrivateNamespaces records nullptr as a problem, so run is only reached once a
// path was found.
const char* ipProgram()
{
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip"}) {
        if (::access(path, X_OK) == 0)
            return path;
    }
    return nullptr;
}

// Brings the loopback of the calling thread's namespace up.
bool loopbackUp()
{
    // The datagram socket serves only as a handle for the interface ioctls. The flags are read
    // first so that setting IFF_UP keeps every other flag of lo.
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    // The comma operator sets IFF_UP in the flags just read and then writes them back. The write
    // runs only when the read succeeded.
    const bool ok = ::ioctl(socket, SIOCGIFFLAGS, &request) == 0
        && (request.ifr_flags |= IFF_UP, ::ioctl(socket, SIOCSIFFLAGS, &request) == 0);
    ::close(socket);
    return ok;
}

// Tries an IPv4 literal first, then IPv6, and sets length to the matching sockaddr size. Anything
// else, such as a host name, fails both, and connectAs turns that into -EINVAL.
bool parseAddress(const QString& text, quint16 port, sockaddr_storage& address, socklen_t& length)
{
    // Zeroing first leaves fields that are never set, such as sin6_flowinfo and sin6_scope_id, at
    // zero.
    address = {};
    const QByteArray bytes = text.toLatin1();
    auto& in = reinterpret_cast<sockaddr_in&>(address);
    if (::inet_pton(AF_INET, bytes.constData(), &in.sin_addr) == 1) {
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        length = sizeof in;
        return true;
    }
    auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
    if (::inet_pton(AF_INET6, bytes.constData(), &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        length = sizeof in6;
        return true;
    }
    return false;
}

// A socket of the origin on [::] (both families) and `port`.
int originSocket(int type, quint16 port)
{
    // With IPV6_V6ONLY off, one IPv6 socket bound to in6addr_any also receives IPv4 traffic, so a
    // single socket per port serves 10.77.0.x and fd77:: alike. Only stream sockets listen. On
    // failure the socket is closed and -1 is returned, which the server thread reports through its
    // promise.
    const int socket = ::socket(AF_INET6, type | SOCK_CLOEXEC, 0);
    const int on = 1;
    const int off = 0;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_any;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || (type == SOCK_STREAM && ::listen(socket, 64) != 0)) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Loops because send may take fewer bytes than asked. MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of SIGPIPE. Zero or an error returns false, possibly after part of the
// bytes went out.
bool sendAll(int socket, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(socket, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent),
                                     MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += count;
    }
    return true;
}

// Only the line's name part is lowered, so callers must pass `name` in lower case. The first
// matching line wins. Lines with no colon, or a colon at position 0, are skipped. No match gives
// an empty array. trimmed removes the '\r' that splitting on '\n' leaves behind.
QByteArray fieldValue(const QByteArray& header, const QByteArray& name)
{
    for (const QByteArray& line : header.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed().toLower() == name)
            return line.sliced(colon + 1).trimmed();
    }
    return {};
}

}  // namespace

// Making / recursively private keeps the later bind mount over /etc/hosts from propagating out of
// this mount namespace. Each step runs only when the previous one succeeded, and the returned text
// is empty on success.
QString PrivateNetwork::enterPrivateNamespaces()
{
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        problem() = QStringLiteral("cannot make private network and mount namespaces (%1): run the test as root")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
    else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        problem() = QStringLiteral("cannot make the mounts private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    else if (!loopbackUp())
        problem() = QStringLiteral("cannot bring the private loopback up");
    else if (ipProgram() == nullptr)
        problem() = QStringLiteral("the ip program (iproute2) is missing");
    return problem();
}

// Returns the text left by enterPrivateNamespaces: empty when it succeeded or has not run.
const QString& PrivateNetwork::namespaceProblem()
{
    return problem();
}

// `bytes` owns the converted arguments, so the pointers in argv stay valid until execv. `error`
// must be non-null whenever a command can fail. With inOrigin the child first joins the origin
// namespace, so ip acts on the interfaces there. A failed setns exits with 126 and a failed exec
// with 127; any nonzero exit or a death by signal becomes "ip … failed".
bool PrivateNetwork::run(const QStringList& arguments, bool inOrigin, QString* error) const
{
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ipProgram()));
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int origin = inOrigin ? originNamespace_ : -1;
    const pid_t child = ::fork();
    // Only the forked child calls setns, so the test process keeps its own network namespace.
    if (child == 0) {
        if (origin >= 0 && ::setns(origin, CLONE_NEWNET) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = QStringLiteral("ip %1 failed").arg(arguments.join(QLatin1Char(' ')));
        return false;
    }
    return true;
}

// The order matters. The hosts file goes in place first, then the origin namespace is made, then
// the veth setup uses its descriptor, and finally the servers join that namespace. Each failure
// sets *error and returns early, leaving later steps undone; the destructor still joins whatever
// threads were started.
PrivateNetwork::PrivateNetwork(const QStringList& hosts, QString* error) : stop_(::eventfd(0, EFD_CLOEXEC))
{
    // The hosts file of this mount namespace.
    static QTemporaryFile hostsFile;
    // The file is static, so one temporary file serves every PrivateNetwork in the process. It is
    // emptied and rewritten each time, so /etc/hosts shows only the latest list.
    if (!hostsFile.isOpen() && !hostsFile.open()) {
        *error = QStringLiteral("cannot write a hosts file");
        return;
    }
    hostsFile.resize(0);
    hostsFile.write(("127.0.0.1 localhost\n" + hosts.join(QLatin1Char('\n')) + '\n').toLatin1());
    hostsFile.flush();
    // Group and others may read the file, so user ids other than its owner can resolve names
    // through /etc/hosts.
    hostsFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The bind mount is visible only in this mount namespace because of the private propagation
    // set in enterPrivateNamespaces.
    if (::mount(QFile::encodeName(hostsFile.fileName()).constData(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
        *error = QStringLiteral("cannot put a hosts file in place: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }

    // The origin's namespace, made by a thread that keeps it for the others.
    std::thread maker([this] {
        // unshare on a separate thread moves only that thread, so the constructing thread stays on
        // the test side. The opened /proc/thread-self/ns/net descriptor keeps the namespace alive
        // after the thread ends, and setns and ip can use it.
        if (::unshare(CLONE_NEWNET) == 0 && loopbackUp())
            originNamespace_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    });
    // Joining before the check makes the thread's write to originNamespace_ visible here.
    maker.join();
    if (originNamespace_ < 0) {
        *error = QStringLiteral("cannot make the origin's namespace");
        return;
    }
    // ip accepts a namespace path, and /proc/<pid>/fd/<n> names the held descriptor (for pid 4242
    // and descriptor 7: /proc/4242/fd/7), so the namespace needs no name.
    const QString originPath = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(originNamespace_);
    // vk0 stays on the test side and vk1 moves into the origin. vk1's addresses are therefore
    // added with inOrigin true, since the link exists only there after the move. nodad skips
    // duplicate address detection so the fd77:: addresses work at once. The chain stops at the
    // first failing command, which has already set *error.
    if (!run({"link", "add", "vk0", "type", "veth", "peer", "name", "vk1"}, false, error)
        || !run({"link", "set", "vk1", "netns", originPath}, false, error)
        || !run({"addr", "add", "10.77.0.1/24", "dev", "vk0"}, false, error)
        || !run({"addr", "add", "fd77::1/64", "dev", "vk0", "nodad"}, false, error)
        || !run({"link", "set", "vk0", "up"}, false, error)
        || !run({"addr", "add", "10.77.0.2/24", "dev", "vk1"}, true, error)
        || !run({"addr", "add", "10.77.0.3/24", "dev", "vk1"}, true, error)
        || !run({"addr", "add", "fd77::2/64", "dev", "vk1", "nodad"}, true, error)
        || !run({"addr", "add", "fd77::3/64", "dev", "vk1", "nodad"}, true, error)
        || !run({"link", "set", "vk1", "up"}, true, error))
        return;

    // The servers, each on a thread inside the origin's namespace.
    struct Server {
        int type;
        quint16 port;
        // Only stream servers look at tls; serveUdp echoes regardless.
        bool tls;
    };
    // UDP 443 and 53 are sockets separate from the TCP ones, even where the port numbers match.
    for (const Server server : {Server{SOCK_STREAM, 80, false}, Server{SOCK_STREAM, 8080, false},
                                Server{SOCK_STREAM, 443, true}, Server{SOCK_DGRAM, 443, false},
                                Server{SOCK_DGRAM, 53, false}}) {
        // The constructor waits on each promise before starting the next server. A constructor
        // that returns with no error therefore has every port bound.
        std::promise<bool> listening;
        std::future<bool> ready = listening.get_future();
        servers_.emplace_back([this, server, listening = std::move(listening)]() mutable {
            // setns moves only this server thread, so the socket made next belongs to the origin
            // namespace.
            const int socket = ::setns(originNamespace_, CLONE_NEWNET) == 0 ? originSocket(server.type, server.port) : -1;
            listening.set_value(socket >= 0);
            if (socket < 0)
                return;
            if (server.type == SOCK_STREAM)
                serveTcp(socket, server.tls);
            else
                serveUdp(socket);
            ::close(socket);
        });
        // A server thread that failed has already returned; it stays in servers_ for the
        // destructor to join.
        if (!ready.get()) {
            *error = QStringLiteral("the origin cannot listen on port %1").arg(server.port);
            return;
        }
    }
}

// stopping_ is set before the eventfd write so connection threads that wake from recv see it.
// Because nothing reads stop_, one write keeps it readable for every poll. Server threads are
// joined before the connection list is walked, so no thread can be added during that walk. A
// connection thread blocked in recv returns at latest when its 5 s receive timeout runs out.
PrivateNetwork::~PrivateNetwork()
{
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    for (std::thread& server : servers_)
        server.join();
    {
        std::lock_guard lock(connectionsMutex_);
        for (std::thread& connection : connections_)
            connection.join();
    }
    if (originNamespace_ >= 0)
        ::close(originNamespace_);
    ::close(stop_);
}

// Runs until poll fails or stop_ becomes readable. A failed accept just polls again. Each
// connection thread is added under the mutex that the destructor also takes.
void PrivateNetwork::serveTcp(int listening, bool tls)
{
    pollfd watched[2] = {{listening, POLLIN, 0}, {stop_, POLLIN, 0}};
    while (::poll(watched, 2, -1) > 0 && !(watched[1].revents & POLLIN)) {
        const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // The receive timeout bounds every wait in serveConnection, which also bounds the
        // destructor's join.
        const timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::lock_guard lock(connectionsMutex_);
        connections_.emplace_back([this, client, tls] { serveConnection(client, tls); });
    }
}

void PrivateNetwork::serveConnection(int client, bool tls)
{
    QByteArray in;
    char buffer[16384];
    // Returns false on close, error, timeout or once stopping_ is set; bytes from that last call
    // are still appended.
    const auto readMore = [&] {
        const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
        if (count > 0)
            in.append(buffer, count);
        return count > 0 && !stopping_;
    };
    if (tls) {
        // One handshake record, then an echo of everything.
        while (in.size() < 5 || in.size() < 5 + ((static_cast<quint8>(in[3]) << 8) | static_cast<quint8>(in[4]))) {
            if (!readMore())
                break;
        }
        // Any 5 bytes are enough, even when reading stopped before the record was complete. After
        // the first echo the buffer is cleared, so each later echo is exactly the chunk just
        // received. The first echo also carries leftover handshake bytes, capped to the last
        // 16384.
        if (in.size() >= 5 && sendAll(client, "TLS-OK\n")) {
            while (readMore()) {
                if (!sendAll(client, in.sliced(in.size() - std::min<qsizetype>(in.size(), 16384))))
                    break;
                in.clear();
            }
        }
    } else {
        // Serves requests one after another on one connection. Only each header up to the blank
        // line is taken from the buffer.
        for (;;) {
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end < 0) {
                if (!readMore())
                    break;
                continue;
            }
            const QByteArray header = in.first(end);
            in.remove(0, end + 4);
            // The second space-separated word of the header is the path: "GET /a HTTP/1.1" gives
            // "/a".
            const QByteArray path = header.split(' ').value(1);
            // GET /a with "Host: shop.test" answers "origin /a host shop.test\n", which is 25
            // bytes.
            const QByteArray body = path == "/big" ? QByteArray(kBigBody, 'x')
                                                   : "origin " + path + " host " + fieldValue(header, "host") + "\n";
            if (!sendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body)
                || fieldValue(header, "connection") == "close")
                break;
        }
    }
    ::close(client);
}

// Sends each datagram back to its sender, cut to the 2048-byte buffer if longer. It stops like
// serveTcp.
void PrivateNetwork::serveUdp(int socket)
{
    pollfd watched[2] = {{socket, POLLIN, 0}, {stop_, POLLIN, 0}};
    char buffer[2048];
    while (::poll(watched, 2, -1) > 0 && !(watched[1].revents & POLLIN)) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t count = ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (count > 0)
            ::sendto(socket, buffer, static_cast<size_t>(count), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
}

// Returns a descriptor or a negated errno in one int: an unparsable address gives -EINVAL, and a
// refused connect gives -ECONNREFUSED.
int connectAs(uid_t uid, const QString& address, quint16 port, int type)
{
    sockaddr_storage target{};
    socklen_t length = 0;
    if (!parseAddress(address, port, target, length))
        return -EINVAL;
    // A socket's owner is the file-system user id of the thread that makes it.
    const long previous = ::syscall(SYS_setfsuid, uid);
    const int socket = ::socket(target.ss_family, type | SOCK_CLOEXEC, 0);
    ::syscall(SYS_setfsuid, previous);
    if (socket < 0)
        return -errno;
    const timeval timeout{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&target), length) != 0) {
        // errno is saved before close, which may change it.
        const int error = errno;
        ::close(socket);
        return -error;
    }
    return socket;
}

// Each wait may last up to timeoutMs, so data that keeps trickling in can stretch the total.
// Reading stops at `want` bytes or more (one recv may overshoot), at close, at an error, or after
// a quiet wait.
QByteArray readSome(int socket, qsizetype want, int timeoutMs)
{
    QByteArray in;
    char buffer[16384];
    pollfd watched{socket, POLLIN, 0};
    while (in.size() < want && ::poll(&watched, 1, timeoutMs) > 0) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        in.append(buffer, count);
    }
    return in;
}

// When connecting fails, connectError holds the positive errno and reply stays empty. A failed
// send still goes on to read. SHUT_WR lets a server that reads until end of stream see the request
// end.
Exchange exchangeAs(uid_t uid, const QString& address, quint16 port, const QByteArray& request, bool shutdownAfterSend)
{
    Exchange exchange;
    const int socket = connectAs(uid, address, port);
    if (socket < 0) {
        exchange.connectError = -socket;
        return exchange;
    }
    if (sendAll(socket, request) && shutdownAfterSend)
        ::shutdown(socket, SHUT_WR);
    // No size limit: reading ends only at the server's close, an error, or a 5 s quiet wait.
    exchange.reply = readSome(socket, std::numeric_limits<qsizetype>::max(), 5000);
    ::close(socket);
    return exchange;
}

}  // namespace keldrin::test
