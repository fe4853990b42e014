/*
 * Table-driven check of rewriteRequestHeader: each row is a browser request in absolute form,
 * framed with HttpRequestFramer, turned into a RequestTarget from its URL, and rewritten either
 * for a direct server or for a next-hop proxy. The output must match the row's expected header
 * exactly.
 */
#include "enforcer/proxy/RequestRewrite.h"
#include "shared/http/HttpRequestFramer.h"
#include "shared/http/RequestTarget.h"

#include <gtest/gtest.h>

#include <ostream>

namespace keldrin::enforcer::test {
namespace {

// One row: viaNextHop picks origin form (false) or absolute form (true) for the request line.
struct RewriteCase {
    const char* name;
    QByteArray request;  // as the browser sends it
    bool viaNextHop;
    // A complete header line with its CRLF, appended only when viaNextHop is set; the direct row
    // with it filled shows it is dropped otherwise.
    QByteArray nextHopAuthorization;
    QByteArray expected;  // the header sent on
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const RewriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// The expected headers are the proxy's established output, byte for byte: a row
// that has to change changes what servers and next hops receive.
const RewriteCase rewriteCases[] = {
    {"OriginFormKeepsPathAndQueryDropsFragmentAndUserInfo",
     "GET http://u:p@127.0.0.1:8000/a/b?q=1#frag HTTP/1.1\r\nHost: elsewhere.test\r\nAccept: */*\r\n"
     "x-Lower-case:   spaced value  \r\n\r\n",
     false, "", "GET /a/b?q=1 HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nAccept: */*\r\nx-Lower-case: spaced value\r\n\r\n"},
    {"NoPathBecomesSlash", "GET http://127.0.0.1:8000 HTTP/1.1\r\n\r\n", false, "",
     "GET / HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n\r\n"},
    {"QueryWithoutPathGetsSlash", "GET http://127.0.0.1:8000?x=1#f HTTP/1.1\r\n\r\n", false, "",
     "GET /?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n\r\n"},
    {"Ipv6HostInBrackets", "GET http://[::1]:8000/six HTTP/1.1\r\nHost: [::1]:8000\r\n\r\n", false, "",
     "GET /six HTTP/1.1\r\nHost: [::1]:8000\r\n\r\n"},
    {"Port80LeftOutOfTheHostLine", "GET http://a.test:80/x HTTP/1.1\r\n\r\n", true, "",
     "GET http://a.test:80/x HTTP/1.1\r\nHost: a.test\r\n\r\n"},
    {"HopByHopAndConnectionNamedFieldsDropped",
     "DELETE http://127.0.0.1:8000/item HTTP/1.1\r\nHost: h\r\nConnection: X-Trace , keep-alive\r\n"
     "Proxy-Connection: X-Other\r\nKeep-Alive: 300\r\nProxy-Authorization: Basic abc\r\nTE: trailers\r\n"
     "Upgrade: websocket\r\nX-Trace: 1\r\nx-other: 2\r\nX-Traced: 3\r\nAccept: text/html\r\n\r\n",
     false, "", "DELETE /item HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nX-Traced: 3\r\nAccept: text/html\r\n\r\n"},
    {"TransferEncodingNormalisedToChunked",
     "POST http://127.0.0.1:8000/up HTTP/1.1\r\nTransfer-Encoding:  CHUNKED \r\nContent-Type: text/plain\r\n\r\n"
     "0\r\n\r\n",
     false, "",
     "POST /up HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nTransfer-Encoding: chunked\r\nContent-Type: text/plain\r\n\r\n"},
    {"Http11CloseKeptAsTheLastLine", "GET http://127.0.0.1:8000/ HTTP/1.1\r\nConnection: close\r\nAccept: */*\r\n\r\n",
     false, "", "GET / HTTP/1.1\r\nHost: 127.0.0.1:8000\r\nAccept: */*\r\nConnection: close\r\n\r\n"},
    {"Http10GetsClose", "GET http://127.0.0.1:8000/ HTTP/1.0\r\n\r\n", false, "",
     "GET / HTTP/1.0\r\nHost: 127.0.0.1:8000\r\nConnection: close\r\n\r\n"},
    {"Http10KeepAliveSaysSo", "GET http://127.0.0.1:8000/ HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", false, "",
     "GET / HTTP/1.0\r\nHost: 127.0.0.1:8000\r\nConnection: keep-alive\r\n\r\n"},
    {"NextHopGetsTheAbsoluteFormAndItsAuthorization",
     "GET http://u:p@a.test/p?q#f HTTP/1.1\r\nProxy-Authorization: Basic browser\r\nAccept: */*\r\n\r\n", true,
     "Proxy-Authorization: Basic a2lkOnMzY3JldA==\r\n",
     "GET http://u:p@a.test/p?q#f HTTP/1.1\r\nHost: a.test\r\nAccept: */*\r\n"
     "Proxy-Authorization: Basic a2lkOnMzY3JldA==\r\n\r\n"},
    {"NextHopAuthorizationBeforeConnectionClose", "HEAD http://a.test:8080 HTTP/1.0\r\n\r\n", true,
     "Proxy-Authorization: Basic a2lkOnMzY3JldA==\r\n",
     "HEAD http://a.test:8080 HTTP/1.0\r\nHost: a.test:8080\r\nProxy-Authorization: Basic a2lkOnMzY3JldA==\r\n"
     "Connection: close\r\n\r\n"},
    {"DirectRequestCarriesNoNextHopAuthorization", "GET http://127.0.0.1:8000/d HTTP/1.1\r\n\r\n", false,
     "Proxy-Authorization: Basic a2lkOnMzY3JldA==\r\n", "GET /d HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n\r\n"},
};

// The rows show the rules: Host is rebuilt from the target with port 80 left out, userinfo and
// fragment survive only in next-hop absolute form, fields named in Connection or Proxy-Connection
// are dropped by exact name in any case (X-Traced stays), HTTP/1.0 gets Connection: close unless
// it asked for keep-alive, and the authorization and close lines go last.
class RequestRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RequestRewriteTest, ProducesTheForwardedHeader)
{
    const RewriteCase& row = GetParam();
    HttpRequestFramer request;
    qsizetype pos = 0;
    // The whole row, chunked body included, is fed at once; only a complete header lets the
    // rewrite run.
    ASSERT_EQ(request.feed(row.request.constData(), row.request.size(), pos),
              HttpRequestFramer::Result::HeaderComplete);
    // The target comes from the request line's URL, not the Host field, which is why a Host such
    // as elsewhere.test is replaced.
    const std::optional<RequestTarget> target = RequestTarget::fromAbsoluteUrl(request.url());
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(rewriteRequestHeader(request, *target, row.viaNextHop, row.nextHopAuthorization), row.expected);
}

// Test names come from each row's name, so names must stay unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, RequestRewriteTest, ::testing::ValuesIn(rewriteCases),
                         [](const ::testing::TestParamInfo<RewriteCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace keldrin::enforcer::test
