// What one check of the profile password costs (the parent's log-in, the
// enforcer's Pause), and so what each guess at a copied hash costs an
// attacker with the same implementation on the same machine:
// - a check against a hash of the current rounds (kProfilePasswordIterations);
// - a check against a hash of the 60,000 rounds profiles were first written
//   with, for comparison;
// - making a new hash (random salt and one derivation).
//
// Run: password_bench [--benchmark_filter=...]

#include "shared/ProfilePassword.h"

#include <benchmark/benchmark.h>

namespace {

using namespace keldrin;

void BM_CheckPassword(benchmark::State& state)
{
    const int rounds = static_cast<int>(state.range(0));
    const QString stored = hashProfilePassword(QStringLiteral("correct horse"), rounds);
    for (auto _ : state)
        benchmark::DoNotOptimize(profilePasswordMatches(stored, QStringLiteral("a guess")));
    state.counters["guesses/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckPassword)->Arg(kProfilePasswordIterations)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_NewHash(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(hashProfilePassword(QStringLiteral("correct horse")));
}
BENCHMARK(BM_NewHash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
