/*
 * Tests Registry, which keeps registry-style keys and values in text hive files under one folder:
 * HKLM.reg for the machine root and HKCU/<account>.reg for the user root, each with a .lock file
 * beside it. Values are written through the fixture's object and mostly read through fresh ones,
 * so results come from the file and not from the writer's cache. The tests cover round trips of
 * strings and dwords, the exact text written, names that compare without case, tolerant reading of
 * hand-written and broken files, writes that change nothing, modification times, permissions,
 * failures, links at user files, and two writer processes at once.
 */
#include "platform/registry/Registry.h"
#include "tests/support/WriteFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace keldrin {
namespace {

// The key most tests use; keys are backslash-separated paths, and the root is passed apart as a
// RegistryRoot.
const QString kKey = QStringLiteral("Software\\ZRNUtils\\ZRNKD\\MainSettings");
// The account name gives the user hive its file name: hivePath(kUser) ends in HKCU/kid.reg.
const QString kAccount = QStringLiteral("kid");
constexpr auto kMachine = RegistryRoot::LocalMachine;
constexpr auto kUser = RegistryRoot::CurrentUser;

// Gives an empty array when the file is missing or cannot be opened, so callers compare against
// empty instead of failing here.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a reader's cache compares: a rewrite must change at least one of these.
struct FileStamp {
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime{};

    // The nanosecond part of the time is compared too, so two rewrites within one second still
    // differ where the file system keeps nanoseconds.
    bool operator==(const FileStamp& other) const
    {
        return inode == other.inode && size == other.size && mtime.tv_sec == other.mtime.tv_sec
            && mtime.tv_nsec == other.mtime.tv_nsec;
    }
};

// A failed stat is recorded as a test failure naming the path, but a zeroed stamp is still
// returned so the test goes on.
FileStamp stampOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return FileStamp{status.st_ino, status.st_size, status.st_mtim};
}

// Each test gets its own temporary folder, removed when the fixture ends, and a Registry rooted in
// it for the account kid.
class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir so the folder exists before the Registry is built; members are
    // initialized in declaration order.
    Registry registry{dir.path(), kAccount};

    // A new object, so nothing comes from the cache of `registry`.
    Registry fresh() const { return Registry(dir.path(), kAccount); }
    // Reads the machine hive straight from disk, so expectations check the exact bytes written,
    // not what Registry parses back.
    QByteArray machineText() const { return readFile(registry.hivePath(kMachine)); }
};

// --- Round trips --------------------------------------------------------------

struct StringCase {
    const char* label;
    QString name;
    QString text;
};

// Makes gtest print only the label of a failing case instead of a byte dump of the struct.
void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << c.label;
}

class RegistryStringRoundTrip : public RegistryTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(RegistryStringRoundTrip, FreshReaderGetsTheSameNameAndText)
{
    const StringCase& c = GetParam();
    // Each case runs against both hives, so the machine file and the user file must quote alike.
    for (const RegistryRoot root : {kMachine, kUser}) {
        registry.writeString(root, kKey, c.name, c.text);
        // A value written after the tested one shows that the tested text, whatever it holds, ends
        // where it should and leaves the next entry intact.
        registry.writeString(root, kKey, QStringLiteral("After"), QStringLiteral("next line"));

        const Registry reader = fresh();
        EXPECT_EQ(reader.readString(root, kKey, c.name), c.text);
        // A string value must not also read as a dword.
        EXPECT_EQ(reader.readDword(root, kKey, c.name), std::nullopt);
        // valueNames keeps write order and each name exactly as given, including the empty name of
        // the default value.
        EXPECT_EQ(reader.valueNames(root, kKey), QStringList({c.name, QStringLiteral("After")}));
        EXPECT_EQ(reader.readString(root, kKey, QStringLiteral("After")), QStringLiteral("next line"));
    }
}

