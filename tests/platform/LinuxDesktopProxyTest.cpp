/*
 * Tests LinuxDesktopProxy, which writes one proxy target to three places: the GNOME proxy keys in
 * GSettings, KDE's kioslaverc and an environment file under the config folder. GIO's memory
 * backend and a temporary XDG_CONFIG_HOME keep every write inside the test process. ProxySettings
 * owns handles to the four proxy schemas, counts their change notices and renders them as one
 * line. The fixture's state() joins that line with both files, so a test can compare everything at
 * once. The tests cover writing only what differs, repairing one tampered place, restoring the
 * saved setting after a restart, keeping foreign KDE content, KDE-only writes and partial failure.
 */
#include "platform/os/LinuxDesktopProxy.h"
#include "tests/support/WriteFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <sys/stat.h>

#include <functional>

namespace keldrin::test {
namespace {

// The GNOME proxy keys as a test sees them (in GIO's memory backend), with a
// count of the writes they received.
class ProxySettings {
public:
    // Looks up all four schemas in the order the accessors index them. If any one is missing, it
    // returns early and leaves fewer than four handles, which available() reports as false.
    ProxySettings()
    {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        for (const char* id : {"org.gnome.system.proxy", "org.gnome.system.proxy.http", "org.gnome.system.proxy.https",
                               "org.gnome.system.proxy.socks"}) {
            GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
            if (!schema)
                return;
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            g_settings_schema_unref(schema);
            // The unary plus turns the captureless lambda into a plain function pointer for
            // G_CALLBACK. Every changed notice on any of the four handles bumps writes_.
            g_signal_connect(settings, "changed",
                             G_CALLBACK(+[](GSettings*, gchar*, gpointer writes) { ++*static_cast<int*>(writes); }),
                             &writes_);
            settings_.push_back(settings);
        }
    }
    ~ProxySettings()
    {
        for (GSettings* settings : settings_)
            g_object_unref(settings);
    }
    // Copying is forbidden: each handle's signal points at this object's writes_, and a copy would
    // also unref the same handles twice.
    ProxySettings(const ProxySettings&) = delete;
    ProxySettings& operator=(const ProxySettings&) = delete;

    bool available() const { return settings_.size() == 4; }
    GSettings* proxy() const { return settings_[0]; }
    GSettings* http() const { return settings_[1]; }
    GSettings* https() const { return settings_[2]; }
    GSettings* socks() const { return settings_[3]; }

    // Resets every key of every schema to its default. It then drains the resulting change notices
    // before zeroing the count, so that the setup writes do not count in a test.
    void reset()
    {
        for (GSettings* settings : settings_) {
            GSettingsSchema* schema = nullptr;
            g_object_get(settings, "settings-schema", &schema, nullptr);
            // The schema comes from the handle's property, so reset needs no list of key names.
            gchar** keys = g_settings_schema_list_keys(schema);
            for (gchar** key = keys; *key; ++key)
                g_settings_reset(settings, *key);
            g_strfreev(keys);
            g_settings_schema_unref(schema);
        }
        settle();
        writes_ = 0;
    }

    // Writes seen since the last call (change notices arrive on the main context).
    int takeWrites()
    {
        settle();
        return std::exchange(writes_, 0);
    }

    // Renders mode, the http, https and socks host and port pairs, the ignored hosts and
    // use-same-proxy as one comparable line. An empty host with port 0 shows as ":0".
    QString text() const
    {
        const auto string = [](GSettings* settings, const char* key) {
            gchar* value = g_settings_get_string(settings, key);
            const QString text = QString::fromUtf8(value);
            g_free(value);
            return text;
        };
        gchar** ignored = g_settings_get_strv(proxy(), "ignore-hosts");
        QStringList hosts;
        for (gchar** host = ignored; *host; ++host)
            hosts.append(QString::fromUtf8(*host));
        g_strfreev(ignored);
        return QStringLiteral("mode=%1 http=%2:%3 https=%4:%5 ignore=%6 same=%7 socks=%8:%9")
            .arg(string(proxy(), "mode"), string(http(), "host"))
            .arg(g_settings_get_int(http(), "port"))
            .arg(string(https(), "host"))
            .arg(g_settings_get_int(https(), "port"))
            .arg(hosts.join(QLatin1Char(',')))
            .arg(g_settings_get_boolean(proxy(), "use-same-proxy") ? "true" : "false")
            .arg(string(socks(), "host"))
            .arg(g_settings_get_int(socks(), "port"));
    }

private:
    // Runs pending sources of the default main context without blocking until none are left, which
    // delivers queued changed notices.
    static void settle()
    {
        while (g_main_context_iteration(nullptr, FALSE)) {}
    }

