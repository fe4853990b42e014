/*
 * Feeds fixed os-release and meminfo texts to the two parsers and compares what they return, then
 * reads the facts of the running machine, which must give a kernel release and a positive amount
 * of memory.
 */
#include "platform/os/SystemFacts.h"

#include <gtest/gtest.h>

namespace keldrin {
namespace {

TEST(SystemFactsTest, ReadsTheSystemsNameAndTheAvailableMemory)
{
    const struct {
        const char* name;
        QByteArray osRelease;
        const char* expected;
    } names[] = {
        {"PRETTY_NAME wins", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME without PRETTY_NAME", "ID=x\nNAME=Plain\n", "Plain"},
        {"single quotes and escapes", "PRETTY_NAME='It\\'s \\\"x\\\"'\n", "It's \"x\""},
        {"nothing", "ID=x\n", ""},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(osReleaseName(c.osRelease), QString::fromUtf8(c.expected));
    }
    // Only the MemAvailable line counts, in kB: 1573120 kB times 1024 gives 1610874880 bytes, and
    // MemFree is ignored.
    EXPECT_EQ(availableMemoryBytes("MemTotal:       16303788 kB\nMemFree:  1 kB\nMemAvailable:    1573120 kB\n"),
              qint64(1573120) * 1024);
    // A text without MemAvailable yields -1, even when MemTotal is present.
    EXPECT_EQ(availableMemoryBytes("MemTotal: 1 kB\n"), -1);

    const SystemFacts facts = readSystemFacts();
    EXPECT_FALSE(facts.kernelRelease.isEmpty());
    EXPECT_GT(facts.availableMemoryBytes, 0);
}

}  // namespace
}  // namespace keldrin