// Each text holds something the line format has to escape or keep: quotes, a backslash before a
// quote, = and [ inside text, a leading ;, non-ASCII letters, outer blanks, line breaks, special
// characters in the name, and the empty name. The last argument names each instance by its label,
// so labels must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    HostileTexts, RegistryStringRoundTrip,
    ::testing::Values(
        StringCase{"Plain", QStringLiteral("Language"), QStringLiteral("en")},
        StringCase{"Empty", QStringLiteral("Empty"), QString()},
        StringCase{"Quotes", QStringLiteral("Q"), QStringLiteral("say \"hi\" \"")},
        StringCase{"Backslashes", QStringLiteral("Dir"), QStringLiteral("C:\\Program Files\\x\\\\")},
        StringCase{"QuoteAfterBackslash", QStringLiteral("Q"), QStringLiteral("\\\"\\")},
        StringCase{"EqualsAndBrackets", QStringLiteral("E"), QStringLiteral("a=b]\"=[HKEY_LOCAL_MACHINE\\X]")},
        StringCase{"LooksLikeComment", QStringLiteral("C"), QStringLiteral("; not a comment")},
        StringCase{"NonAsciiLetters", QStringLiteral("Ärger"), QStringLiteral("Über Öl – ñ, 日本語, 🙂")},
        StringCase{"OuterBlanks", QStringLiteral("  spaced name "), QStringLiteral("  text with blanks\t ")},
        StringCase{"LineBreaks", QStringLiteral("Lines"), QStringLiteral("one\ntwo\r\nthree\n")},
        StringCase{"HostileName", QStringLiteral("a\"b\\c=d]"), QStringLiteral("x")},
        StringCase{"DefaultValue", QString(), QStringLiteral("the default")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, DwordsRoundTripAndReplaceStringsInPlace)
{
    // The values cover zero, both sides of the 32-bit sign bit and the largest value, each checked
    // through a new reader.
    for (const quint32 value : {0u, 1u, 42u, 0x7fffffffu, 0x80000000u, 0xffffffffu}) {
        registry.writeDword(kMachine, kKey, QStringLiteral("N"), value);
        EXPECT_EQ(fresh().readDword(kMachine, kKey, QStringLiteral("N")), value);
        EXPECT_EQ(fresh().readString(kMachine, kKey, QStringLiteral("N")), std::nullopt);
    }
    // Dwords are written as eight lowercase hex digits; 0xffffffff is the last value of the loop
    // and so the one left in the file.
    EXPECT_TRUE(machineText().contains("\"N\"=dword:ffffffff\n"));

    // A value changes type in place.
    registry.writeString(kMachine, kKey, QStringLiteral("Last"), QStringLiteral("x"));
    registry.writeString(kMachine, kKey, QStringLiteral("N"), QStringLiteral("1"));
    EXPECT_EQ(fresh().readString(kMachine, kKey, QStringLiteral("N")), QStringLiteral("1"));
    EXPECT_EQ(fresh().readDword(kMachine, kKey, QStringLiteral("N")), std::nullopt);
    // N still comes before Last although it was rewritten after Last was added, so a value that
    // changes type keeps its slot instead of moving to the end.
    EXPECT_EQ(fresh().valueNames(kMachine, kKey), QStringList({QStringLiteral("N"), QStringLiteral("Last")}));
}

// --- The text form ------------------------------------------------------------

TEST_F(RegistryTest, WritesTheCanonicalTextForm)
{
    registry.writeString(kMachine, kKey, QStringLiteral("Language"), QStringLiteral("en"));
    registry.writeDword(kMachine, kKey, QStringLiteral("ProfileList_ItemIndex"), 42);
    registry.writeString(kMachine, QStringLiteral("Software\\Other"), QStringLiteral("Flag"), QStringLiteral("1"));
    registry.writeString(kMachine, kKey, QStringLiteral("SkinM_SkinDirectory"), QStringLiteral("C:\\Skins\\ \"x\""));
    // An empty name writes the default value, which the file shows as @.
    registry.writeString(kMachine, kKey, QString(), QStringLiteral("default"));
    registry.writeString(kMachine, kKey, QStringLiteral("Gone"), QStringLiteral("soon"));
    // The name to delete differs in case from Gone and still removes it, so Gone is missing from
    // the expected text.
    registry.deleteValue(kMachine, kKey, QStringLiteral("gone"));
    // Flag is updated inside the Software\Other block written earlier; no second block for that
    // key appears.
    registry.writeString(kMachine, QStringLiteral("Software\\Other"), QStringLiteral("Flag"), QStringLiteral("2"));
    // A text with a line break is not written as a quoted one-line value but in the hex(1) form
    // seen in the expected text.
    registry.writeString(kMachine, QStringLiteral("Software\\Lines"), QStringLiteral("T"), QStringLiteral("A\nB"));

    // Layout: the header line and a blank line, then each key in order of first write with its
    // values in order of first write, and a blank line after every key; inside quoted text each
    // backslash is doubled and each quote gets a backslash before it.
    EXPECT_EQ(machineText().toStdString(),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n"
              "\"Language\"=\"en\"\n"
              "\"ProfileList_ItemIndex\"=dword:0000002a\n"
              "\"SkinM_SkinDirectory\"=\"C:\\\\Skins\\\\ \\\"x\\\"\"\n"
              "@=\"default\"\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
              "\"Flag\"=\"2\"\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Lines]\n"
              "\"T\"=hex(1):41,00,0a,00,42,00,00,00\n"
              "\n");

    // User hives sit in an HKCU subfolder, one file per account.
    EXPECT_EQ(registry.hivePath(kUser), dir.path() + QStringLiteral("/HKCU/kid.reg"));
    // 3600 is written as dword:00000e10 because 0xe10 is 3600, as 42 became 0000002a above.
    registry.writeDword(kUser, QStringLiteral("Software\\KDN"), QStringLiteral("Seconds"), 3600);
    EXPECT_EQ(readFile(registry.hivePath(kUser)).toStdString(),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\KDN]\n"
              "\"Seconds\"=dword:00000e10\n"
              "\n");
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirFirstCase)
{
    registry.writeString(kMachine, kKey, QStringLiteral("Language"), QStringLiteral("en"));
    // Neither Ölwerke nor its value exist yet, so this creates them below the existing
    // Software\ZRNUtils.
    registry.writeString(kMachine, QStringLiteral("SOFTWARE\\zrnutils\\Ölwerke"), QStringLiteral("Ärger"),
                         QStringLiteral("1"));
    // Outer backslashes are dropped and case, including of Ö and Ä, is ignored, so this finds the
    // same key and value and replaces 1 with 2.
    registry.writeString(kMachine, QStringLiteral("\\software\\ZRNUTILS\\ÖLWERKE\\"), QStringLiteral("ärger"),
                         QStringLiteral("2"));
    // The doubled backslash counts as one separator, so this path reaches kKey and LANGUAGE
    // replaces Language.
    registry.writeString(kMachine, QStringLiteral("software\\\\ZRNUtils\\zrnkd\\MAINSETTINGS"),
                         QStringLiteral("LANGUAGE"), QStringLiteral("de"));

    const Registry reader = fresh();
    EXPECT_EQ(reader.readString(kMachine, QStringLiteral("SOFTWARE\\ZRNUTILS\\ZRNKD\\MAINSETTINGS\\"),
                                QStringLiteral("language")),
              QStringLiteral("de"));
    EXPECT_EQ(reader.readString(kMachine, QStringLiteral("Software\\ZRNUtils\\ölwerke"), QStringLiteral("ÄRGER")),
              QStringLiteral("2"));
    EXPECT_EQ(reader.valueNames(kMachine, kKey), QStringList({QStringLiteral("Language")}));
    // Every ancestor of a written key exists, and the empty path stands for the root itself.
    for (const char* parent : {"software", "SOFTWARE\\ZRNUTILS", "\\Software\\ZRNUtils\\ZRNKD\\", ""})
        EXPECT_TRUE(reader.keyExists(kMachine, QString::fromUtf8(parent))) << parent;
    // A prefix of a segment is no key: Software\ZRN does not match ZRNUtils.
    EXPECT_FALSE(reader.keyExists(kMachine, QStringLiteral("Software\\ZRN")));
    // Nothing went to the user hive, so even Software is missing there.
    EXPECT_FALSE(reader.keyExists(kUser, QStringLiteral("Software")));

    // New keys take the case of the parents that already exist.
    EXPECT_EQ(machineText().toStdString(),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n"
              "\"Language\"=\"de\"\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\Ölwerke]\n"
              "\"Ärger\"=\"2\"\n"
              "\n");
}

