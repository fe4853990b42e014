#include "enforcer/proxy/HttpProxyListener.h"
#include "enforcer/proxy/ProxyAnswers.h"

#include "ProxyTestPeers.h"

#include <QNetworkInterface>

#include <gtest/gtest.h>

namespace keldrin::enforcer::test {
namespace {

class ProxyListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plain.setEvents(&events);
        ASSERT_EQ(plain.open(), QString());
        tunnel.setKind(ProxyKind::Tunnel);
        tunnel.setEvents(&events);
        ASSERT_EQ(tunnel.open(), QString());
    }

    QByteArray request(const QByteArray& path, const QByteArray& extra = {}) const
    {
        const QByteArray hostPort = "127.0.0.1:" + QByteArray::number(origin.port());
        return "GET http://" + hostPort + path + " HTTP/1.1\r\nHost: " + hostPort + "\r\n" + extra + "\r\n";
    }

    // One request on a new connection; the answer as received up to its end.
    QByteArray fetch(const QByteArray& bytes, HttpProxyListener& listener)
    {
        BrowserConnection browser(listener.port());
        browser.send(bytes);
        browser.waitAnswers();
        return browser.received();
    }

    // The listener still serves an ordinary request.
    void expectAlive()
    {
        origin.mode = TestOrigin::Mode::Answer;
        const QByteArray answer = fetch(request("/alive"), plain);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.constData();
        EXPECT_TRUE(answer.endsWith(origin.body));
    }

    TestOrigin origin;
    RecordingEvents events;
    ListeningPorts listeningPorts;  // shared, as the enforcer's two listeners share theirs
    HttpProxyListener plain{listeningPorts};
    HttpProxyListener tunnel{listeningPorts};
};

// Bytes whose place in the stream shows: a lost, doubled or moved part fails.
QByteArray patterned(qsizetype size, int period)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % period + (i / 4096) % 3);
    return bytes;
}

