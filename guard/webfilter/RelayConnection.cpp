#include "guard/webfilter/RelayConnection.h"

#include "shared/webfilter/BlockedPage.h"
#include "shared/webfilter/TrafficFigure.h"
#include "shared/http/HttpRequestFramer.h"
#include "guard/webfilter/ClientHello.h"
#include "guard/webfilter/OriginalDestination.h"
#include "guard/webfilter/RelayContext.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace keldrin::guard {

namespace {

constexpr std::uint32_t kSocketEvents = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
constexpr qsizetype kReadChunk = 16 * 1024;
constexpr qsizetype kPipeBytes = 64 * 1024;  // a pipe's default capacity

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// An Upgrade line: the connection would turn into something no longer HTTP
// (a plain-text WebSocket), which the listener could not go on judging.
bool asksUpgrade(const HttpRequestFramer& framer)
{
    for (const HttpRequestFramer::Field& field : framer.fields()) {
        if (qstrnicmp(field.name.data(), field.name.size(), "upgrade") == 0)
            return true;
    }
    return false;
}

}  // namespace

bool RelayConnection::Pipe::open()
{
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    read = ends[0];
    write = ends[1];
    return true;
}

RelayConnection::Pipe::~Pipe()
{
    if (read >= 0)
        ::close(read);
    if (write >= 0)
        ::close(write);
}

void RelayConnection::Side::onEvents(std::uint32_t /*events*/)
{
    connection.pump();
}

RelayConnection::RelayConnection(RelayContext& context, quint64 id, int client, const TcpEndpoint& destination,
                                 uid_t uid)
    : context_(context), id_(id), client_(client), destination_(destination), uid_(uid)
{
    deadlineMs_ = context_.nowMs() + kHeaderTimeoutMs;
}

RelayConnection::~RelayConnection()
{
    close();
}

bool RelayConnection::start()
{
    if (!context_.reactor().add(client_, kSocketEvents, &clientSide_)) {
        close(true);
        return false;
    }
    return true;
}

