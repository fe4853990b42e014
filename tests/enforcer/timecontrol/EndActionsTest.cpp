/*
 * Checks how the end actions turn a numeric end-action code into session requests and the lock
 * window, on an enforcer started with a custom message and a fifteen-minute break. A parameter
 * table covers each code. Further tests cover requests that fail at once or later, lock-window
 * holds from several stop sources, the gates of the session in front and the active user, and how
 * often a diagnostic line is written. The fakes `session` and `desktop` record every request and
 * what the lock window shows. Each test must call start() before it uses `serv` or `endActions`.
 */
#include "enforcer/timecontrol/EndActions.h"
#include "tests/enforcer/core/EnforcerFixture.h"

#include <memory>
#include <ostream>

namespace keldrin::test {
namespace {

// The enforcer started on a profile whose policy has a message and a break
// length, with the end actions made as the time control makes them.
class LockFixture : public EnforcerFixture {
protected:
    // Writes the message and break length into the kid's row before the enforcer starts, so the
    // policy it reads carries them. The assertion ends the test early if no policy row was found,
    // and only after it are the end actions built on the running enforcer's user, policy and
    // diagnostics.
    void start()
    {
        const QString profile = createProfile();
        dir.runSql(profile,
                   QStringLiteral("UPDATE Users SET CustMess='Time for a break', LongBreak='00:15:00' "
                                  "WHERE Names='kid'"));
        serv = startEnforcer();
        ASSERT_TRUE(serv->policy().hasRow);
        endActions =
            std::make_unique<enforcer::EndActions>(session, serv->user(), desktop, serv->policy(), serv->diagnostics());
    }

    // Diagnostic lines written by the end actions.
    QStringList endActionLines() const { return serv->diagnostics().lines().filter(QStringLiteral("end action")); }

