// The listener's parts that need no network: reading a ClientHello and a
// request's facts, the control channel's frames, the traffic counts.

#include "guard/webfilter/AccountFilter.h"
#include "guard/webfilter/AccountWebPolicy.h"
#include "guard/webfilter/ClientHello.h"
#include "guard/webfilter/TrafficCounts.h"
#include "guard/webfilter/WebRequestFacts.h"
#include "shared/webfilter/RuleLists.h"
#include "tests/guard/webfilter/ClientHelloBytes.h"
#include "tests/support/FakeClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace keldrin::guard {
namespace {

using Status = ClientHello::Status;

// The server name is empty in every row that is not Complete, and in the Complete row whose hello
// has no server_name extension.
struct HelloCase {
    const char* name;
    QByteArray bytes;
    Status status;
    QByteArray serverName;
};

// Takes the bytes by value, so shared arrays such as kHello stay unchanged. `at` must lie inside
// the array.
QByteArray withByte(QByteArray bytes, qsizetype at, char value)
{
    bytes[at] = value;
    return bytes;
}

// gtest prints the row's name in failure messages instead of dumping its bytes.
void PrintTo(const HelloCase& row, std::ostream* out)
{
    *out << row.name;
}

class ClientHelloTest : public testing::TestWithParam<HelloCase> {};

TEST_P(ClientHelloTest, ReadsTheServerNameOrRefuses)
{
    const HelloCase& row = GetParam();
    const ClientHello hello = ClientHello::parse(row.bytes);
    EXPECT_EQ(hello.status, row.status);
    EXPECT_EQ(hello.serverName, row.serverName);
}

const QByteArray kHello = test::clientHelloBytes("www.example.test");

// The "a.test" handshake is 77 bytes. In 40-byte records it spans two records, so index 45 (5
// header bytes plus 40 handshake bytes) is the first byte of the second record's header. In 4-byte
// records it needs 20 records, which gives the more_than_16_records case. The last row expects
// NeedMore rather than Malformed: a length past the given bytes reads as input still to come.
INSTANTIATE_TEST_SUITE_P(
    Hellos, ClientHelloTest,
    testing::Values(
        HelloCase{"whole", kHello, Status::Complete, "www.example.test"},
        HelloCase{"in_records_of_40_bytes", test::clientHelloBytes("a.test", 40), Status::Complete, "a.test"},
        HelloCase{"without_server_name", test::clientHelloBytes({}), Status::Complete, {}},
        HelloCase{"first_bytes_only", kHello.first(30), Status::NeedMore, {}},
        HelloCase{"plain_http", "GET / HTTP/1.1\r\n", Status::NotTls, {}},
        HelloCase{"alert_record_after_start", withByte(test::clientHelloBytes("a.test", 40), 45, '\x15'),
                  Status::Malformed, {}},
        HelloCase{"not_a_client_hello", withByte(kHello, 5, '\x02'), Status::Malformed, {}},
        HelloCase{"name_with_a_blank", test::clientHelloBytes("a b.test"), Status::Malformed, {}},
        HelloCase{"name_with_a_nul", test::clientHelloBytes(QByteArray("a\0b.test", 8)), Status::Malformed, {}},
        HelloCase{"more_than_16_records", test::clientHelloBytes("a.test", 4), Status::Malformed, {}},
        HelloCase{"length_beyond_the_record", withByte(kHello, 4, '\x7f'), Status::NeedMore, {}}),
    [](const testing::TestParamInfo<HelloCase>& info) { return info.param.name; });

// The "split.test" hello is 91 bytes (an 81-byte handshake in records of 50 and 31). Every shorter
// prefix must ask for more, and `needed` must lie above the cut and no higher than 91, so a reader
// can wait for that many bytes.
TEST(ClientHelloTest, EveryCutOfAHelloAsksForMoreAndNamesWhereToGoOn)
{
    const QByteArray hello = test::clientHelloBytes("split.test", 50);
    for (qsizetype cut = 1; cut < hello.size(); ++cut) {
        const ClientHello part = ClientHello::parse(hello.first(cut));
        ASSERT_EQ(part.status, Status::NeedMore) << cut;
        ASSERT_GT(part.needed, cut) << cut;
        ASSERT_LE(part.needed, hello.size()) << cut;
    }
}

TEST(ClientHelloTest, AHandshakeLargerThanTheBoundIsRefusedBeforeItArrives)
{
    QByteArray header("\x16\x03\x01\x00\x04\x01\x01\x00\x00", 9);  // a ClientHello of 64 KiB announced
    // Refused from these 9 bytes alone, without waiting for the announced body.
    EXPECT_EQ(ClientHello::parse(header).status, Status::Malformed);
}

struct FactsCase {
    const char* name;
    QByteArray method;
    QByteArray target;
    QByteArray hostField;
    // nullopt means httpRequestFacts refuses the request.
    std::optional<WebRequestFacts> facts;
};

void PrintTo(const FactsCase& row, std::ostream* out)
{
    *out << row.name;
}

class HttpRequestFactsTest : public testing::TestWithParam<FactsCase> {};

TEST_P(HttpRequestFactsTest, NamesTheHostTheServerWillServe)
{
    const FactsCase& row = GetParam();
    // Only the no_host_line row takes its host from this address.
    const TcpEndpoint destination = TcpEndpoint::ipv4(0x0a4d0002, 80);  // 10.77.0.2
    const std::optional<WebRequestFacts> facts = httpRequestFacts(row.method, row.target, row.hostField, destination);
    ASSERT_EQ(facts.has_value(), row.facts.has_value());
    if (facts) {
        EXPECT_EQ(facts->host, row.facts->host);
        EXPECT_EQ(facts->header, row.facts->header);
    }
}

// Per these rows: a port in the Host line stays in the rebuilt header but not in host. An absolute
// target is accepted with a Host line only when both name the same host, ignoring case. A Host
// line holding '@' or '/' is refused, and so is a target that is neither absolute, '/'-rooted nor
// '*'.
INSTANTIATE_TEST_SUITE_P(
    Requests, HttpRequestFactsTest,
    testing::Values(
        FactsCase{"host_line", "GET", "/a?b", "shop.test",
                  WebRequestFacts{"shop.test", "GET http://shop.test/a?b HTTP/1.1"}},
        FactsCase{"host_line_with_port", "GET", "/", "shop.test:8080",
                  WebRequestFacts{"shop.test", "GET http://shop.test:8080/ HTTP/1.1"}},
        FactsCase{"no_host_line", "GET", "/x", "", WebRequestFacts{"10.77.0.2", "GET http://10.77.0.2/x HTTP/1.1"}},
        FactsCase{"absolute_address", "GET", "http://shop.test/p", "",
                  WebRequestFacts{"shop.test", "GET http://shop.test/p HTTP/1.1"}},
        FactsCase{"absolute_address_and_the_same_host", "GET", "http://shop.test/p", "SHOP.test",
                  WebRequestFacts{"shop.test", "GET http://shop.test/p HTTP/1.1"}},
        FactsCase{"absolute_address_and_another_host", "GET", "http://other.test/", "shop.test", std::nullopt},
        FactsCase{"host_line_with_user_info", "GET", "/", "evil.test@shop.test", std::nullopt},
        FactsCase{"host_line_with_a_path", "GET", "/", "shop.test/evil", std::nullopt},
        FactsCase{"asterisk", "OPTIONS", "*", "shop.test", WebRequestFacts{"shop.test", "OPTIONS http://shop.test/ HTTP/1.1"}},
        FactsCase{"relative_target", "GET", "a/b", "shop.test", std::nullopt}),
    [](const testing::TestParamInfo<FactsCase>& info) { return info.param.name; });

TEST(PolicyFrameTest, FramesComeThroughInPiecesAndWhole)
{
    AccountWebPolicy kid;
    kid.uid = 1001;
    kid.name = QStringLiteral("kid");
    kid.trafficLimitOn = true;
    kid.trafficLimitMB = 100;
    kid.allowOnlySites = true;
    kid.allowedSites = {QStringLiteral("shop.test"), QString()};
    // An empty allowed site and an empty rule list are included so that they too must survive
    // encoding.
    kid.ruleLists = {{QStringLiteral("casino")}, {}, {QStringLiteral("poker")}};
    kid.internetHoursOn = true;
    kid.hoursBeginMs = 36'000'000;
    // The empty second frame checks that a frame with no policies is still delivered.
    const QByteArray stream = encodePolicyFrame({kid}) + encodePolicyFrame({});

    PolicyFrameReader reader;
    QString error;
    QList<QList<AccountWebPolicy>> frames;
    for (const char byte : stream) {
        reader.append(QByteArrayView(&byte, 1));
        // Drains every complete frame after each single-byte append, so the reader must keep
        // partial frames between appends.
        while (const auto frame = reader.next(&error))
            frames.append(*frame);
    }
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0], QList<AccountWebPolicy>{kid});
    EXPECT_TRUE(frames[1].isEmpty());
}