TEST_F(RegistryTest, ReadsAHandWrittenFileAndRewritesItCanonically)
{
    // CRLF line ends, a comment, blanks around the name and =, lines that must be skipped without
    // losing the good lines around them, continued hex lines, sections of other roots, and a
    // second section for kKey spelled in small letters.
    test::writeFile(registry.hivePath(kMachine),
              "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
              "\r\n"
              "; written by hand\r\n"
              "\"Orphan\"=\"before any key\"\r\n"
              "\r\n"
              "[hkey_local_machine\\SOFTWARE\\ZRNUtils\\ZRNKD\\MainSettings]\r\n"
              "   \"Language\" =  \"de\"   \r\n"
              "\"ProfileList_ItemIndex\"=DWORD:0000000A\r\n"
              "@=\"the default\"\r\n"
              "\"Quoted\"=\"say \"hi\" to C:\\Temp\"\r\n"
              "garbage without quotes\r\n"
              "\"Unclosed=x\r\n"
              "\"NoData\"=\r\n"
              "\"Deleted\"=-\r\n"
              "\"Bad\"=dword:xyz\r\n"
              "\"Blob\"=hex:01,02,\\\r\n"
              "  03,04\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\OtherRoot]\r\n"
              "\"Wrong\"=\"root\"\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Unclosed\r\n"
              "\"AfterUnclosed\"=\"x\"\r\n"
              "[-HKEY_LOCAL_MACHINE\\Software\\Removed]\r\n"
              "\"AfterRemoved\"=\"x\"\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Empty]\r\n"
              "[HKEY_LOCAL_MACHINE\\software\\zrnutils\\zrnkd\\mainsettings]\r\n"
              "\"language\"=\"fr\"\r\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Lines]\r\n"
              "\"Text\"=hex(1):41,00,0a,00,\\\r\n"
              "    42,00,00,00\r\n");

    // The later section for the same key in other case merges into the first; its language=fr
    // overrides de, and the name keeps its first spelling.
    EXPECT_EQ(registry.readString(kMachine, kKey, QStringLiteral("Language")), QStringLiteral("fr"));
    // DWORD in capitals with the digits 0000000A reads as 10.
    EXPECT_EQ(registry.readDword(kMachine, kKey, QStringLiteral("ProfileList_ItemIndex")), 10u);
    EXPECT_EQ(registry.readString(kMachine, kKey, QString()), QStringLiteral("the default"));
    // An unescaped quote inside the value is kept as text, since the value runs to the last quote
    // of its line, and a single backslash stays as it is.
    EXPECT_EQ(registry.readString(kMachine, kKey, QStringLiteral("Quoted")), QStringLiteral("say \"hi\" to C:\\Temp"));
    // A dword with bad digits does not read as a number but stays in the key, as valueNames and
    // the rewritten text show.
    EXPECT_EQ(registry.readDword(kMachine, kKey, QStringLiteral("Bad")), std::nullopt);
    EXPECT_EQ(registry.readString(kMachine, QStringLiteral("Software\\Lines"), QStringLiteral("Text")),
              QStringLiteral("A\nB"));
    // Dropped: the value before any key, the unquoted line, the unclosed name, the empty data and
    // the -; Blob's second line joins its first.
    EXPECT_EQ(registry.valueNames(kMachine, kKey),
              QStringList({QStringLiteral("Language"), QStringLiteral("ProfileList_ItemIndex"), QString(),
                           QStringLiteral("Quoted"), QStringLiteral("Bad"), QStringLiteral("Blob")}));
    EXPECT_TRUE(registry.keyExists(kMachine, QStringLiteral("Software\\Empty")));
    // The root holds no values, so the value written before any key was not put there.
    EXPECT_TRUE(registry.valueNames(kMachine, QString()).isEmpty());
    // A section of another root, an unclosed header and a [-...] removal header are ignored
    // together with the values under them.
    for (const char* missing : {"Software\\OtherRoot", "Software\\Unclosed", "Software\\Removed"})
        EXPECT_FALSE(registry.keyExists(kMachine, QString::fromUtf8(missing))) << missing;

    // The first write through this object rewrites the whole file canonically: LF line ends, the
    // root in capitals, escaped quotes and backslashes, hex on one line, Bad kept as written, and
    // the SOFTWARE spelling of the first key reused by later keys, the new one included.
    registry.writeDword(kMachine, kKey, QStringLiteral("profilelist_itemindex"), 11);
    registry.writeDword(kMachine, QStringLiteral("Software\\New"), QStringLiteral("X"), 1);
    EXPECT_EQ(machineText().toStdString(),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZRNUtils\\ZRNKD\\MainSettings]\n"
              "\"Language\"=\"fr\"\n"
              "\"ProfileList_ItemIndex\"=dword:0000000b\n"
              "@=\"the default\"\n"
              "\"Quoted\"=\"say \\\"hi\\\" to C:\\\\Temp\"\n"
              "\"Bad\"=dword:xyz\n"
              "\"Blob\"=hex:01,02,03,04\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lines]\n"
              "\"Text\"=hex(1):41,00,0a,00,42,00,00,00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\New]\n"
              "\"X\"=dword:00000001\n"
              "\n");
}

