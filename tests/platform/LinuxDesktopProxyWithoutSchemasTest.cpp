#include "platform/os/LinuxDesktopProxy.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace keldrin::test {
namespace {

// A program of its own: GIO reads where schemas are only once per process, so
// this must be the first use of GIO here.
TEST(LinuxDesktopProxyWithoutSchemasTest, TheMissingSchemaIsReportedAtEachApplyAndTheFilesAreStillKept)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qunsetenv("GSETTINGS_SCHEMA_DIR");
    qputenv("GSETTINGS_BACKEND", "memory");
    QTemporaryDir config;
    LinuxDesktopProxy proxy({config.path(), false});

    for (const QStringList& changed : {QStringList{proxy.environmentFile()}, QStringList()}) {
        const DesktopProxyResult result = proxy.apply(DesktopProxyTarget());
        ASSERT_EQ(result.errors.size(), 1);
        EXPECT_TRUE(result.errors.constFirst().startsWith(QStringLiteral("GSettings: ")))
            << result.errors.constFirst().toStdString();
        EXPECT_EQ(result.changed, changed);
    }
}

}  // namespace
}  // namespace keldrin::test