TEST_F(ProxyListenerTest, RequestRefusedByTheHandlerGetsItsAnswerAndNoServerIsContacted)
{
    struct Case {
        const char* name;
        HttpProxyListener& listener;
        QByteArray request;  // "ORIGIN" stands for the test origin's host:port
        QByteArray answer;  // what the handler answers
    };
    const Case cases[] = {
        {"plainRequest", plain, "GET http://ORIGIN/x HTTP/1.1\r\nHost: ORIGIN\r\n\r\n",
         "HTTP/1.1 403 Forbidden\r\n\r\nno"},
        {"tunnelWithEarlyBytes", tunnel, "CONNECT ORIGIN HTTP/1.1\r\n\r\nhello", "HTTP/1.0 403 Forbidden\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.headers.clear();
        events.decide = [&c](ClientHeader& header) { header.returnContent = c.answer; };
        BrowserConnection browser(c.listener.port());
        browser.send(QByteArray(c.request).replace("ORIGIN", "127.0.0.1:" + QByteArray::number(origin.port())));
        ASSERT_TRUE(browser.waitClosed());
        EXPECT_EQ(browser.received(), c.answer);
        EXPECT_EQ(origin.connections, 0);
        EXPECT_EQ(events.headers.size(), 1u);
    }
}

TEST_F(ProxyListenerTest, AllowedRequestIsForwardedInOriginFormToTheHostOfTheAddress)
{
    const QByteArray hostPort = "127.0.0.1:" + QByteArray::number(origin.port());
    const QByteArray sent = "GET http://user:pw@" + hostPort
        + "/a/b?q=1#frag HTTP/1.1\r\nHost: evil.test\r\nProxy-Connection: keep-alive\r\n"
          "Accept: */*\r\n\r\n";
    const QByteArray answer = fetch(sent, plain);

    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(answer.endsWith(origin.body));
    ASSERT_EQ(origin.requests.size(), 1);
    EXPECT_EQ(origin.requests[0], "GET /a/b?q=1 HTTP/1.1\r\nHost: " + hostPort + "\r\nAccept: */*\r\n\r\n");

    ASSERT_EQ(events.headers.size(), 1u);
    const ClientHeader& header = events.headers[0];
    EXPECT_EQ(header.url, QString::fromLatin1("http://user:pw@" + hostPort + "/a/b?q=1#frag"));
    EXPECT_EQ(header.header, sent);
    EXPECT_EQ(header.proto, "http");
    EXPECT_EQ(header.user, "user");
    EXPECT_EQ(header.pass, "pw");
    EXPECT_EQ(header.host, "127.0.0.1");
    EXPECT_EQ(header.port, QString::number(origin.port()));
    EXPECT_EQ(header.path, "/a/b?q=1");
    EXPECT_EQ(header.hdrHost, "evil.test");
    EXPECT_EQ(events.clientHosts, std::vector<QString>{"127.0.0.1"});
    EXPECT_EQ(events.clientData, sent);
    EXPECT_EQ(events.remoteData, answer);
}

TEST_F(ProxyListenerTest, EveryRequestOfAKeptAliveConnectionRaisesTheHeaderEvent)
{
    events.decide = [](ClientHeader& header) {
        if (header.path == "/blocked")
            header.returnContent = "HTTP/1.1 403 Forbidden\r\n\r\n";
    };
    BrowserConnection browser(plain.port());
    browser.send(request("/one"));
    ASSERT_TRUE(browser.waitAnswers(1));
    browser.send(request("/two") + request("/blocked"));  // the second one sent ahead
    ASSERT_TRUE(browser.waitClosed());

    EXPECT_EQ(completeAnswers(browser.received(), true), 3);
    EXPECT_TRUE(browser.received().endsWith("HTTP/1.1 403 Forbidden\r\n\r\n"));
    ASSERT_EQ(events.headers.size(), 3u);
    EXPECT_EQ(events.headers[1].path, "/two");
    EXPECT_EQ(events.headers[1].header, request("/two"));
    EXPECT_EQ(origin.requests.size(), 2);
    EXPECT_EQ(origin.connections, 1);  // the server connection is kept for the next request
}

TEST_F(ProxyListenerTest, ListenersRefuseTheOtherKindOfRequest)
{
    const QByteArray connect =
        "CONNECT 127.0.0.1:" + QByteArray::number(origin.port()) + " HTTP/1.1\r\nHost: x\r\n\r\n";
    EXPECT_EQ(fetch(connect, plain), ProxyAnswers::tunnelClosed());
    EXPECT_TRUE(ProxyAnswers::tunnelClosed().startsWith("HTTP/1.0 403 Closed\r\n"));
    EXPECT_EQ(fetch(request("/"), tunnel), ProxyAnswers::httpClosed());
    EXPECT_EQ(origin.connections, 0);
}

TEST_F(ProxyListenerTest, TunnelIsAnnouncedToTheHandlerThenRelaysBytesBothWays)
{
    origin.mode = TestOrigin::Mode::Echo;
    const QByteArray authority = "127.0.0.1:" + QByteArray::number(origin.port());
    BrowserConnection browser(tunnel.port());
    browser.send("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\nearly");
    const QByteArray established = ProxyAnswers::tunnelEstablished();
    ASSERT_TRUE(browser.waitBytes(established.size() + 5));
    EXPECT_EQ(browser.received(), established + "early");
    browser.send("ping");
    ASSERT_TRUE(browser.waitBytes(established.size() + 9));
    EXPECT_EQ(browser.received(), established + "earlyping");
    const QByteArray big = patterned(5 * 1024 * 1024, 17);  // through the back-pressure both ways
    browser.send(big);
    ASSERT_TRUE(browser.waitBytes(established.size() + 9 + big.size(), 30000));
    EXPECT_EQ(browser.received(), established + "earlyping" + big);

    ASSERT_EQ(events.headers.size(), 1u);
    const ClientHeader& header = events.headers[0];
    EXPECT_EQ(header.proto, "https");
    EXPECT_EQ(header.url, QString::fromLatin1(authority));
    EXPECT_EQ(header.host, "127.0.0.1");
    EXPECT_EQ(header.port, QString::number(origin.port()));
    EXPECT_EQ(header.hdrHost, QString::fromLatin1(authority));
    EXPECT_TRUE(header.header.startsWith("CONNECT " + authority + " HTTP/1.1\r\n"));
    EXPECT_EQ(events.clientHosts, std::vector<QString>{"127.0.0.1"});
    // What the destination sends is shown to the handler; the browser's bytes are not.
    EXPECT_EQ(events.remoteData, "earlyping" + big);
    EXPECT_TRUE(events.clientData.isEmpty());
}

TEST_F(ProxyListenerTest, ConnectionsTheAdmissionRefusesAreClosedBeforeAnyEvent)
{
    std::vector<qintptr> asked;
    bool admit = false;
    const ClientAdmission admission = [&](qintptr descriptor) {
        asked.push_back(descriptor);
        return admit;
    };
    plain.setAdmission(admission);
    tunnel.setAdmission(admission);
    for (HttpProxyListener* listener : {&plain, &tunnel}) {
        BrowserConnection browser(listener->port());
        browser.send(listener == &plain ? request("/x") : "CONNECT 127.0.0.1:1 HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(browser.waitClosed());
        EXPECT_TRUE(browser.received().isEmpty());
    }
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(events.headers.empty());
    EXPECT_EQ(origin.connections, 0);
    EXPECT_EQ(plain.clientCount() + tunnel.clientCount(), 0);

    admit = true;
    expectAlive();
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(ProxyListenerTest, NextHopGetsTheAbsoluteRequestWithBasicAuthorization)
{
    TestOrigin upstream;
    upstream.requiredLine = "Proxy-Authorization: Basic " + QByteArray("kid:s3cret").toBase64();
    plain.close();
    plain.setNextHop({QStringLiteral("127.0.0.1"), upstream.port(), QStringLiteral("kid"), QStringLiteral("s3cret")});
    ASSERT_EQ(plain.open(), QString());

    const QByteArray answer = fetch(request("/via", "Proxy-Authorization: Basic browser\r\n"), plain);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.constData();
    ASSERT_EQ(upstream.requests.size(), 1);
    EXPECT_TRUE(upstream.requests[0].startsWith("GET http://127.0.0.1:" + QByteArray::number(origin.port())
                                                + "/via HTTP/1.1\r\n"));
    EXPECT_FALSE(upstream.requests[0].contains("browser"));
    EXPECT_EQ(origin.connections, 0);

    // The handler may send a request past the next hop.
    events.decide = [](ClientHeader& header) { header.ignoreNextHopProxy = true; };
    EXPECT_TRUE(fetch(request("/direct"), plain).endsWith(origin.body));
    EXPECT_EQ(origin.requests.size(), 1);
}

TEST_F(ProxyListenerTest, RequestsToTheProxysOwnPortsAreRefused)
{
    for (const QByteArray& host : {QByteArray("127.0.0.1"), QByteArray("localhost"), QByteArray("0.0.0.0")}) {
        for (const quint16 port : {plain.port(), tunnel.port()}) {
            const QByteArray target = host + ":" + QByteArray::number(port);
            SCOPED_TRACE(target.constData());
            EXPECT_EQ(fetch("GET http://" + target + "/ HTTP/1.1\r\nHost: x\r\n\r\n", plain), ProxyAnswers::httpLoop());
            EXPECT_EQ(fetch("CONNECT " + target + " HTTP/1.1\r\n\r\n", tunnel), ProxyAnswers::tunnelClosed());
        }
    }
    expectAlive();
}

TEST_F(ProxyListenerTest, OwnPortsAreThoseOfTheOpenListenersSharingTheSet)
{
    const auto get = [this](quint16 port) {
        return fetch("GET http://127.0.0.1:" + QByteArray::number(port) + "/ HTTP/1.1\r\n\r\n", plain);
    };
    // Another proxy's listener is an ordinary server: it gets the request (and
    // refuses its origin form, which comes back through ours).
    ListeningPorts otherProxysPorts;
    HttpProxyListener other(otherProxysPorts);
    ASSERT_EQ(other.open(), QString());
    EXPECT_EQ(get(other.port()), ProxyAnswers::httpBadRequest());

    // A closed listener's port is no longer ours: nothing answers there.
    const quint16 tunnelPort = tunnel.port();
    tunnel.close();
    EXPECT_EQ(get(tunnelPort), ProxyAnswers::httpBadGateway());
    EXPECT_EQ(get(plain.port()), ProxyAnswers::httpLoop());
}

// A hostile or malformed request: the answer it gets and whether a server may
// have seen its header.
struct HostileCase {
    const char* name;
    QByteArray request;  // "ORIGIN" stands for the test origin's host:port
    QByteArray answer;  // the expected answer; "200" for a request that is served
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileRequestTest : public ProxyListenerTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileRequestTest, GetsItsAnswerAndTheProxyStaysAlive)
{
    QByteArray bytes = GetParam().request;
    bytes.replace("ORIGIN", "127.0.0.1:" + QByteArray::number(origin.port()));
    BrowserConnection browser(plain.port());
    browser.send(bytes);
    if (GetParam().answer == "200") {
        ASSERT_TRUE(browser.waitAnswers());
        EXPECT_TRUE(browser.received().startsWith("HTTP/1.1 200 OK")) << browser.received().constData();
        ASSERT_EQ(origin.requests.size(), 1);
        EXPECT_TRUE(origin.requests[0].contains("\r\nTransfer-Encoding: chunked\r\n"));
    } else {
        ASSERT_TRUE(browser.waitClosed());
        EXPECT_EQ(browser.received(), GetParam().answer);
        for (const QByteArray& seen : origin.requests)
            EXPECT_FALSE(seen.contains("SMUGGLED")) << seen.constData();
    }
    expectAlive();
}

const QByteArray badRequest = ProxyAnswers::httpBadRequest();
const QByteArray post = "POST http://ORIGIN/ HTTP/1.1\r\nHost: ORIGIN\r\n";
const QByteArray smuggled = "GET http://ORIGIN/SMUGGLED HTTP/1.1\r\nHost: ORIGIN\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, HostileRequestTest,
    ::testing::Values(
        HostileCase{"LengthWithChunked",
                    post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, badRequest},
        HostileCase{"ChunkedCapitalisedIsChunked", post + "Transfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
                    "200"},
        HostileCase{"ChunkedWithComma", post + "Transfer-Encoding: chunked,\r\n\r\n0\r\n\r\n", badRequest},
        HostileCase{"TwoTransferEncodings",
                    post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n0\r\n\r\n", badRequest},
        HostileCase{"GzipChunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", badRequest},
        HostileCase{"ChunkedOnHttp10", "POST http://ORIGIN/ HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
                    badRequest},
        HostileCase{"TwoContentLengths", post + "Content-Length: 1\r\nContent-Length: 20\r\n\r\nx", badRequest},
        HostileCase{"BadChunkSize", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + smuggled, badRequest},
        HostileCase{"HugeChunkSize", post + "Transfer-Encoding: chunked\r\n\r\n1ffffffffffffffffff\r\n" + smuggled,
                    badRequest},
        HostileCase{"OversizedRequestLine", "GET http://ORIGIN/" + QByteArray(70000, 'a') + " HTTP/1.1\r\n\r\n",
                    badRequest},
        HostileCase{"OversizedHeader",
                    "GET http://ORIGIN/ HTTP/1.1\r\n"
                        + QByteArray("X-Pad: ").append(QByteArray(1000, 'p')).append("\r\n").repeated(70) + "\r\n",
                    badRequest},
        HostileCase{"BareLf", "GET http://ORIGIN/ HTTP/1.1\nHost: ORIGIN\n\n", badRequest},
        HostileCase{"BareCr", "GET http://ORIGIN/ HTTP/1.1\r\nHost: ORIGIN\rX: y\r\n\r\n", badRequest},
        HostileCase{"FoldedHeader", "GET http://ORIGIN/ HTTP/1.1\r\nX-A: 1\r\n  folded\r\n\r\n", badRequest},
        HostileCase{"NulByte", QByteArray("GET http://ORIGIN/ HTTP/1.1\r\nX-A: a\0b\r\n\r\n", 40), badRequest},
        HostileCase{"NoMethod", "http://ORIGIN/ HTTP/1.1\r\nHost: ORIGIN\r\n\r\n", badRequest},
        HostileCase{"BlankBeforeColon", "GET http://ORIGIN/ HTTP/1.1\r\nHost : ORIGIN\r\n\r\n", badRequest},
        HostileCase{"TwoHostLines", "GET http://ORIGIN/ HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", badRequest},
        HostileCase{"OriginForm", "GET / HTTP/1.1\r\nHost: ORIGIN\r\n\r\n", badRequest},
        HostileCase{"Http09", "GET http://ORIGIN/\r\n\r\n", badRequest},
        HostileCase{"HttpsAddress", "GET https://ORIGIN/ HTTP/1.1\r\n\r\n", badRequest},
        HostileCase{"Garbage", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", badRequest},
        HostileCase{"ConnectionNamesContentLength",
                    post + "Content-Length: 60\r\nConnection: keep-alive, Content-Length\r\n\r\n" + smuggled,
                    badRequest},
        HostileCase{"ConnectionNamesTransferEncoding",
                    post + "Transfer-Encoding: chunked\r\nConnection: transfer-encoding\r\n\r\n0\r\n\r\n" + smuggled,
                    badRequest},
        HostileCase{"ProxyConnectionNamesContentLength",
                    post + "Content-Length: 60\r\nProxy-Connection: \tCONTENT-LENGTH \r\n\r\n" + smuggled, badRequest},
        HostileCase{"ChunkDataNotEndedByCrLf",
                    post + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcXY0\r\n\r\n" + smuggled, badRequest},
        HostileCase{"ChunkDataEndedByLoneLf", post + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\n0\r\n\r\n" + smuggled,
                    badRequest},
        HostileCase{"HundredFieldsAreServed",
                    post + "Transfer-Encoding: chunked\r\n" + QByteArray("X-F: 1\r\n").repeated(98)
                        + "\r\n3\r\nabc\r\n0\r\n\r\n",
                    "200"},
        HostileCase{"TooManyFields", post + QByteArray("X-F: 1\r\n").repeated(100) + "\r\n",
                    ProxyAnswers::httpTooManyFields()},
        HostileCase{"SixteenThousandFields", post + QByteArray("X:1\r\n").repeated(16000) + "\r\n",
                    ProxyAnswers::httpTooManyFields()}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(ProxyListenerTest, MalformedConnectGetsTheTunnelAnswer)
{
    EXPECT_EQ(fetch("CONNECT nohost HTTP/1.1\r\n\r\n", tunnel), ProxyAnswers::tunnelBadRequest());
    EXPECT_EQ(fetch("CONNECT a:1 HTTP/1.1\nX: y\n\n", tunnel), ProxyAnswers::tunnelBadRequest());
}

// What the browser gets when the server fails.
struct ServerFault {
    const char* name;
    TestOrigin::Mode mode;
    bool partialAnswer;  // the answer had begun: the connection just closes
};

void PrintTo(const ServerFault& c, std::ostream* os)
{
    *os << c.name;
}

class ServerFaultTest : public ProxyListenerTest, public ::testing::WithParamInterface<ServerFault> {};

TEST_P(ServerFaultTest, EndsInBadGatewayOrClosedConnection)
{
    plain.close();
    ASSERT_TRUE(plain.setTimeouts(2000, 300));
    ASSERT_EQ(plain.open(), QString());
    origin.mode = GetParam().mode;
    BrowserConnection browser(plain.port());
    browser.send(request("/"));
    ASSERT_TRUE(browser.waitClosed());
    if (GetParam().partialAnswer)
        EXPECT_TRUE(browser.received().startsWith("HTTP/1.1 200 OK\r\nContent-Length: "));
    else
        EXPECT_EQ(browser.received(), ProxyAnswers::httpBadGateway());
    EXPECT_TRUE(waitFor([&] { return plain.clientCount() == 0; }));
    expectAlive();
}

INSTANTIATE_TEST_SUITE_P(Table, ServerFaultTest,
                         ::testing::Values(ServerFault{"NeverAnswers", TestOrigin::Mode::Silent, false},
                                           ServerFault{"ResetBeforeAnswer", TestOrigin::Mode::ResetBeforeAnswer, false},
                                           ServerFault{"ResetMidAnswer", TestOrigin::Mode::ResetMidAnswer, true},
                                           ServerFault{"StallsMidAnswer", TestOrigin::Mode::SlowBigAnswer, true}),
                         [](const ::testing::TestParamInfo<ServerFault>& info) {
                             return std::string(info.param.name);
                         });

// A server's answer whose framing a careless proxy gets wrong: the same answer
// is given to two requests sent one after the other on one connection.
struct AnswerFramingCase {
    const char* name;
    QByteArray answer;  // what the server sends for each request
    QByteArray received;  // what the browser gets per request; empty: the 502 answer and a close
};

void PrintTo(const AnswerFramingCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnswerFramingTest : public ProxyListenerTest, public ::testing::WithParamInterface<AnswerFramingCase> {};

TEST_P(AnswerFramingTest, AnswerEndsWhereItsStatusAndChunksSay)
{
    origin.mode = TestOrigin::Mode::Raw;
    origin.body = GetParam().answer;
    const QByteArray expected = GetParam().received;
    BrowserConnection browser(plain.port());
    browser.send(request("/one"));
    if (expected.isEmpty()) {
        ASSERT_TRUE(browser.waitClosed());
        EXPECT_EQ(browser.received(), ProxyAnswers::httpBadGateway());
    } else {
        ASSERT_TRUE(browser.waitBytes(expected.size()));
        browser.send(request("/two"));
        ASSERT_TRUE(browser.waitBytes(2 * expected.size()));
        EXPECT_FALSE(browser.waitBytes(2 * expected.size() + 1, 100));  // nothing stray follows
        EXPECT_EQ(browser.received(), expected + expected);
        EXPECT_FALSE(browser.closed());
        EXPECT_EQ(origin.requests.size(), 2);
    }
    expectAlive();
}

const QByteArray noContent = "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n";
const QByteArray chunkedHeader = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, AnswerFramingTest,
    ::testing::Values(
        AnswerFramingCase{"NoContentHasNoBody", noContent, noContent},
        AnswerFramingCase{"NotModifiedHasNoBody", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n",
                          "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n"},
        AnswerFramingCase{"StrayBytesAfterNoContentAreNotPassedOn",
                          noContent + "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nbad", noContent},
        AnswerFramingCase{
            "InterimAnswerHasNoBody",
            "HTTP/1.1 100 Continue\r\nContent-Length: 4\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
            "HTTP/1.1 100 Continue\r\nContent-Length: 4\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
        AnswerFramingCase{"ChunkedAnswer", chunkedHeader + "3\r\nabc\r\n0\r\n\r\n",
                          chunkedHeader + "3\r\nabc\r\n0\r\n\r\n"},
        AnswerFramingCase{"ChunkDataNotEndedByCrLf", chunkedHeader + "3\r\nabcXY0\r\n\r\n", ""},
        AnswerFramingCase{"ChunkDataEndedByLoneLf", chunkedHeader + "3\r\nabc\n0\r\n\r\n", ""}),
    [](const ::testing::TestParamInfo<AnswerFramingCase>& info) { return std::string(info.param.name); });

TEST_F(ProxyListenerTest, UnreachableServerGetsBadGateway)
{
    quint16 closedPort = 0;
    {
        TestOrigin gone;
        closedPort = gone.port();
    }
    const QByteArray target = "127.0.0.1:" + QByteArray::number(closedPort);
    EXPECT_EQ(fetch("GET http://" + target + "/ HTTP/1.1\r\n\r\n", plain), ProxyAnswers::httpBadGateway());
    EXPECT_EQ(fetch("CONNECT " + target + " HTTP/1.1\r\n\r\n", tunnel), ProxyAnswers::tunnelBadGateway());
    EXPECT_EQ(fetch("GET http://no-such-host.invalid/ HTTP/1.1\r\n\r\n", plain), ProxyAnswers::httpBadGateway());
}

TEST_F(ProxyListenerTest, AnswerEndedByTheServerClosingReachesTheBrowserWhole)
{
    origin.mode = TestOrigin::Mode::CloseDelimited;
    BrowserConnection browser(plain.port());
    browser.send(request("/"));
    ASSERT_TRUE(browser.waitClosed());
    EXPECT_EQ(browser.received(), "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + origin.body);
}

TEST_F(ProxyListenerTest, BigUploadAndBigAnswerArriveWholeThroughTheBackPressure)
{
    // More than the system's socket buffers and the proxy's high-water mark hold,
    // so writes go out in parts and reading pauses and resumes on both sides; the
    // upload starts while the server is still being connected.
    const QByteArray upload = patterned(6 * 1024 * 1024, 23);
    origin.body = patterned(9 * 1024 * 1024, 19);
    const QByteArray hostPort = "127.0.0.1:" + QByteArray::number(origin.port());
    BrowserConnection browser(plain.port());
    browser.send("POST http://" + hostPort + "/up HTTP/1.1\r\nHost: " + hostPort
                 + "\r\nContent-Length: " + QByteArray::number(upload.size()) + "\r\n\r\n" + upload);
    ASSERT_TRUE(browser.waitAnswers(1, 30000));

    ASSERT_EQ(origin.requests.size(), 1);
    EXPECT_TRUE(origin.requests[0].endsWith("\r\n\r\n" + upload));
    EXPECT_EQ(completeAnswers(browser.received(), false), 1);
    EXPECT_TRUE(browser.received().endsWith("\r\n\r\n" + origin.body));
    EXPECT_EQ(events.remoteData, browser.received());
    expectAlive();
}

TEST_F(ProxyListenerTest, BrowserLeavingMidAnswerDropsTheServerConnection)
{
    origin.mode = TestOrigin::Mode::SlowBigAnswer;
    BrowserConnection browser(plain.port());
    browser.send(request("/big"));
    ASSERT_TRUE(browser.waitBytes(1000));
    browser.abort();
    EXPECT_TRUE(waitFor([&] { return origin.disconnects == 1 && plain.clientCount() == 0; }));
    expectAlive();
}

TEST_F(ProxyListenerTest, SlowOrSilentBrowsersTimeOut)
{
    plain.close();
    ASSERT_TRUE(plain.setTimeouts(200, 300));
    ASSERT_EQ(plain.open(), QString());
    BrowserConnection silent(plain.port());
    BrowserConnection slow(plain.port());
    slow.send("GET http://127.0.0.1:1/ HTTP/1.1\r\nX-Slow: ");
    BrowserConnection idle(plain.port());
    idle.send(request("/"));
    ASSERT_TRUE(idle.waitAnswers());
    EXPECT_TRUE(silent.waitClosed(3000));
    EXPECT_TRUE(slow.waitClosed(3000));
    EXPECT_TRUE(idle.waitClosed(3000));
    EXPECT_EQ(plain.clientCount(), 0);
    expectAlive();
}

TEST_F(ProxyListenerTest, ClientsBeyondTheCapWaitUntilOneEnds)
{
    plain.close();
    ASSERT_TRUE(plain.setMaxClients(2));
    ASSERT_EQ(plain.open(), QString());
    EXPECT_EQ(plain.maxClients(), 2);
    origin.mode = TestOrigin::Mode::SlowBigAnswer;  // holds the first two connections
    BrowserConnection first(plain.port());
    first.send(request("/one"));
    BrowserConnection second(plain.port());
    second.send(request("/two"));
    ASSERT_TRUE(first.waitBytes(1000));
    ASSERT_TRUE(second.waitBytes(1000));

    origin.mode = TestOrigin::Mode::Answer;
    BrowserConnection third(plain.port());  // connected by the system, not yet accepted
    third.send(request("/three"));
    EXPECT_FALSE(third.waitAnswers(1, 300));
    EXPECT_EQ(plain.clientCount(), 2);
    EXPECT_EQ(origin.requests.size(), 2);

    first.abort();
    ASSERT_TRUE(third.waitAnswers());
    EXPECT_TRUE(third.received().endsWith(origin.body));
    EXPECT_FALSE(plain.setMaxClients(5));  // not while listening
}

TEST_F(ProxyListenerTest, SettingsAndLifecycle)
{
    EXPECT_NE(plain.port(), 0);
    EXPECT_FALSE(plain.setPort(1234));
    EXPECT_FALSE(plain.setKind(ProxyKind::Tunnel));
    EXPECT_FALSE(plain.setTimeouts(1, 1));

    HttpProxyListener second(listeningPorts);
    ASSERT_TRUE(second.setPort(plain.port()));
    EXPECT_FALSE(second.open().isEmpty());  // the port is taken
    EXPECT_FALSE(second.isListening());

    BrowserConnection browser(plain.port());
    browser.send("GET http://127.0.0.1:1/ HTTP/1.1\r\n");  // a header in progress
    ASSERT_TRUE(waitFor([&] { return plain.clientCount() == 1; }));
    plain.close();
    plain.close();  // harmless when closed
    EXPECT_FALSE(plain.isListening());
    EXPECT_TRUE(browser.waitClosed());
    EXPECT_TRUE(plain.setPort(0));
    ASSERT_EQ(plain.open(), QString());
    expectAlive();
}

TEST_F(ProxyListenerTest, ListensOnTheLoopbackAddressOnly)
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket socket;
        socket.connectToHost(address, plain.port());
        EXPECT_FALSE(socket.waitForConnected(2000)) << address.toString().toStdString();
    }
}

}  // namespace
}  // namespace keldrin::enforcer::test