TEST_F(RegistryTest, MissingOrUnreadableHivesReadAsMissing)
{
    // Checks every kind of read on both hives and names the situation in each failure.
    auto expectNothing = [](const Registry& reader, const char* situation) {
        for (const RegistryRoot root : {kMachine, kUser}) {
            EXPECT_EQ(reader.readString(root, kKey, QStringLiteral("Language")), std::nullopt) << situation;
            EXPECT_EQ(reader.readDword(root, kKey, QStringLiteral("Language")), std::nullopt) << situation;
            EXPECT_FALSE(reader.keyExists(root, QStringLiteral("Software"))) << situation;
            EXPECT_TRUE(reader.valueNames(root, kKey).isEmpty()) << situation;
        }
    };
    // A folder that does not exist is no error for reads.
    expectNothing(Registry(dir.filePath(QStringLiteral("no-such-folder")), kAccount), "missing folder");
    expectNothing(registry, "missing files");

    // Bytes that form no hive; the explicit length keeps the embedded zero bytes that a C string
    // would cut off.
    const char garbage[] = "\x00\xff\xfe[\"\\\n\"x\"=\"";
    test::writeFile(registry.hivePath(kMachine), QByteArray(garbage, sizeof garbage - 1));
    QDir().mkpath(registry.hivePath(kUser));  // a folder where the file should be
    expectNothing(registry, "garbage and a folder");

    test::writeFile(registry.hivePath(kMachine),
              "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"Other\"=\"x\"\n");
    // A key holding other values reads a missing value as missing, and a child key never written
    // is missing though its parent exists.
    EXPECT_EQ(registry.readString(kMachine, QStringLiteral("Software"), QStringLiteral("Language")), std::nullopt);
    EXPECT_EQ(registry.readString(kMachine, QStringLiteral("Software\\Sub"), QStringLiteral("Other")), std::nullopt);
}