void RelayConnection::close(bool reset)
{
    if (phase_ == Phase::Closed)
        return;
    phase_ = Phase::Closed;
    if (client_ >= 0) {
        context_.reactor().remove(client_);
        if (reset) {
            const linger abort{1, 0};
            ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        ::close(client_);
        client_ = -1;
    }
    if (server_ >= 0) {
        context_.reactor().remove(server_);
        ::close(server_);
        server_ = -1;
    }
    in_.clear();
    toServer_.clear();
    page_.clear();
}

void RelayConnection::checkDeadline(std::int64_t nowMs)
{
    if (phase_ != Phase::Closed && nowMs >= deadlineMs_)
        close(phase_ != Phase::Refusing);
}

void RelayConnection::pump()
{
    const Phase before = phase_;
    switch (phase_) {
    case Phase::Sniffing:
        sniff();
        break;
    case Phase::Relaying:
        if (protocol_ == Protocol::Http)
            relayRequests();
        else if (flushToServer())
            splice(client_, server_, up_, false);
        if (phase_ == Phase::Relaying)
            splice(server_, client_, down_, true);
        if (phase_ == Phase::Relaying && (protocol_ == Protocol::Http ? clientEnded_ && serverShutDown_
                                                                       : up_.shutDown)
            && down_.shutDown)
            close();
        break;
    case Phase::Connecting:
        serverConnected();
        break;
    case Phase::Refusing:
        pumpRefusing();
        break;
    case Phase::Resolving:
        if (protocol_ == Protocol::Http && server_ >= 0)
            splice(server_, client_, down_, true);  // earlier answers go on meanwhile
        break;
    case Phase::Closed:
        break;
    }
    // Entering a phase that can move bytes at once (a connect that finished
    // straight away, an answer that came in between) needs another round.
    if (phase_ != before && phase_ != Phase::Closed)
        pump();
}

bool RelayConnection::readClient()
{
    if (clientEnded_)
        return false;
    const qsizetype size = in_.size();
    in_.resize(size + kReadChunk);
    const ssize_t count = ::recv(client_, in_.data() + size, kReadChunk, 0);
    in_.resize(size + std::max<ssize_t>(count, 0));
    if (count > 0) {
        deadlineMs_ = std::max(deadlineMs_, context_.nowMs() + (phase_ == Phase::Sniffing ? 0 : kIdleTimeoutMs));
        return true;
    }
    if (count == 0) {
        clientEnded_ = true;
        return false;
    }
    if (!wouldBlock())
        close(true);
    return false;
}

void RelayConnection::sniff()
{
    while (phase_ == Phase::Sniffing) {
        if (protocol_ == Protocol::Unknown && !in_.isEmpty()) {
            if (ClientHello::parse(in_.first(1)).status == ClientHello::Status::NeedMore) {
                protocol_ = Protocol::Tls;
            } else if (destination_.port == 443) {
                refuse(Refusal::NotWeb);
                return;
            } else {
                protocol_ = Protocol::Http;
                framer_ = std::make_unique<HttpRequestFramer>();
            }
        }
        if (protocol_ == Protocol::Tls) {
            readHello();
        } else if (protocol_ == Protocol::Http) {
            relayRequests();
            return;
        }
        if (phase_ != Phase::Sniffing)
            return;
        if (!readClient()) {
            if (clientEnded_)
                close();
            return;
        }
    }
}

void RelayConnection::readHello()
{
    if (in_.size() < helloNeeded_)
        return;
    const ClientHello hello = ClientHello::parse(in_);
    switch (hello.status) {
    case ClientHello::Status::NeedMore:
        helloNeeded_ = hello.needed;
        return;
    case ClientHello::Status::NotTls:
    case ClientHello::Status::Malformed:
        refuse(Refusal::NotWeb);
        return;
    case ClientHello::Status::Complete:
        if (hello.serverName.isEmpty()) {
            facts_ = WebRequestFacts{addressText(destination_), {}};
            refuse(Refusal::NoServerName);
            return;
        }
        decide(tlsRequestFacts(hello.serverName));
        return;
    }
}

// The HTTP requests of the connection: each header is judged before any of it
// goes to the server; bodies follow as they come.
void RelayConnection::relayRequests()
{
    while (phase_ == Phase::Sniffing || phase_ == Phase::Relaying) {
        if (phase_ == Phase::Relaying && !flushToServer())
            return;
        if (toServer_.size() - toServerSent_ >= kHighWater)
            return;  // the server is slow: read on when it has taken this
        if (parsed_ < in_.size()) {
            const auto result = framer_->feed(in_.constData(), in_.size(), parsed_);
            using Result = HttpRequestFramer::Result;
            if (result == Result::Error) {
                // Nothing of it reached the server; the connection cannot go on.
                refuse(Refusal::Malformed);
                return;
            }
            if (result == Result::HeaderComplete) {
                context_.countTraffic(uid_, TrafficFigure(framer_->header().size()));
                const std::optional<WebRequestFacts> facts =
                    framer_->isConnect() || asksUpgrade(*framer_)
                    ? std::nullopt
                    : httpRequestFacts(framer_->method(), framer_->url(), framer_->hostField(), destination_);
                if (!facts) {
                    facts_ = WebRequestFacts{QString::fromLatin1(framer_->hostField()), {}};
                    refuse(framer_->isConnect() || asksUpgrade(*framer_) ? Refusal::NotWeb : Refusal::Malformed);
                    return;
                }
                decide(*facts);
                if (phase_ != Phase::Relaying && phase_ != Phase::Connecting)
                    return;  // refused, or waiting for the resolver
                if (phase_ == Phase::Connecting)
                    return;  // the connect's end resumes here
                continue;
            }
            if (result == Result::MessageComplete) {
                passRequestBytes(parsed_);
                framer_->nextMessage();
                continue;
            }
            // NeedMore: a body (or blank lines between requests) goes on as it comes.
            if (!framer_->inHeader() && phase_ == Phase::Relaying)
                passRequestBytes(parsed_);
        }
        if (framer_->inHeader() && in_.size() - passed_ > HttpRequestFramer::maxHeaderBytes + kReadChunk) {
            refuse(Refusal::Malformed);
            return;
        }
        if (!readClient()) {
            if (phase_ == Phase::Closed)
                return;
            if (clientEnded_) {
                if (phase_ == Phase::Sniffing) {
                    close();
                } else if (!serverShutDown_ && flushToServer()) {
                    ::shutdown(server_, SHUT_WR);
                    serverShutDown_ = true;
                }
            }
            return;
        }
    }
}

void RelayConnection::passRequestBytes(qsizetype end)
{
    if (end > passed_) {
        toServer_.append(in_.constData() + passed_, end - passed_);
        passed_ = end;
    }
    // Bytes both parsed and passed are no longer needed (a header in progress
    // must stay whole: the framer's offsets point into it).
    const qsizetype done = std::min(passed_, parsed_);
    if (done > 0 && (framer_ == nullptr || !framer_->inHeader())) {
        in_.remove(0, done);
        passed_ -= done;
        parsed_ -= done;
        if (in_.isEmpty())
            in_.clear();  // an idle kept-alive connection holds no buffer
    }
}

void RelayConnection::decide(const WebRequestFacts& facts)
{
    facts_ = facts;
    const AccountFilter* account = context_.account(uid_);
    if (account == nullptr) {
        // The account was freed after its connection was redirected: nothing
        // to judge it by, so it is refused like any unknown account.
        refuse(Refusal::UnknownAccount);
        return;
    }
    const std::optional<double> month =
        account->trafficLimitOn() ? context_.monthlyTrafficMB(*account) : std::optional<double>(0.0);
    const Judgement judgement = account->judge(facts_, month, context_.timeOfDayMs());
    if (judgement.refusal != Refusal::None) {
        refuse(judgement.refusal, judgement.reasons);
        return;
    }
    const QByteArray name = facts_.host.toLatin1();
    if (!account->limitedToAllowedSites() || name == resolvedHost_) {
        letThrough();
        return;
    }
    switch (context_.resolvesTo(name, destination_, id_)) {
    case HostResolver::Answer::Yes:
        resolvedHost_ = name;
        letThrough();
        return;
    case HostResolver::Answer::No:
        refuse(Refusal::NameElsewhere);
        return;
    case HostResolver::Answer::Pending:
        phase_ = Phase::Resolving;
        deadlineMs_ = context_.nowMs() + kHeaderTimeoutMs;
        return;
    }
}

void RelayConnection::resolved(bool resolves)
{
    if (phase_ != Phase::Resolving)
        return;
    if (!resolves) {
        refuse(Refusal::NameElsewhere);
        return;
    }
    resolvedHost_ = facts_.host.toLatin1();
    letThrough();
    pump();
}

// The request or hello in facts_ may go on.
void RelayConnection::letThrough()
{
    allowedOnce_ = true;
    if (protocol_ == Protocol::Http) {
        passRequestBytes(framer_->headerEnd());
    } else {
        toServer_ = in_;
        in_.clear();
    }
    if (server_ < 0)
        connectServer();
    else
        phase_ = Phase::Relaying;
}

void RelayConnection::connectServer()
{
    const int family = destination_.family == TcpEndpoint::Family::IPv4 ? AF_INET : AF_INET6;
    server_ = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (server_ < 0) {
        close(true);
        return;
    }
    const int on = 1;
    ::setsockopt(server_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_storage address{};
    const socklen_t length = socketAddressOf(destination_, address);
    if (::connect(server_, reinterpret_cast<const sockaddr*>(&address), length) != 0 && errno != EINPROGRESS) {
        close(true);
        return;
    }
    if (!context_.reactor().add(server_, kSocketEvents, &serverSide_)) {
        close(true);
        return;
    }
    phase_ = Phase::Connecting;
    deadlineMs_ = context_.nowMs() + kHeaderTimeoutMs;
}

void RelayConnection::serverConnected()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(server_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        close(true);  // to the client as if the server had refused it
        return;
    }
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(server_, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return;  // still connecting
    // Answers are spliced; so is the client's side of TLS after its hello
    // (HTTP requests are read and judged one by one).
    if (!down_.open() || (protocol_ == Protocol::Tls && !up_.open())) {
        close(true);
        return;
    }
    phase_ = Phase::Relaying;
    deadlineMs_ = context_.nowMs() + kIdleTimeoutMs;
}

bool RelayConnection::flushToServer()
{
    while (toServerSent_ < toServer_.size()) {
        const ssize_t sent = ::send(server_, toServer_.constData() + toServerSent_,
                                    static_cast<size_t>(toServer_.size() - toServerSent_), MSG_NOSIGNAL);
        if (sent < 0) {
            if (!wouldBlock())
                close(true);
            return false;
        }
        toServerSent_ += sent;
        deadlineMs_ = context_.nowMs() + kIdleTimeoutMs;
    }
    toServer_.clear();
    toServerSent_ = 0;
    return true;
}

// Moves what can move from one socket to the other; false when the connection
// closed. At the source's end the target's sending side is shut once the pipe
// is empty.
bool RelayConnection::splice(int from, int to, Pipe& pipe, bool countsTraffic)
{
    for (;;) {
        bool moved = false;
        if (!pipe.sourceEnded && pipe.held < kPipeBytes) {
            const ssize_t in = ::splice(from, nullptr, pipe.write, nullptr, static_cast<size_t>(kPipeBytes - pipe.held),
                                        SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            if (in > 0) {
                pipe.held += in;
                moved = true;
            } else if (in == 0) {
                pipe.sourceEnded = true;
            } else if (!wouldBlock()) {
                close(true);
                return false;
            }
        }
        // A browser keeps sending requests through an open connection: the
        // chunk that brings the month's traffic to the limit (it came from the
        // server, so it counts) ends it instead of reaching the client.
        if (pipe.held > 0 && countsTraffic && !context_.allowsTraffic(uid_, TrafficFigure(pipe.held))) {
            context_.countTraffic(uid_, TrafficFigure(pipe.held));
            close(true);
            return false;
        }
        if (pipe.held > 0) {
            const ssize_t out =
                ::splice(pipe.read, nullptr, to, nullptr, static_cast<size_t>(pipe.held), SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            if (out > 0) {
                pipe.held -= out;
                moved = true;
                if (countsTraffic)
                    context_.countTraffic(uid_, TrafficFigure(out));
            } else if (out < 0 && !wouldBlock()) {
                close(true);
                return false;
            }
        }
        if (moved)
            deadlineMs_ = context_.nowMs() + kIdleTimeoutMs;
        if (pipe.sourceEnded && pipe.held == 0 && !pipe.shutDown) {
            ::shutdown(to, SHUT_WR);
            pipe.shutDown = true;
        }
        if (!moved)
            return true;
    }
}

void RelayConnection::refuse(Refusal why, const QStringList& reasons)
{
    context_.refused(uid_, facts_.host, destination_, why);
    if (protocol_ != Protocol::Http || facts_.host.isEmpty() || why == Refusal::Malformed) {
        close(protocol_ != Protocol::Tls);
        return;
    }
    // The block page, on a connection no server takes part in any more.
    if (server_ >= 0) {
        context_.reactor().remove(server_);
        ::close(server_);
        server_ = -1;
    }
    page_ = BlockedPage(facts_.host, reasons);
    pageSent_ = 0;
    phase_ = Phase::Refusing;
    deadlineMs_ = context_.nowMs() + kRefusingTimeoutMs;
}

// Writes the block page, shuts the sending side, and reads (and drops) what
// the client still sends until it closes: closing with unread bytes would
// reset the connection, and the page could be lost on the way.
void RelayConnection::pumpRefusing()
{
    while (pageSent_ < page_.size()) {
        const ssize_t sent = ::send(client_, page_.constData() + pageSent_,
                                    static_cast<size_t>(page_.size() - pageSent_), MSG_NOSIGNAL);
        if (sent < 0) {
            if (!wouldBlock())
                close();
            return;
        }
        pageSent_ += sent;
        if (pageSent_ == page_.size())
            ::shutdown(client_, SHUT_WR);
    }
    char discard[4096];
    for (;;) {
        const ssize_t count = ::recv(client_, discard, sizeof discard, 0);
        if (count > 0)
            continue;
        if (count == 0 || !wouldBlock())
            close();
        return;
    }
}

void RelayConnection::judgeAgain()
{
    if (phase_ != Phase::Relaying || !allowedOnce_)
        return;
    const AccountFilter* account = context_.account(uid_);
    if (account == nullptr)
        return;
    const std::optional<double> month =
        account->trafficLimitOn() ? context_.monthlyTrafficMB(*account) : std::optional<double>(0.0);
    const Refusal refusal = account->judge(facts_, month, context_.timeOfDayMs()).refusal;
    if (refusal != Refusal::None) {
        context_.refused(uid_, facts_.host, destination_, refusal);
        close(true);
    }
}

}  // namespace keldrin::guard