    std::vector<GSettings*> settings_;
    int writes_ = 0;
};

std::string readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "(missing)", so an absent file still gives a stable
    // state to compare.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
}

// What tells a rewrite of a file: a replaced file is a new inode.
ino_t inodeOf(const QString& path)
{
    // Returns 0 when stat fails. A rewrite that replaces the file gives a new inode, while an
    // untouched file keeps its inode.
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

const QString kGSettingsPlace = QStringLiteral("GSettings org.gnome.system.proxy");

class LinuxDesktopProxyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Before GIO is first used: settings live in this process's memory, never
        // in the developer's own dconf database.
        qputenv("GSETTINGS_BACKEND", "memory");
    }

    void SetUp() override
    {
        // Points the config folder at the fixture's temporary folder before any test asks for the
        // places of this account.
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        settings_ = std::make_unique<ProxySettings>();
        // Skips when the schemas are missing. Otherwise every key starts at its default and the
        // write count starts at zero.
        if (!settings_->available())
            GTEST_SKIP() << "the GSettings schema org.gnome.system.proxy is not installed (gsettings-desktop-schemas)";
        settings_->reset();
    }

    // Everything the desktop proxy keeps, as one text.
    QString state() const
    {
        return settings_->text() + QStringLiteral("\n") + QString::fromStdString(readFile(proxy_.kdeSettingsFile()))
            + QStringLiteral("\n") + QString::fromStdString(readFile(proxy_.environmentFile()));
    }

    QTemporaryDir config_;
    std::unique_ptr<ProxySettings> settings_;
    // Members initialise in declaration order, so config_ exists before proxy_ reads its path. The
    // true marks a KDE session.
    LinuxDesktopProxy proxy_{{config_.path(), true}};
    const DesktopProxyTarget target_;
};

TEST_F(LinuxDesktopProxyTest, WritesEveryPlaceOnceAndLeavesThemAloneWhileEqual)
{
    const DesktopProxyResult first = proxy_.apply(target_);
    EXPECT_TRUE(first.ok()) << first.errors.join(QLatin1Char('\n')).toStdString();
    // The first apply changes all three places, reported in the order GSettings, KDE file,
    // environment file.
    EXPECT_EQ(first.changed, (QStringList{kGSettingsPlace, proxy_.kdeSettingsFile(), proxy_.environmentFile()}));
    EXPECT_EQ(settings_->text(),
              QStringLiteral(
                  "mode=manual http=127.0.0.1:8080 https=127.0.0.1:8082 ignore=localhost,127.0.0.0/8,::1 same=false "
                  "socks=:0"));
    EXPECT_EQ(readFile(proxy_.kdeSettingsFile()),
              "[Proxy Settings]\n"
              "ProxyType=1\n"
              "httpProxy=http://127.0.0.1 8080\n"
              "httpsProxy=http://127.0.0.1 8082\n"
              "socksProxy=\n"
              "NoProxyFor=localhost,127.0.0.0/8,::1\n"
              "ReversedException=false\n");
    EXPECT_EQ(readFile(proxy_.environmentFile()),
              "# The proxy of the internet filter, kept by kdnwatch while the filter is on.\n"
              "http_proxy=http://127.0.0.1:8080/\nHTTP_PROXY=http://127.0.0.1:8080/\n"
              "https_proxy=http://127.0.0.1:8082/\nHTTPS_PROXY=http://127.0.0.1:8082/\n"
              "no_proxy=localhost,127.0.0.0/8,::1\nNO_PROXY=localhost,127.0.0.0/8,::1\n");
    EXPECT_GT(settings_->takeWrites(), 0);

    // Inodes taken after the first apply show whether a later apply replaced either file even when
    // the content is equal.
    const ino_t kde = inodeOf(proxy_.kdeSettingsFile());
    const ino_t environment = inodeOf(proxy_.environmentFile());
    for (int second = 0; second < 3; ++second) {
        const DesktopProxyResult again = proxy_.apply(target_);
        EXPECT_TRUE(again.ok());
        EXPECT_EQ(again.changed, QStringList());
    }
    EXPECT_EQ(settings_->takeWrites(), 0) << "no GSettings key written";
    EXPECT_EQ(inodeOf(proxy_.kdeSettingsFile()), kde) << "kioslaverc not replaced";
    EXPECT_EQ(inodeOf(proxy_.environmentFile()), environment) << "environment file not replaced";
}

