#include "enforcer/core/Enforcer.h"

#include "platform/os/Shell.h"
#include "shared/ActiveProfile.h"
#include "shared/FileStamp.h"
#include "shared/LogDatabaseFormat.h"
#include "shared/ProfilePassword.h"
#include "shared/SettingsKey.h"
#include "shared/TimeText.h"

#include <QFileInfo>

#include <algorithm>

namespace keldrin::enforcer {

namespace {

const QString kLoadSource = QStringLiteral("policy load");
const QString kLogSource = QStringLiteral("log database");
const QString kEventSource = QStringLiteral("event log");
const QString kWatchSource = QStringLiteral("profile watch");
const QString kExitSource = QStringLiteral("exit");

}  // namespace

Enforcer::Enforcer(EnforcerEnvironment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      user_(env_.accounts, env_.session),
      diagnostics_(env_.clock, env_.echo),
      errors_(diagnostics_, env_.showError),
      policy_(env_.clock),
      log_(env_.clock, user_.name()),
      eventLog_(log_),
      timeLog_(log_, errors_, eventLog_),
      applicationLog_(log_),
      pauseAttempts_(env_.clock)
{
    pauseTimer_.setSingleShot(true);
    timeLog_.countFromGuard(env_.guardCounters);
    connect(&timers_.profileTimer, &QTimer::timeout, this, &Enforcer::watchProfile);
    connect(&pauseTimer_, &QTimer::timeout, this, &Enforcer::endPause);
}

Enforcer::~Enforcer() = default;

void Enforcer::addSubsystem(std::unique_ptr<EnforcerSubsystem> subsystem)
{
    subsystems_.push_back(std::move(subsystem));
}

template <typename Step>
void Enforcer::forEachSubsystem(const QString& source, Step step)
{
    for (const auto& subsystem : subsystems_)
        errors_.run(source, [&] { step(*subsystem); });
}

CoreServices Enforcer::services()
{
    return CoreServices{env_.clock, policy_.current(), user_, errors_, diagnostics_};
}

void Enforcer::startUp()
{
    startupSettings_ = StartupSettings::read(env_.registry);
    currentProfilePath_ = buildProfilePath();
    if (QFileInfo(currentProfilePath_).isFile())
        LoadPolicy(LoadVariant::StartUp);
    if (!policy_.loaded()) {
        // Idle: the watch looks for the profile until one loads.
        if (SettingsKey(env_.registry).text(SettingsKey::ProfileList_Text).isEmpty())
            diagnostics_.add(QStringLiteral("no profile loaded: no profile is set active (zrnkd, Profile, "
                                            "Set Active); waiting for one in %1")
                                 .arg(env_.folder.profilesFolder()));
        else
            diagnostics_.add(QStringLiteral("no profile loaded: waiting for %1").arg(currentProfilePath_));
        timers_.profileTimer.start();
    }
}

QString Enforcer::buildProfilePath() const
{
    return activeProfilePath(env_.folder, env_.registry);
}

Enforcer::State Enforcer::state() const
{
    if (!policy_.loaded())
        return State::Idle;
    return pauseTimer_.isActive() ? State::Paused : State::Enforcing;
}

void Enforcer::LoadPolicy(LoadVariant variant)
{
    errors_.run(kLoadSource, [this, variant] { runLoadPolicy(variant); });
}

void Enforcer::runLoadPolicy(LoadVariant variant)
{
    const bool startUp = variant == LoadVariant::StartUp;
    if (startUp) {
        diagnostics_.addStamped(QStringLiteral("  - "), currentProfilePath_);
        diagnostics_.addStamped(QStringLiteral("  - "), user_.name());
    } else {
        if (!QFileInfo(currentProfilePath_).isFile())
            return;
        diagnostics_.addStamped(QStringLiteral("  "), QStringLiteral("profile loaded"));
        diagnostics_.addStamped(QStringLiteral("  "), currentProfilePath_);
    }

    // The first load (at start-up, or after an idle start) sets the log's path
    // and the profile's stamp.
    const bool firstLoad = !policy_.loaded();
    if (firstLoad) {
        userLogPath_ = env_.folder.userLogPath(user_.name());
        currentProfileStamp_ = GetFileStamp(currentProfilePath_);
        currentProfileIdentity_ = FileIdentity::ofPath(currentProfilePath_);
    }
    // A profile that cannot be read ends the load here: the policy in force and
    // the running checks stay as they are.
    policy_.load(currentProfilePath_, user_.name());

    if (!startUp) {
        forEachSubsystem(kLoadSource, [](EnforcerSubsystem& s) { s.beforeReload(); });
        timers_.stop();
    }
    if (!log_.isConnected())
        repairLogDatabase();

    timers_.start();
    pauseTimer_.stop();  // a load ends any pause
    forEachSubsystem(kLoadSource, [](EnforcerSubsystem& s) { s.timersStarted(); });
    errors_.run(kEventSource, [this] { eventLog_.WriteEvent(logdb::kProgramStarted, logdb::kActionStart); });
    timeLog_.ensureRow();
    if (policy_.current().hasRow) {
        forEachSubsystem(kLoadSource, [](EnforcerSubsystem& s) { s.policyLoaded(); });
        applyScreenshotPeriod();
    }
}

void Enforcer::applyScreenshotPeriod()
{
    const ProfileSettings& settings = policy_.current().settings;
    if (!settings.makescreen)
        return;
    // A short period (or one that does not parse: 0 s) would write a picture
    // every second until the disk is full.
    const int seconds = std::max(TimeTextToSeconds(settings.screentime), kShortestScreenshotSeconds);
    timers_.screenshotTimer.stop();
    timers_.screenshotTimer.setInterval(seconds * 1000);
    timers_.screenshotTimer.start();
}

void Enforcer::repairLogDatabase()
{
    const LogConnection::Outcome outcome = log_.connect(userLogPath_, env_.folder.logTemplate());
    if (outcome == LogConnection::Outcome::Unavailable) {
        errors_.report(
            kLogSource,
            QStringLiteral("no log database can be used (%1); the counters are kept in memory").arg(log_.errorText()));
        return;
    }
    errors_.succeeded(kLogSource);
    if (outcome == LogConnection::Outcome::Replaced)
        diagnostics_.addStamped(QStringLiteral("  "),
                                QStringLiteral("the damaged log database was moved aside to %1; "
                                               "a new one was made")
                                    .arg(log_.movedAsidePath()));
    // A new log, or a log after a time without one: it gets the counters kept meanwhile.
    timeLog_.restoreInto();
}

void Enforcer::watchProfile()
{
    if (policy_.loaded() && (!log_.checkFile() || log_.needsReopen()))
        repairLogDatabase();
    errors_.run(kWatchSource, [this] {
        const QString path = buildProfilePath();
        const DateTime stamp = GetFileStamp(path);
        // The stamp has 2-second steps; a profile saved again within one step
        // is a new file (the configuration program renames its saves into
        // place), which the identity tells.
        const FileIdentity identity = FileIdentity::ofPath(path);
        const bool changed = stamp != currentProfileStamp_ || identity != currentProfileIdentity_;
        if (!policy_.loaded()) {
            // Idle: the first profile that appears is loaded, whoever is active.
            currentProfilePath_ = path;
            if (QFileInfo(path).isFile() && changed) {
                currentProfileStamp_ = stamp;
                currentProfileIdentity_ = identity;
                LoadPolicy(LoadVariant::Reload);
            }
            return;
        }
        if (path == currentProfilePath_) {
            if (!changed || !user_.isActive())
                return;
        }
        currentProfilePath_ = path;
        currentProfileStamp_ = stamp;
        currentProfileIdentity_ = identity;
        LoadPolicy(LoadVariant::Reload);
    });
}

bool Enforcer::StartPause(int pauseMs, const QString& typedPassword)
{
    if (!policy_.loaded() || pauseAttempts_.waitSeconds() > 0)
        return false;
    if (!profilePasswordMatches(policy_.current().settings.password, typedPassword)) {
        pauseAttempts_.failed();
        return false;
    }
    pauseAttempts_.succeeded();
    timers_.stop();
    forEachSubsystem(kLoadSource, [](EnforcerSubsystem& s) { s.paused(); });
    pauseTimer_.setInterval(pauseMs);
    pauseTimer_.start();
    diagnostics_.addStamped(QStringLiteral("  "), QStringLiteral("paused for %1 min").arg(pauseMs / 60000));
    return true;
}

void Enforcer::endPause()
{
    pauseTimer_.stop();
    LoadPolicy(LoadVariant::Reload);
}

void Enforcer::CheckForUpdates()
{
    if (!env_.shell.open(kUpdatesAddress))
        diagnostics_.add(QStringLiteral("cannot open ") + kUpdatesAddress);
}

void Enforcer::runExitSequence()
{
    if (exited_)
        return;
    exited_ = true;
    // Each step runs even when an earlier one failed: the exit must not lose the
    // last stretch of work nor the closing row. The subsystems see the timers as
    // they were (a stopped accounting timer means nothing is being counted).
    forEachSubsystem(kExitSource, [](EnforcerSubsystem& s) { s.exiting(); });
    timers_.stop();
    pauseTimer_.stop();
    if (log_.isConnected())
        errors_.run(kExitSource, [this] { eventLog_.WriteEvent(logdb::kProgramTerminated, logdb::kActionClose); });
    diagnostics_.add(QStringLiteral("program terminated"));
    emit exitFinished();
}

}  // namespace keldrin::enforcer