TEST(PolicyFrameTest, AnOversizedOrUnreadableFrameIsAnError)
{
    // Each stream is given whole; next must return no frame and set a non-empty error, and the hex
    // form names a failing stream.
    for (const QByteArray& stream : {QByteArray("\x7f\xff\xff\xff", 4), QByteArray("\x00\x00\x00\x03xyz", 7)}) {
        PolicyFrameReader reader;
        reader.append(stream);
        QString error;
        EXPECT_FALSE(reader.next(&error).has_value());
        EXPECT_FALSE(error.isEmpty()) << stream.toHex().constData();
    }
}

TEST(AccountFilterTest, OutsideTheInternetHoursEverythingIsRefused)
{
    AccountWebPolicy policy;
    policy.internetHoursOn = true;
    // Hours are milliseconds since midnight: 8 h is 28,800,000. Noon (43,200,000) lies inside the
    // window and 21 h outside.
    policy.hoursBeginMs = 8 * 3'600'000;
    policy.hoursEndMs = 20 * 3'600'000;
    const AccountFilter filter(policy);
    const WebRequestFacts request{QStringLiteral("shop.test"), "shop.test"};
    EXPECT_EQ(filter.judge(request, 0.0, 12 * 3'600'000).refusal, Refusal::None);
    const Judgement late = filter.judge(request, 0.0, 21 * 3'600'000);
    EXPECT_EQ(late.refusal, Refusal::InternetHours);
    EXPECT_EQ(late.reasons, QStringList{QStringLiteral("Reason: outside the internet hours.")});
}

