#include "shared/http/RequestTarget.h"

#include <gtest/gtest.h>

#include <ostream>

namespace keldrin::test {
namespace {

struct TargetCase {
    const char* name;
    bool authorityForm;  // a CONNECT target, else an absolute address
    QByteArray text;
    bool valid;
    QByteArray host;
    quint16 port;
    QByteArray pathAndQuery;
    QByteArray userInfo;
    QByteArray originForm;
};

// Google Test finds this function through argument lookup and uses it to print a parameter, so a
// failing row is shown by its name.
void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << c.name;
}

// The rows show these rules. A missing port means 80. The fragment is dropped. IPv6 brackets are
// removed. originForm() adds a leading '/' when the path is empty, so "?x=1" becomes "/?x=1". An
// authority has an empty path, the origin form "/", and a port it must include.
const TargetCase targetCases[] = {
    {"EveryPart", false, "http://kid:pw@a.test:8080/p/q?x=1&y#frag", true, "a.test", 8080, "/p/q?x=1&y", "kid:pw",
     "/p/q?x=1&y"},
    {"SchemeInCapitalsAndNoPort", false, "HTTP://A.test/", true, "A.test", 80, "/", "", "/"},
    {"HostOnly", false, "http://a.test", true, "a.test", 80, "", "", "/"},
    {"QueryWithoutPath", false, "http://a.test?x=1", true, "a.test", 80, "?x=1", "", "/?x=1"},
    {"Ipv6Address", false, "http://[::1]:81/v6", true, "::1", 81, "/v6", "", "/v6"},
    {"HttpsRefused", false, "https://a.test/", false, "", 0, "", "", ""},
    {"OriginFormRefused", false, "/index.html", false, "", 0, "", "", ""},
    {"PortZeroRefused", false, "http://a.test:0/", false, "", 0, "", "", ""},
    {"PortTooBigRefused", false, "http://a.test:65536/", false, "", 0, "", "", ""},
    {"NoHostRefused", false, "http://:80/", false, "", 0, "", "", ""},
    {"Authority", true, "a.test:443", true, "a.test", 443, "", "", "/"},
    {"AuthorityIpv6", true, "[::1]:8443", true, "::1", 8443, "", "", "/"},
    {"AuthorityWithoutPortRefused", true, "a.test", false, "", 0, "", "", ""},
    {"AuthorityPortZeroRefused", true, "a.test:0", false, "", 0, "", "", ""},
    {"AuthorityWithoutHostRefused", true, ":443", false, "", 0, "", "", ""},
    {"AuthorityWithPathRefused", true, "a.test:443/x", false, "", 0, "", "", ""},
    {"AbsoluteAddressIsNoAuthority", true, "http://a.test:80/", false, "", 0, "", "", ""},
};

class RequestTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(RequestTargetTest, ParsesThePartsOrRefuses)
{
    const TargetCase& row = GetParam();
    const std::optional<RequestTarget> target =
        row.authorityForm ? RequestTarget::fromAuthority(row.text) : RequestTarget::fromAbsoluteUrl(row.text);
    // ASSERT ends the test on a mismatch, so the member checks below never use an empty optional.
    ASSERT_EQ(target.has_value(), row.valid);
    if (!target)
        return;
    EXPECT_EQ(target->host, row.host);
    EXPECT_EQ(target->port, row.port);
    EXPECT_EQ(target->pathAndQuery, row.pathAndQuery);
    EXPECT_EQ(target->userInfo, row.userInfo);
    EXPECT_EQ(target->originForm(), row.originForm);
}

// Each test instance is named after its row. The names must therefore stay unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RequestTargetTest, ::testing::ValuesIn(targetCases),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keldrin::test
