// How the filter's per-request costs grow with its data:
// - the content rule decision over 100 and over 100,000 rules (ratio printed;
//   the compiled search should stay within 2x);
// - the content check of a 1 MiB answer chunk (the text before its first
//   "HTTP", 1000 and 100,000 rules) on ordinary and on hostile text, in bytes
//   per second beside a plain read of the same bytes (memory speed);
// - the traffic check and log row of a request with 10 and with 1,000,000
//   INETLOG rows of the month (ratio printed; should be about 1), beside the
//   aggregate statement the check replaces.
//
// Run: rules_bench [--benchmark_filter=...]

#include "enforcer/core/LogConnection.h"
#include "enforcer/inetfilter/InternetLog.h"
#include "enforcer/inetfilter/InternetLogTable.h"
#include "enforcer/inetfilter/TrafficAccount.h"
#include "platform/Clock.h"
#include "shared/LogDatabaseFormat.h"
#include "shared/webfilter/RequestFilter.h"
#include "shared/webfilter/RuleMatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace keldrin;
using namespace keldrin::enforcer;

QString randomWord(std::mt19937& random, int minLength, int maxLength)
{
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<int> letter(0, 25);
    QString word;
    for (int i = length(random); i > 0; --i)
        word += QChar(u'a' + letter(random));
    return word;
}

QStringList makeRules(int count)
{
    std::mt19937 random(1);
    QStringList rules;
    for (int i = 0; i < count; ++i) {
        QString rule = randomWord(random, 4, 10);
        if (i % 10 == 0)
            rule += QLatin1Char(' ') + randomWord(random, 3, 8);  // some phrases
        rules.append(rule);
    }
    return rules;
}

// Request lines of ordinary words, none of which is a rule: the search has to
// look at every candidate, the most expensive decision.
const std::vector<QString>& requestLines()
{
    static const std::vector<QString> lines = [] {
        std::mt19937 random(2);
        std::vector<QString> result;
        const char* const words[] = {"news",    "school",  "index", "images",  "static", "shop",  "video", "search",
                                     "article", "weather", "sport", "library", "maps",   "login", "home",  "cdn"};
        std::uniform_int_distribution<int> pick(0, 15);
        for (int i = 0; i < 512; ++i) {
            result.push_back(QStringLiteral("GET http://www.%1-%2.example/%3/%4.html?q=%5&page=%6 ")
                                 .arg(QLatin1String(words[pick(random)]), QLatin1String(words[pick(random)]),
                                      QLatin1String(words[pick(random)]), QLatin1String(words[pick(random)]),
                                      QLatin1String(words[pick(random)]))
                                 .arg(i));
        }
        return result;
    }();
    return lines;
}

void BM_CheckRulesDecision(benchmark::State& state)
{
    const RuleMatcher matcher(makeRules(static_cast<int>(state.range(0))));
    const auto& lines = requestLines();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(matcher.matches(lines[i]));
        i = (i + 1) % lines.size();
    }
    state.counters["rules"] = static_cast<double>(matcher.ruleCount());
}
BENCHMARK(BM_CheckRulesDecision)->Arg(100)->Arg(100000);

// 1 MiB of answer text: ordinary HTML lines (as compare.sh serves them), or
// hostile text whose every word starts like a rule and runs deep into the
// rules before it fails.
QByteArray answerChunk(bool hostile)
{
    QByteArray chunk;
    for (int i = 0; chunk.size() < 1024 * 1024; ++i) {
        chunk += hostile
            ? QByteArray("aaaaaaaaaaaaaaaaaaaaaaaaaaaaax aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaax-aaaaaaaaaaaaaay\n")
            : QByteArray("<p>line ") + QByteArray::number(100000 + i).mid(1)
                + " lorem ipsum dolor sit amet consectetur</p>\n";
    }
    chunk.truncate(1024 * 1024);
    return chunk;
}

QStringList chunkRules(int count, bool hostile)
{
    QStringList rules = makeRules(count);
    if (hostile) {  // prefixes of the hostile words that fail at their last letter
        for (int length = 2; length < 70; length += 3)
            rules.append(QString(length, QLatin1Char('a')) + QLatin1Char('z'));
    }
    return rules;
}

