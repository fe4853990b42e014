// The guard's cost while restricted accounts sit idle at their desktops: one
// check (it runs every second) reading the machine's real /proc, with a
// restricted session in front. The share of one core is the processor time
// of a check per second: "core %" (10 ms of processor time a check is 1 %).

#include "guard/GuardDiagnostics.h"
#include "guard/GuardService.h"
#include "guard/StateFolder.h"
#include "platform/os/LinuxProcessTable.h"
#include "tests/support/FakeAccountServices.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLoginManager.h"
#include "tests/support/TempProgramFolder.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <ctime>

#include <unistd.h>

namespace {

using namespace keldrin;

// `accounts` restricted accounts, each with a session in front. They are all
// this process's own user, so every check reads all of its processes, this
// one (the "enforcer" of each session) among them.
void GuardCheck(benchmark::State& state)
{
    const int accounts = static_cast<int>(state.range(0));
    test::TempProgramFolder program;
    const QString profile = program.createProfile(QStringLiteral("KIDS"));
    program.writeMachineHive(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\r\n"
                                            "\"ProfileList_Text\"=\"KIDS\"\r\n"));
    test::FakeClock clock;
    test::FakeLoginManager login;
    test::FakeAccountDirectory directory;
    test::FakeAccountProgramStarter starter;
    for (int i = 0; i < accounts; ++i) {
        const QString name = QStringLiteral("kid%1").arg(i);
        program.runSql(profile, QStringLiteral("INSERT INTO Users (Names, EnableTotalTime, TotalTime, EnableTime, "
                                               "SheldueTime, Actions) VALUES ('%1', -1, '23:00', -1, ';30=1', '0')")
                                    .arg(name));
        directory.accounts.insert(name, AccountEntry{name, ::getuid(), ::getgid(), QStringLiteral("/"), {}});
        login.list.append(test::FakeLoginManager::graphical(QString::number(i), ::getuid(), name, true, {}));
    }
    const LinuxProcessTable processes;
    QTemporaryDir stateRoot;
    QString error;
    guard::GuardDiagnostics diagnostics(clock, {});
    const guard::GuardServices services{clock, login, processes, directory, starter, nullptr};
    guard::GuardService service(program.folder(), guard::StateFolder::open(stateRoot.filePath(QStringLiteral("s")), &error),
                                services, diagnostics);
    if (!service.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    timespec begin{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &begin);
    for (auto _ : state) {
        clock.advanceSeconds(1);
        service.tick();
    }
    timespec end{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    const double seconds = static_cast<double>(end.tv_sec - begin.tv_sec) + (end.tv_nsec - begin.tv_nsec) / 1e9;
    state.counters["core %"] = seconds / static_cast<double>(state.iterations()) * 100.0;
    service.stop();
}
BENCHMARK(GuardCheck)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