// Traffic of 10.0 with a 10 MB limit already refuses, and a missing month figure refuses too.
// casino.test fails both the allowed list and the rule words and gets RuleWord, so the rule words
// are checked before the allowed list.
TEST(AccountFilterTest, NamesTheFirstCheckThatRefuses)
{
    AccountWebPolicy policy;
    policy.trafficLimitOn = true;
    policy.trafficLimitMB = 10;
    policy.allowOnlySites = true;
    policy.allowedSites = {QStringLiteral("shop.test")};
    policy.ruleLists = {{}, {QStringLiteral("casino")}};
    const AccountFilter filter(policy);
    EXPECT_TRUE(filter.limitedToAllowedSites());
    const auto judge = [&](const char* host, std::optional<double> month) {
        return filter.judge(WebRequestFacts{QString::fromLatin1(host), host}, month, 0).refusal;
    };
    EXPECT_EQ(judge("shop.test", 1.0), Refusal::None);
    EXPECT_EQ(judge("shop.test", 10.0), Refusal::TrafficLimit);
    EXPECT_EQ(judge("shop.test", std::nullopt), Refusal::TrafficLimit);
    EXPECT_EQ(judge("other.test", 1.0), Refusal::NotAllowedSite);
    EXPECT_EQ(judge("casino.test", 1.0), Refusal::RuleWord);
}

