// What the program control costs on the enforcer's main thread:
// - a quiet OtherTimer tick (the nine values under both keys already hold
//   their data, drives faked): eighteen look-ups in the account's hive, no
//   file written; the benchmark stops with an error if the hive changes;
// - an OtherTimer tick with every restriction that closes programs on: the
//   same, plus a look at every process of the account in the real /proc
//   (nothing is asked to end: the ending is faked);
// - one window notification with its row: "appeared" (the window's program,
//   InsApp, the program rules) and "appeared, then going away" (adding SelApp
//   and UpApp), on a real log database in a temporary program folder.
//
// Run: progcontrol_bench [--benchmark_filter=...]

#include "enforcer/SubsystemContexts.h"
#include "enforcer/core/Enforcer.h"
#include "enforcer/progcontrol/ProgramControl.h"
#include "platform/os/LinuxProcesses.h"
#include "platform/registry/Registry.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeProgramControlServices.h"
#include "tests/support/ForwardingProcesses.h"
#include "tests/support/TempProgramFolder.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace keldrin;
using namespace keldrin::test;

// The enforcer core with the program control on fakes, its policy loaded from
// a profile with `assignments` in the kid's Users row.
class Bench : public FakeProgramControlServices {
public:
    // `processes`: the account's processes to look at (none: the fake's).
    explicit Bench(const QString& assignments, Processes* processes = nullptr)
        : registry(dir.file(QStringLiteral("Registry")), QStringLiteral("kid")),
          services{notifications, windows, processes ? *processes : FakeProgramControlServices::processes,
                   drives,        screen,  disk,
                   starter}
    {
        dir.writeMachineHive(QStringLiteral(
            "[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n\"ProfileList_Text\"=\"KIDS\"\n"));
        const QString profile = dir.createProfile(QStringLiteral("KIDS"));
        dir.runSql(profile,
                   QStringLiteral("INSERT INTO main (password) VALUES ('secret');"
                                  "INSERT INTO Users (Names) VALUES ('kid');"
                                  "UPDATE Users SET %1 WHERE Names='kid'")
                       .arg(assignments));
        enforcer = std::make_unique<enforcer::Enforcer>(enforcer::EnforcerEnvironment{
            dir.folder(), clock, accounts, registry, shell, session, [](const QString&) {}, [](const QString&) {}});
        auto subsystem =
            std::make_unique<enforcer::ProgramControl>(enforcer::programControlContext(*enforcer, services, [] {}));
        control = subsystem.get();
        enforcer->addSubsystem(std::move(subsystem));
        enforcer->startUp();
        if (!enforcer->policy().hasRow)
            std::abort();
    }

    TempProgramFolder dir;
    FakeClock clock;
    FakeAccounts accounts;
    FakeShell shell;
    FakeSession session;
    Registry registry;
    enforcer::ProgramControlPlatform services;
    std::unique_ptr<enforcer::Enforcer> enforcer;
    enforcer::ProgramControl* control = nullptr;
};

timespec modified(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

void BM_QuietOtherTimerTick(benchmark::State& state)
{
    Bench bench(QStringLiteral("DisableRun=-1, DisableTaskbar=-1, LockUSB=-1, LOCKCD=-1"));
    enforcer::SystemRestrictions& restrictions = bench.control->restrictions();
    restrictions.OtherTimerTimer();  // the first tick writes the values
    const QString hive = bench.registry.hivePath(RegistryRoot::CurrentUser);
    const timespec before = modified(hive);
    for (auto _ : state)
        restrictions.OtherTimerTimer();
    const timespec after = modified(hive);
    if (before.tv_sec != after.tv_sec || before.tv_nsec != after.tv_nsec)
        state.SkipWithError("a quiet tick wrote the hive");
}
BENCHMARK(BM_QuietOtherTimerTick);

// The real processes of whoever runs this, looked at but never ended.
class LookOnlyProcesses : public ForwardingProcesses {
public:
    using ForwardingProcesses::ForwardingProcesses;
    bool askToEnd(ProcessId) override
    {
        ++asked;
        return false;
    }
    int asked = 0;
};

void BM_OtherTimerTickClosingPrograms(benchmark::State& state)
{
    LinuxProcesses real;
    LookOnlyProcesses processes(real);
    Bench bench(QStringLiteral("DisableTaskMan=-1, DisableCP=-1, DisableRegedit=-1, DisableMSCONFIG=-1"), &processes);
    enforcer::SystemRestrictions& restrictions = bench.control->restrictions();
    restrictions.OtherTimerTimer();
    for (auto _ : state)
        restrictions.OtherTimerTimer();
    state.counters["processes"] = static_cast<double>(real.processesOfThisAccount().size());
}
BENCHMARK(BM_OtherTimerTickClosingPrograms)->Unit(benchmark::kMicrosecond);

void BM_WindowAppeared(benchmark::State& state)
{
    Bench bench(QStringLiteral("EnableProgs=-1, EnabledProgs='C:\\Games\\chess.exe;notepad.exe;firefox;'"));
    bench.windows.addWindow(0x400001, 4242, QStringLiteral("/usr/lib/firefox/firefox"));
    bench.processes.systemPrograms.insert(QStringLiteral("/usr/lib/firefox/firefox"));
    for (auto _ : state) {
        bench.notifications.post(0x400001, WindowNotifications::kWindowCreated);
        bench.clock.advanceSeconds(1);
    }
}
BENCHMARK(BM_WindowAppeared);

void BM_WindowAppearedAndGone(benchmark::State& state)
{
    Bench bench(QStringLiteral("EnableProgs=-1, EnabledProgs='C:\\Games\\chess.exe;notepad.exe;firefox;'"));
    bench.windows.addWindow(0x400001, 4242, QStringLiteral("/usr/lib/firefox/firefox"));
    bench.processes.systemPrograms.insert(QStringLiteral("/usr/lib/firefox/firefox"));
    for (auto _ : state) {
        bench.notifications.post(0x400001, WindowNotifications::kWindowCreated);
        bench.clock.advanceSeconds(1);
        bench.notifications.post(0x400001, WindowNotifications::kWindowDestroyed);
    }
}
BENCHMARK(BM_WindowAppearedAndGone);

}  // namespace