// --- Writing the file ---------------------------------------------------------

TEST_F(RegistryTest, UnchangedWritesLeaveTheFileAlone)
{
    registry.writeString(kMachine, kKey, QStringLiteral("Language"), QStringLiteral("en"));
    registry.writeDword(kMachine, kKey, QStringLiteral("Index"), 3);
    const QString hive = registry.hivePath(kMachine);
    // The stamp after the last real change; every write below up to the retyping must leave it as
    // it is.
    const FileStamp before = stampOf(hive);

    // A second Registry that did not make the writes above; its identical writes must leave the
    // file untouched as well.
    Registry other = fresh();
    registry.writeString(kMachine, kKey, QStringLiteral("Language"), QStringLiteral("en"));
    // Name case differs but names compare without case, and the text is equal, so nothing changes.
    other.writeString(kMachine, kKey, QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    other.writeDword(kMachine, QStringLiteral("\\software\\zrnutils\\zrnkd\\mainsettings"), QStringLiteral("index"), 3);
    // Deleting a missing value, from a missing key, or from a user hive that does not exist
    // changes nothing and must not create the user file.
    other.deleteValue(kMachine, kKey, QStringLiteral("Missing"));
    other.deleteValue(kMachine, QStringLiteral("Software\\Missing"), QStringLiteral("Language"));
    other.deleteValue(kUser, kKey, QStringLiteral("Language"));
    EXPECT_EQ(stampOf(hive), before);
    EXPECT_FALSE(QFile::exists(other.hivePath(kUser)));

    // Same text in another type, or other letter case in the text, is a change.
    other.writeString(kMachine, kKey, QStringLiteral("Index"), QStringLiteral("3"));
    const FileStamp retyped = stampOf(hive);
    EXPECT_FALSE(retyped == before);
    // Value text compares with case, unlike names, so en to EN is a rewrite.
    other.writeString(kMachine, kKey, QStringLiteral("Language"), QStringLiteral("EN"));
    EXPECT_FALSE(stampOf(hive) == retyped);
}

TEST_F(RegistryTest, CachedReaderSeesEveryQuickRewrite)
{
    // Rewrites of equal size within one timestamp tick, possibly reusing an inode.
    const Registry reader = fresh();
    // i % 10 keeps each text one digit long, so the file size never changes between rewrites; each
    // value is read back at once through the reader that cached the one before.
    for (int i = 0; i < 50; ++i) {
        const QString text = QString::number(i % 10);
        registry.writeString(kMachine, kKey, QStringLiteral("V"), text);
        ASSERT_EQ(reader.readString(kMachine, kKey, QStringLiteral("V")), text) << "write " << i;
    }
}

TEST_F(RegistryTest, EveryRewriteMovesTheModificationTimeForward)
{
    // Timestamps are coarse and inode numbers get reused: readers' caches rely on
    // each new hive having a later modification time than the one it replaces.
    registry.writeString(kMachine, kKey, QStringLiteral("V"), QStringLiteral("1"));
    const QString hive = registry.hivePath(kMachine);
    const timespec later{4102444800, 5};  // 2100-01-01, after any clock of a test run
    // UTIME_OMIT leaves the access time alone; the second entry sets the modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, later};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(hive).constData(), times, 0), 0);
    const Registry reader = fresh();
    // The reader now caches a file stamped far ahead of the real clock.
    ASSERT_EQ(reader.readString(kMachine, kKey, QStringLiteral("V")), QStringLiteral("1"));

    registry.writeString(kMachine, kKey, QStringLiteral("V"), QStringLiteral("2"));
    const FileStamp stamp = stampOf(hive);
    EXPECT_EQ(stamp.mtime.tv_sec, later.tv_sec);
    // The rewrite takes the old time plus one nanosecond because the clock is behind it: a new
    // hive never gets a time at or before the one it replaces.
    EXPECT_EQ(stamp.mtime.tv_nsec, later.tv_nsec + 1);
    EXPECT_EQ(reader.readString(kMachine, kKey, QStringLiteral("V")), QStringLiteral("2"));
}

TEST_F(RegistryTest, ANewUserHiveIsTheAccountsOwnAndANewMachineHiveIsReadableByAll)
{
    const ::mode_t previousMask = ::umask(0);  // the process's mask must not decide
    registry.writeString(kMachine, kKey, QStringLiteral("A"), QStringLiteral("1"));
    registry.writeString(kUser, kKey, QStringLiteral("A"), QStringLiteral("1"));
    ::umask(previousMask);
    // Machine hive 0644, owner writes and all read; user hive 0600, owner only.
    const std::pair<RegistryRoot, ::mode_t> cases[] = {{kMachine, 0644}, {kUser, 0600}};
    for (const auto& [root, mode] : cases) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(registry.hivePath(root)).constData(), &status), 0);
        // The mask keeps only permission bits and drops the file type bits.
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
}