TEST(AccountFilterTest, TheBlockPageNamesTheCategoryOfARuleWordOrTheOwnRule)
{
    AccountWebPolicy policy;
    // b1 .. b8 empty but b2, then the own rules.
    policy.ruleLists = QList<QStringList>(9);
    policy.ruleLists[1] = {QStringLiteral("casino")};
    policy.ruleLists[8] = {QStringLiteral("skatepark")};
    const AccountFilter filter(policy);
    const auto reasonsFor = [&](const char* host) {
        return filter.judge(WebRequestFacts{QString::fromLatin1(host), host}, 0.0, 0).reasons;
    };
    const QString topic = RuleLists::topicOfList(1);
    // Asserted first so the expected text below holds a real topic name.
    ASSERT_FALSE(topic.isEmpty());
    EXPECT_EQ(reasonsFor("casino.test"),
              QStringList{QStringLiteral("Reason: the address holds a word of the category \"%1\".").arg(topic)});
    EXPECT_EQ(reasonsFor("skatepark.test"),
              QStringList{QStringLiteral("Reason: the address holds the word \"skatepark\" of the own rules.")});
    // A host holding no rule word gives no reasons.
    EXPECT_TRUE(reasonsFor("library.test").isEmpty());
}

class TrafficCountsTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    // One minute before the end of March, so advancing 120 s reaches April.
    test::FakeClock clock_{DateTime::fromCivil(2026, 3, 31, 23, 59, 0)};
};

// Counts are kept per account name and written only by flush, and a new object on the same folder
// reads them back. Setting the clock back to March shows 500 again after April's flush, so each
// month keeps its own figure rather than one total being reset.
TEST_F(TrafficCountsTest, CountsSurviveTheProcessAndEachMonthStartsAtZero)
{
    {
        TrafficCounts counts(folder_.path(), clock_);
        EXPECT_EQ(counts.monthFigure(QStringLiteral("kid")), 0);
        counts.add(QStringLiteral("kid"), 400);
        counts.add(QStringLiteral("sister"), 4);
        EXPECT_EQ(counts.monthFigure(QStringLiteral("kid")), 400);
        counts.flush();
        counts.add(QStringLiteral("kid"), 100);  // written by the next flush only
        EXPECT_EQ(counts.monthFigure(QStringLiteral("kid")), 500);
        counts.flush();
    }
    TrafficCounts again(folder_.path(), clock_);
    EXPECT_EQ(again.monthFigure(QStringLiteral("kid")), 500);
    EXPECT_EQ(again.monthFigure(QStringLiteral("sister")), 4);

    clock_.advanceSeconds(120);  // April
    EXPECT_EQ(again.monthFigure(QStringLiteral("kid")), 0);
    again.add(QStringLiteral("kid"), 8);
    again.flush();
    clock_.setNow(DateTime::fromCivil(2026, 3, 31, 12, 0, 0));  // the clock set back into March
    EXPECT_EQ(again.monthFigure(QStringLiteral("kid")), 500);
}

TEST_F(TrafficCountsTest, AFigureNotYetWrittenCountsWhenTheMonthIsFirstAskedFor)
{
    // A figure added without flush already counts for the current month, and hasUnwritten reports
    // that a flush is still pending.
    TrafficCounts counts(folder_.path(), clock_);
    counts.add(QStringLiteral("kid"), 40);
    EXPECT_EQ(counts.monthFigure(QStringLiteral("kid")), 40);
    EXPECT_TRUE(counts.hasUnwritten());
}

}  // namespace
}  // namespace keldrin::guard