// The content check of one answer chunk, as the filter runs it on every chunk a
// server sends. Arguments: rules, hostile text (0/1).
void BM_AnswerChunkCheck(benchmark::State& state)
{
    const bool hostile = state.range(1) != 0;
    const RuleMatcher matcher(chunkRules(static_cast<int>(state.range(0)), hostile));
    const QByteArray chunk = answerChunk(hostile);
    for (auto _ : state)
        benchmark::DoNotOptimize(rulesMatchBeforeHttp(matcher, chunk));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * chunk.size());
}
BENCHMARK(BM_AnswerChunkCheck)->Args({1000, 0})->Args({100000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

// Memory speed for the same chunk: one read of every byte (a sum the compiler
// cannot drop), the floor under any check that looks at every byte.
void BM_AnswerChunkRead(benchmark::State& state)
{
    const QByteArray chunk = answerChunk(false);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const char byte : chunk)
            sum += static_cast<unsigned char>(byte);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * chunk.size());
}
BENCHMARK(BM_AnswerChunkRead)->Unit(benchmark::kMicrosecond);

// A fixed date (so every row is in "this month") and a real monotonic clock (so
// log batches close after their few milliseconds).
class BenchClock final : public Clock {
public:
    DateTime now() const override { return DateTime::fromCivil(2026, 3, 15, 12, 0); }
    std::int64_t monotonicMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

struct TrafficLog {
    explicit TrafficLog(int rows) : log(clock, QStringLiteral("kid")), table(log)
    {
        QDir(folder.path()).mkpath(QStringLiteral("Log"));
        const QString path = logdb::userLogPath(folder.path(), QStringLiteral("kid"));
        log.connect(path, QStringLiteral(KELDRIN_TEMPLATE_DIR) + QStringLiteral("/Log.mdb"));
        // One statement for all rows: month days 1 to 14 of the fixed month.
        const double monthStart = DateTime::fromCivil(2026, 3, 1, 10, 0).days();
        log.connection().executeScript(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                           "INSERT INTO INETLOG (USERNAME, [DATETIME], EXE, SITE, ACCESS, TRAFFIC, TOTALTIME) "
                           "SELECT 'kid', %2 + (i % 14) + (i % 3600) / 86400.0, '', 'site' || (i % 1000) || '.test', "
                           "'ALLOWED', 4000, '' FROM n;")
                .arg(rows)
                .arg(monthStart, 0, 'g', 17));
    }

    BenchClock clock;
    QTemporaryDir folder;
    LogConnection log;
    InternetLogTable table;
};

TrafficLog& trafficLog(int rows)
{
    static std::map<int, std::unique_ptr<TrafficLog>> logs;
    auto& entry = logs[rows];
    if (!entry)
        entry = std::make_unique<TrafficLog>(rows);
    return *entry;
}

// What a request costs the traffic account and the log: the limit check and one row.
void BM_TrafficCheckAndRow(benchmark::State& state)
{
    TrafficLog& fixture = trafficLog(static_cast<int>(state.range(0)));
    TrafficAccount traffic(fixture.table, fixture.clock);
    InternetLog internetLog(fixture.table, traffic, {});
    traffic.MonthlyTrafficMB();  // the seed, once per start of the filter
    for (auto _ : state) {
        benchmark::DoNotOptimize(traffic.MonthlyTrafficMB());
        internetLog.LogInternetRow(QStringLiteral("shop.test"), 1600, InternetLog::kAllowed);
    }
    internetLog.commit();
}
BENCHMARK(BM_TrafficCheckAndRow)->Arg(10)->Arg(1000000);

// The aggregate statement that a per-request check would run instead.
void BM_TrafficStatement(benchmark::State& state)
{
    TrafficLog& fixture = trafficLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TrafficAccount fresh(fixture.table, fixture.clock);
        benchmark::DoNotOptimize(fresh.MonthlyTrafficMB());
    }
}
BENCHMARK(BM_TrafficStatement)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.iterations > 0)
                nsPerIteration[run.benchmark_name()] =
                    run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1000.0 : 1.0);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerIteration;
};

void printRatio(const RatioReporter& reporter, const char* what, const std::string& small, const std::string& large,
                const char* target)
{
    const auto a = reporter.nsPerIteration.find(small);
    const auto b = reporter.nsPerIteration.find(large);
    if (a == reporter.nsPerIteration.end() || b == reporter.nsPerIteration.end())
        return;
    std::printf("%-40s %10.1f ns vs %10.1f ns  ratio %.2f  (%s)\n", what, a->second, b->second, b->second / a->second,
                target);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the log's commit timer needs one
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "CheckRules decision, 100 -> 100000 rules", "BM_CheckRulesDecision/100",
               "BM_CheckRulesDecision/100000", "target within 2x");
    printRatio(reporter, "traffic check + row, 10 -> 1000000 rows", "BM_TrafficCheckAndRow/10",
               "BM_TrafficCheckAndRow/1000000", "target about 1");
    printRatio(reporter, "GetTraffLimit statement, 10 -> 1000000 rows", "BM_TrafficStatement/10",
               "BM_TrafficStatement/1000000", "the per-request scan avoided");
    benchmark::Shutdown();
    return 0;
}