TEST_F(RegistryTest, ReplacedHiveKeepsItsPermissions)
{
    registry.writeString(kMachine, kKey, QStringLiteral("A"), QStringLiteral("1"));
    const QByteArray hive = QFile::encodeName(registry.hivePath(kMachine));
    // A mode set by hand, 0640, must survive the rewrite, although a new machine hive would get
    // 0644.
    ASSERT_EQ(::chmod(hive.constData(), 0640), 0);
    registry.writeString(kMachine, kKey, QStringLiteral("A"), QStringLiteral("2"));
    struct stat status {};
    ASSERT_EQ(::stat(hive.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Only the hive and its lock are listed, so the lock file stays after a write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("HKLM.reg"), QStringLiteral("HKLM.reg.lock")}))
        << "no temporary file stays behind";
}

TEST_F(RegistryTest, FailedWritesThrowNameTheFileAndKeepTheHive)
{
    registry.writeString(kMachine, kKey, QStringLiteral("Language"), QStringLiteral("en"));
    const QByteArray original = machineText();

    struct Obstacle {
        const char* label;
        QString folder;  // Registry folder
        RegistryRoot root;
        QString blockedPath;  // made a folder or a file before the write
        bool asFolder;
    };
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    test::writeFile(notAFolder, "x");
    // Each obstacle puts a folder or file where the lock, the registry folder, the HKCU folder or
    // the user hive has to go.
    const std::vector<Obstacle> obstacles{
        {"lock file is a folder", dir.path(), kMachine, registry.hivePath(kMachine) + QStringLiteral(".lock"), true},
        {"registry folder is a file", notAFolder, kMachine, notAFolder, false},
        {"HKCU is a file", dir.path(), kUser, dir.filePath(QStringLiteral("HKCU")), false},
        {"hive is a folder", dir.path(), kUser, registry.hivePath(kUser), true},
    };
    for (const Obstacle& o : obstacles) {
        SCOPED_TRACE(o.label);
        // Each case starts from a clean folder holding only the original machine hive, so one
        // obstacle never carries into the next.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        test::writeFile(registry.hivePath(kMachine), original);
        if (o.asFolder)
            QDir().mkpath(o.blockedPath);
        else
            test::writeFile(o.blockedPath, "x");

        // The message must contain the path of the hive the write was aimed at.
        Registry writer(o.folder, kAccount);
        try {
            writer.writeString(o.root, kKey, QStringLiteral("Language"), QStringLiteral("de"));
            ADD_FAILURE() << "no RegistryError";
        } catch (const RegistryError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(writer.hivePath(o.root))) << error.what();
        }
        // The machine hive keeps its bytes whether the failed write aimed at it or at the user
        // hive.
        EXPECT_EQ(machineText(), original);
    }
}