    // Null until start() runs.
    std::unique_ptr<Enforcer> serv;
    std::unique_ptr<enforcer::EndActions> endActions;
};

// The reason handed to every action; its text and its 3600 seconds must come back unchanged in the
// lock window's notice.
const enforcer::StopReason kReason{QStringLiteral("Outside the allowed hours"), 3600};

// One row of the code table: the code, the requests it must send in order, and whether the lock
// window must appear.
struct EndActionCase {
    const char* name;
    int code;
    QStringList requests;
    bool lockWindowShown;
};

// Lets gtest print a failing row by its name instead of its bytes.
void PrintTo(const EndActionCase& row, std::ostream* out)
{
    *out << row.name;
}

class EndActionTable : public LockFixture, public ::testing::WithParamInterface<EndActionCase> {};

TEST_P(EndActionTable, CarriesOutTheActionOfTheCode)
{
    start();
    const EndActionCase& row = GetParam();
    // One call per test, so `session.requests` holds only what this code sent.
    endActions->PerformEndAction(row.code, kReason);
    EXPECT_EQ(session.requests, row.requests);
    EXPECT_EQ(desktop.lockShown, row.lockWindowShown);
    if (row.lockWindowShown) {
        // The notice joins the policy's custom message with the reason's text and seconds.
        EXPECT_EQ(desktop.lockNotice,
                  (enforcer::LockNotice{QStringLiteral("Time for a break"), kReason.text, kReason.secondsLeft}));
    }
}

// Codes 1 to 4 each send one request and show no window. Code 5 sends a lock request and also
// shows the window, and code 6 shows only the window. Codes 0, 7 and -1 fall outside the range and
// do nothing. The last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Codes, EndActionTable,
    ::testing::Values(EndActionCase{"LogOff", 1, {QStringLiteral("logOff")}, false},
                      EndActionCase{"Restart", 2, {QStringLiteral("reboot")}, false},
                      EndActionCase{"ShutDown", 3, {QStringLiteral("powerOff")}, false},
                      EndActionCase{"Suspend", 4, {QStringLiteral("suspend")}, false},
                      // no screen locker can be told from one the account fakes
                      EndActionCase{"LockComesWithTheLockWindow", 5, {QStringLiteral("lock")}, true},
                      EndActionCase{"LockWindow", 6, {}, true}, EndActionCase{"ZeroDoesNothing", 0, {}, false},
                      EndActionCase{"SevenDoesNothing", 7, {}, false},
                      EndActionCase{"NegativeDoesNothing", -1, {}, false}),
    [](const ::testing::TestParamInfo<EndActionCase>& info) { return std::string(info.param.name); });

using EndActionFailures = LockFixture;

TEST_F(EndActionFailures, ActionThatCannotBeCarriedOutLeavesTheLockWindowAndIsReportedOnce)
{
    // Each row picks a code and the request that the fake session makes fail.
    const struct {
        const char* name;
        int code;
        SessionRequest request;
        bool refusedAtOnce;  // else logind refuses (or does not answer) later
    } rows[] = {
        {"LogOffCannotBeSent", 1, SessionRequest::LogOff, true},
        {"PowerOffRefused", 3, SessionRequest::PowerOff, false},
        {"SuspendUnanswered", 4, SessionRequest::Suspend, false},
        {"RestartRefused", 2, SessionRequest::Reboot, false},
    };
    start();
    // Counts report lines so far; it is compared before and after each row, so earlier rows'
    // reports do not count.
    const auto reports = [this] {
        return serv->diagnostics().lines().filter(QStringLiteral("the lock window holds the account")).size();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype reportedBefore = reports();
        // With `refuse` set, the request fails as it is sent; otherwise it is accepted, and
        // failLater marks it failed after the call returns.
        session.refuse = row.refusedAtOnce;
        // The schedule holds the account off, so the lock window has a stop to stay for.
        endActions->setStopHolds(enforcer::StopSource::Schedule, true);
        for (int check = 0; check < 3; ++check) {
            endActions->PerformEndAction(row.code, kReason);
            if (!row.refusedAtOnce) {
                // An accepted request is not yet a failure, so the first check shows no window;
                // from the second check on, the earlier failure is known.
                if (check == 0) {
                    EXPECT_FALSE(desktop.lockShown) << "handed over: not yet known to fail";
                }
                session.failLater(row.request);
            }
            EXPECT_TRUE(desktop.lockShown);
            EXPECT_EQ(desktop.lockNotice.reason, kReason.text);
        }
        // Three checks repeat the same failure but add only one report line.
        EXPECT_EQ(reports(), reportedBefore + 1) << "reported once while it repeats";
        // Releasing the only hold closes the window.
        endActions->setStopHolds(enforcer::StopSource::Schedule, false);  // the stop is over
        EXPECT_FALSE(desktop.lockShown);
    }
}

TEST_F(EndActionFailures, LockWindowStaysWhileAnyCheckHoldsTheAccountOff)
{
    start();
    using enforcer::StopSource;
    // Code 6 shows the window; the holds set after it decide when it closes.
    endActions->PerformEndAction(6, kReason);
    endActions->setStopHolds(StopSource::Break, true);
    endActions->setStopHolds(StopSource::DailyTotal, true);
    // Releasing Schedule, which was never held, and then Break must not close the window while
    // DailyTotal is still held.
    endActions->setStopHolds(StopSource::Schedule, false);
    endActions->setStopHolds(StopSource::Break, false);
    EXPECT_TRUE(desktop.lockShown) << "the daily total still holds";
    endActions->setStopHolds(StopSource::DailyTotal, false);
    EXPECT_FALSE(desktop.lockShown);
}

using EndActionGates = LockFixture;

TEST_F(EndActionGates, NothingHappensBehindAClosedGate)
{
    // The gate can be closed in two ways: the session is reported not in front, or the system
    // cannot tell (nullopt) and another account logged on last.
    const struct {
        const char* name;
        std::optional<bool> inFront;
        const char* lastLoggedOn;
    } gates[] = {
        {"SessionNotInFront", false, "kid"},
        {"AnotherUserIsActive", std::nullopt, "mum"},  // the system cannot tell: the last log-on decides
    };
    start();
    for (const auto& gate : gates) {
        SCOPED_TRACE(gate.name);
        session.inFront = gate.inFront;
        accounts.setLastLoggedOn(QLatin1String(gate.lastLoggedOn));
        // Every code from 1 to 6, including both codes that show the window.
        for (int code = 1; code <= 6; ++code)
            endActions->PerformEndAction(code, kReason);
        EXPECT_TRUE(session.requests.isEmpty());
        EXPECT_FALSE(desktop.lockShown);
    }
}

TEST_F(EndActionGates, LockIsRequestedAgainAtEveryCheckEvenOnALockedSession)
{
    start();
    for (int check = 0; check < 3; ++check)
        endActions->PerformEndAction(5, kReason);
    // Three calls give three requests, so lock is not skipped when the session may already be
    // locked.
    EXPECT_EQ(session.requests.size(), 3) << "no gate on the locked hint the account can set";
}

TEST_F(EndActionGates, LockFromTheChangeUserButtonLeavesTheLockWindowClosed)
{
    start();
    // Called without a reason, code 5 only locks the session and leaves the window closed.
    endActions->PerformEndAction(5);
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
    EXPECT_FALSE(desktop.lockShown);
}

// Three calls while not in front, three while in front and one with another user active give three
// requests but only three lines. Repeating an outcome writes no new line, and each change of
// outcome writes one.
TEST_F(EndActionGates, RepeatedActionsWriteOneDiagnosticLineEach)
{
    start();
    session.inFront = false;
    for (int tick = 0; tick < 3; ++tick)
        endActions->PerformEndAction(1, kReason);
    session.inFront = true;
    for (int tick = 0; tick < 3; ++tick)
        endActions->PerformEndAction(1, kReason);
    accounts.setLastLoggedOn(QStringLiteral("mum"));
    session.inFront.reset();
    endActions->PerformEndAction(1, kReason);

    // Only the three calls made while the session was in front sent a request.
    EXPECT_EQ(session.requests.size(), 3);
    const QStringList lines = endActionLines();
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("end action 1 not taken: the session is not the one in front")));
    EXPECT_TRUE(lines[1].contains(QLatin1String("end action 1: log the user off")));
    EXPECT_TRUE(lines[2].contains(QLatin1String("end action 1 not taken: not the active user")));
}

}  // namespace
}  // namespace keldrin::test