// Each row tampers with one place. The next apply must report only that place and bring the whole
// state back to what the first apply left. The rows run in sequence, each starting from the state
// the previous row restored.
TEST_F(LinuxDesktopProxyTest, AChangeByTheAccountIsWrittenBackInItsPlaceOnly)
{
    proxy_.apply(target_);
    const QString kept = state();
    const QString kde = proxy_.kdeSettingsFile();
    const QString environment = proxy_.environmentFile();
    const auto replaceInFile = [](const QString& path, const char* from, const char* to) {
        writeFile(path, QByteArray::fromStdString(readFile(path)).replace(from, to));
    };

    const struct {
        const char* change;
        std::function<void()> make;
        QString place;
    } rows[] = {
        {"proxy switched off", [&] { g_settings_set_string(settings_->proxy(), "mode", "none"); }, kGSettingsPlace},
        {"https port emptied", [&] { g_settings_set_int(settings_->https(), "port", 0); }, kGSettingsPlace},
        {"http host elsewhere", [&] { g_settings_set_string(settings_->http(), "host", "10.0.0.1"); }, kGSettingsPlace},
        {"every host exempt",
         [&] {
             const gchar* all[] = {"*", nullptr};
             g_settings_set_strv(settings_->proxy(), "ignore-hosts", all);
         },
         kGSettingsPlace},
        {"https through the http port", [&] { g_settings_set_boolean(settings_->proxy(), "use-same-proxy", TRUE); },
         kGSettingsPlace},
        {"a SOCKS server of the account's choice",
         [&] {
             g_settings_set_string(settings_->socks(), "host", "10.0.0.1");
             g_settings_set_int(settings_->socks(), "port", 1080);
         },
         kGSettingsPlace},
        {"KDE proxy off", [&] { replaceInFile(kde, "ProxyType=1", "ProxyType=0"); }, kde},
        {"KDE exceptions reversed", [&] { replaceInFile(kde, "ReversedException=false", "ReversedException=true"); },
         kde},
        {"KDE settings removed", [&] { QFile::remove(kde); }, kde},
        {"KDE SOCKS server", [&] { replaceInFile(kde, "socksProxy=", "socksProxy=socks://10.0.0.1 1080"); }, kde},
        {"environment emptied", [&] { writeFile(environment, "http_proxy=\n"); }, environment},
        {"environment removed", [&] { QFile::remove(environment); }, environment},
        {"environment made a pipe, which would hold a reader",
         [&] {
             // The pipe replaces the file under the same name, and the apply must put a regular
             // file back in its place.
             QFile::remove(environment);
             ::mkfifo(QFile::encodeName(environment).constData(), 0600);
         },
         environment},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        row.make();
        // Delivers the row's own change notices and discards their count, so they are not mixed
        // into the apply that follows.
        settings_->takeWrites();
        const DesktopProxyResult result = proxy_.apply(target_);
        EXPECT_TRUE(result.ok()) << result.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(result.changed, QStringList{row.place});
        EXPECT_EQ(state(), kept);
    }
}

TEST_F(LinuxDesktopProxyTest, RestorePutsBackWhatThePlacesHeldBeforeTheFirstApplyAlsoAfterARestart)
{
    // The account's own setting: a school proxy in GSettings, KDE's proxy off
    // beside a group of its own, no environment file.
    g_settings_set_string(settings_->proxy(), "mode", "manual");
    g_settings_set_string(settings_->http(), "host", "proxy.school.test");
    g_settings_set_int(settings_->http(), "port", 3128);
    writeFile(proxy_.kdeSettingsFile(), "[Cache]\nMaxCacheSize=5120\n\n[Proxy Settings]\nProxyType=0\n");
    settings_->takeWrites();
    // The account's own setting, taken before the program touches anything.
    const QString before = state();

    ASSERT_TRUE(proxy_.apply(target_).ok());
    ASSERT_NE(state(), before);
    // The first apply stores the earlier setting in a file, so a later instance can restore it.
    EXPECT_TRUE(QFile::exists(proxy_.savedSettingFile()));

    // The enforcer ends and a new one starts: the setting saved first is the one kept.
    LinuxDesktopProxy restarted({config_.path(), true});
    // A new instance finds the places already as wanted. It changes nothing and must not overwrite
    // the saved setting with the applied one.
    EXPECT_EQ(restarted.apply(target_).changed, QStringList());
    const DesktopProxyResult result = restarted.restore();
    EXPECT_TRUE(result.ok()) << result.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(readFile(proxy_.kdeSettingsFile()), "[Cache]\nMaxCacheSize=5120\n\n[Proxy Settings]\nProxyType=0\n")
        << "the group as it was, byte for byte";
    // A user value of null means the key holds no value of its own and reads its default.
    GVariant* ignored = g_settings_get_user_value(settings_->proxy(), "ignore-hosts");
    EXPECT_EQ(ignored, nullptr) << "a key the account never set is back at its default";
    if (ignored)
        g_variant_unref(ignored);
    // Restore deletes the saved setting, so a second restore has nothing to put back.
    EXPECT_FALSE(QFile::exists(proxy_.savedSettingFile()));
    EXPECT_EQ(restarted.restore().changed, QStringList()) << "put back once";
}