// The user hives' folder is writable by every account: a hive or lock file that
// another account replaced by a link is neither read nor written through, and
// nothing is made at the link's target.
TEST_F(RegistryTest, LinksAtAUserHiveOrItsLockAreNeverFollowed)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QByteArray secret("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"Secret\"=\"x\"\n");
    struct Case {
        const char* label;
        QString link;
        QString target;
        bool targetExists;
    };
    const Case cases[] = {
        {"hive links to a file", registry.hivePath(kUser), elsewhere + QStringLiteral("/other.reg"), true},
        {"lock links to a missing file", registry.hivePath(kUser) + QStringLiteral(".lock"),
         elsewhere + QStringLiteral("/made-by-root"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("HKCU")));
        QDir().mkpath(elsewhere);
        if (c.targetExists)
            test::writeFile(c.target, secret);
        // QFile::link makes a symbolic link at c.link that points to c.target.
        ASSERT_TRUE(QFile::link(c.target, c.link));

        // Reading through a linked hive must not return the target's value.
        EXPECT_EQ(fresh().readString(kUser, QStringLiteral("Software"), QStringLiteral("Secret")), std::nullopt);
        // Writing through a link, at the hive or at its lock, is refused with an error.
        EXPECT_THROW(fresh().writeString(kUser, kKey, QStringLiteral("Language"), QStringLiteral("de")), RegistryError);
        // No file appears at a missing target, and an existing target keeps its bytes.
        EXPECT_EQ(QFile::exists(c.target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(readFile(c.target), secret);
        }
        // The link itself stays in place and is not replaced by a regular file.
        EXPECT_TRUE(QFileInfo(c.link).isSymLink());
    }
}

// --- Several processes --------------------------------------------------------

TEST_F(RegistryTest, ConcurrentWriterProcessesLoseNothingAndReadersSeeWholeFiles)
{
    constexpr int kPerWriter = 200;
    const QString key = QStringLiteral("Software\\Counters");
    const QString hive = registry.hivePath(kMachine);

    std::vector<pid_t> writers;
    // Two child processes each write 200 dwords named after their own letter, so their names never
    // collide.
    for (const char prefix : {'a', 'b'}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(30);  // never outlive a stuck test
            int status = 0;
            try {
                // The child builds its own Registry after fork and reports any exception through
                // its exit status; _exit skips the exit handlers copied from the parent.
                Registry writer = fresh();
                for (int i = 0; i < kPerWriter; ++i)
                    writer.writeDword(kMachine, key, QStringLiteral("%1%2").arg(prefix).arg(i), quint32(i));
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        writers.push_back(pid);
    }

    // Writers only add values, so every later snapshot holds at least as many.
    const Registry reader = fresh();
    qsizetype seen = 0;
    QStringList problems;
    auto note = [&problems](const QString& problem) {
        // At most five problems are kept, so a broken run does not flood the output.
        if (problems.size() < 5)
            problems << problem;
    };
    std::vector<int> statuses;
    // Polls until both writers are reaped; each pass checks the file's shape and that the value
    // count never drops.
    while (statuses.size() < writers.size()) {
        const QByteArray text = readFile(hive);
        // Empty text is allowed for the time before the first write; any other text must have the
        // full header and end with the blank line after a key, or a reader saw a half-written
        // file.
        if (!text.isEmpty()
            && (!text.startsWith("Windows Registry Editor Version 5.00\n\n[") || !text.endsWith("\n\n")))
            note(QStringLiteral("torn file of %1 bytes").arg(text.size()));
        const qsizetype count = reader.valueNames(kMachine, key).size();
        if (count < seen)
            note(QStringLiteral("%1 values after %2").arg(count).arg(seen));
        seen = count;
        for (const pid_t pid : writers) {
            int status = 0;
            // WNOHANG returns at once; a child is recorded only once it has ended, and a reaped
            // pid no longer matches, so each writer enters statuses once.
            if (::waitpid(pid, &status, WNOHANG) == pid)
                statuses.push_back(status);
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
    for (const int status : statuses)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;

    const Registry after = fresh();
    // 2 times 200 gives 400 values: nothing either writer added was lost when the other rewrote
    // the file.
    EXPECT_EQ(after.valueNames(kMachine, key).size(), 2 * kPerWriter);
    for (const char prefix : {'a', 'b'}) {
        for (int i = 0; i < kPerWriter; ++i) {
            const QString name = QStringLiteral("%1%2").arg(prefix).arg(i);
            ASSERT_EQ(after.readDword(kMachine, key, name), quint32(i)) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace keldrin