TEST_F(LinuxDesktopProxyTest, KdeSettingsKeepEverythingThatIsNotOurs)
{
    // The account's own file: other groups and keys, comments, our keys with
    // flags, twice, and in an earlier copy of the group.
    writeFile(proxy_.kdeSettingsFile(),
              "# written by hand\n"
              "[Proxy Settings]\n"
              "httpProxy=http://elsewhere 3128\n"
              "\n"
              "[Cache]\n"
              "MaxCacheSize=5120\n"
              "\n"
              "[Proxy Settings]\n"
              "ftpProxy=ftp://kept 21\n"
              "ProxyType[$e]=0\n"
              "NoProxyFor=*\n"
              "NoProxyFor = *\n"
              "Proxy Config Script=\n"
              "\n"
              "[Other]\n"
              "httpProxy=not ours\n");
    // Expected: in the last [Proxy Settings] group, keys are replaced where they stand, and a
    // flagged key such as ProxyType[$e] becomes the plain key. A duplicate NoProxyFor is dropped
    // and missing keys are appended at the group's end. The same key is removed from an earlier
    // copy of the group. Comments, other groups, other keys and the blank line before the next
    // group stay.
    const DesktopProxyResult result = proxy_.apply(target_);
    EXPECT_TRUE(result.changed.contains(proxy_.kdeSettingsFile()));
    EXPECT_EQ(readFile(proxy_.kdeSettingsFile()),
              "# written by hand\n"
              "[Proxy Settings]\n"
              "\n"
              "[Cache]\n"
              "MaxCacheSize=5120\n"
              "\n"
              "[Proxy Settings]\n"
              "ftpProxy=ftp://kept 21\n"
              "ProxyType=1\n"
              "NoProxyFor=localhost,127.0.0.0/8,::1\n"
              "Proxy Config Script=\n"
              "httpProxy=http://127.0.0.1 8080\n"
              "httpsProxy=http://127.0.0.1 8082\n"
              "socksProxy=\n"
              "ReversedException=false\n"
              "\n"
              "[Other]\n"
              "httpProxy=not ours\n");
    EXPECT_EQ(proxy_.apply(target_).changed, QStringList()) << "the edited file is what the next apply wants";
}

TEST_F(LinuxDesktopProxyTest, KdeSettingsAreWrittenOnlyInAKdeSession)
{
    const struct {
        const char* desktop;
        bool kde;
    } rows[] = {
        {"KDE", true},         {"ubuntu:KDE", true}, {"GNOME", false}, {"ubuntu:GNOME", false},
        {"X-Cinnamon", false}, {"XFCE", false},      {"MATE", false},  {"", false},
    };
    // XDG_CURRENT_DESKTOP is a colon-separated list, and any entry equal to KDE counts. The config
    // folder comes from XDG_CONFIG_HOME set in SetUp.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.desktop);
        qputenv("XDG_CURRENT_DESKTOP", row.desktop);
        const LinuxDesktopProxy::Places places = LinuxDesktopProxy::ofThisAccount();
        EXPECT_EQ(places.configFolder, config_.path());
        EXPECT_EQ(places.kdeSession, row.kde);
    }

    // Outside a KDE session, only GSettings and the environment file are written, and kioslaverc
    // is never created.
    LinuxDesktopProxy outsideKde({config_.path(), false});
    EXPECT_EQ(outsideKde.apply(target_).changed, (QStringList{kGSettingsPlace, outsideKde.environmentFile()}));
    EXPECT_FALSE(QFile::exists(outsideKde.kdeSettingsFile()));
}

TEST_F(LinuxDesktopProxyTest, APlaceThatCannotBeWrittenIsReportedAndTheOthersAreKept)
{
    // A plain file where the environment.d folder belongs makes the environment file impossible to
    // write. The other two places are still applied.
    writeFile(config_.filePath(QStringLiteral("environment.d")), "a file where the folder belongs");
    const DesktopProxyResult result = proxy_.apply(target_);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors.constFirst().contains(proxy_.environmentFile()))
        << result.errors.constFirst().toStdString();
    EXPECT_EQ(result.changed, (QStringList{kGSettingsPlace, proxy_.kdeSettingsFile()}));
}

}  // namespace
}  // namespace keldrin::test
