/*
 * Checks profile password storage. hashProfilePassword writes PBKDF2-SHA256 with a fresh salt as
 * four '$'-separated fields. profilePasswordMatches checks a typed password against such a hash or
 * against legacy plain text, and isHashedProfilePassword decides which of the two applies. Every
 * malformed value below that starts with pbkdf2-sha256$ still counts as hashed and then never
 * matches. profilePasswordNeedsNewHash says when a stored value should be hashed again. Hashes
 * built by hand with QPasswordDigestor give profiles with chosen iteration counts and salts.
 */
#include "shared/ProfilePassword.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QStringList>

namespace keldrin {
namespace {

// A hash made by hand (with Qt's implementation, as profiles were first
// written) with a given iteration count, as an older or tampered profile may
// hold it.
QString handMadeHash(const QString& plain, int iterations, const QByteArray& salt)
{
    // The key is 32 bytes, the same length the real hash stores. The result has the form
    // prefix$iterations$base64 salt$base64 key.
    const QByteArray key =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations, 32);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

TEST(ProfilePassword, HashVerifiesOnlyTheExactPassword)
{
    const QString stored = hashProfilePassword(QStringLiteral("Secret1"));
    EXPECT_TRUE(isHashedProfilePassword(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("Secret1")));
    EXPECT_TRUE(profilePasswordMatches(stored, QStringLiteral("Secret1")));
    // The stored hash itself is also refused as a typed password, so text copied out of a profile
    // cannot open it.
    for (const QString& wrong :
         {QStringLiteral("secret1"), QStringLiteral("Secret1 "), QStringLiteral("Secret"), QString(), stored}) {
        SCOPED_TRACE(wrong.toStdString());
        EXPECT_FALSE(profilePasswordMatches(stored, wrong));
    }
}

TEST(ProfilePassword, HashHasItsDocumentedFormAndAFreshSalt)
{
    const QString first = hashProfilePassword(QStringLiteral("Secret1"));
    const QString second = hashProfilePassword(QStringLiteral("Secret1"));
    // The two hashes of one password differ because each gets a new 16-byte salt, yet both still
    // verify.
    EXPECT_NE(first, second);
    EXPECT_TRUE(profilePasswordMatches(second, QStringLiteral("Secret1")));

    const QStringList fields = first.split(QLatin1Char('$'));
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], "pbkdf2-sha256");
    EXPECT_EQ(fields[1].toInt(), kProfilePasswordIterations);
    EXPECT_EQ(QByteArray::fromBase64(fields[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(fields[3].toLatin1()).size(), 32);
}

TEST(ProfilePassword, NonAsciiPasswordAndStoredIterationCountAreHonoured)
{
    const QString password = QString::fromUtf8("Пароль-ü");
    EXPECT_TRUE(profilePasswordMatches(hashProfilePassword(password), password));

    // Verification takes the iteration count from the stored text rather than from
    // kProfilePasswordIterations. Otherwise a hash made with 1000 rounds would fail.
    const QString cheap = handMadeHash(QStringLiteral("Secret1"), 1000, QByteArray("0123456789abcdef"));
    EXPECT_TRUE(profilePasswordMatches(cheap, QStringLiteral("Secret1")));
    EXPECT_FALSE(profilePasswordMatches(cheap, QStringLiteral("Secret2")));
}

// Profiles written with fewer rounds keep opening, and are due for a new hash.
TEST(ProfilePassword, AnOlderHashOpensAndIsDueForANewOne)
{
    const QString older = handMadeHash(QStringLiteral("Secret1"), 60000, QByteArray("0123456789abcdef"));
    EXPECT_TRUE(profilePasswordMatches(older, QStringLiteral("Secret1")));
    const struct {
        const char* name;
        QString stored;
        bool due;
    } cases[] = {
        {"older hash", older, true},
        {"current hash", hashProfilePassword(QStringLiteral("Secret1")), false},
        {"legacy plain text", QStringLiteral("Secret1"), true},
        {"empty password", QString(), false},
        {"malformed hash", QStringLiteral("pbkdf2-sha256$1$$"), false},
    };
    // A new hash is due for a hash with 60000 rounds and for non-empty plain text. An empty value
    // and a malformed hash are left as they are.
    for (const auto& c : cases)
        EXPECT_EQ(profilePasswordNeedsNewHash(c.stored), c.due) << c.name;
}

TEST(ProfilePassword, LegacyPlainTextIsComparedExactly)
{
    const struct {
        QString stored;
        QString typed;
        bool matches;
    } cases[] = {
        {"Secret", "Secret", true},
        {"Secret", "secret", false},
        {"Secret", "Secret ", false},
        {"", "", true},  // an empty main table
        {"", "x", false},
        {"x", "", false},
        {"pbkdf2-sha1$1$AA==$AA==", "pbkdf2-sha1$1$AA==$AA==", true},  // another prefix is plain text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.stored + QStringLiteral(" / ") + c.typed).toStdString());
        // No stored value here starts with pbkdf2-sha256$, so each one is compared as exact text.
        // An empty stored value matches only an empty typed password.
        EXPECT_FALSE(isHashedProfilePassword(c.stored));
        EXPECT_EQ(profilePasswordMatches(c.stored, c.typed), c.matches);
    }
}

TEST(ProfilePassword, MalformedHashNeverMatches)
{
    const QByteArray salt("0123456789abcdef");
    const QString valid = handMadeHash(QStringLiteral("pw"), 1000, salt);
    const QStringList fields = valid.split(QLatin1Char('$'));  // prefix, iterations, salt, key
    const QString key31 = QString::fromLatin1(QByteArray(31, 'k').toBase64());
    QString flipped = fields[3];
    // Swapping the first base64 character of the key changes the decoded key's first bits. The key
    // stays valid base64 of the same length, so only the comparison can reject it.
    flipped[0] = flipped[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    const struct {
        const char* name;
        QString stored;
    } cases[] = {
        {"prefix alone", "pbkdf2-sha256$"},
        {"missing key", QStringList{fields[0], fields[1], fields[2]}.join('$')},
        {"extra field", valid + "$x"},
        {"zero iterations", QStringList{fields[0], "0", fields[2], fields[3]}.join('$')},
        {"signed iterations", QStringList{fields[0], "+1000", fields[2], fields[3]}.join('$')},
        {"text iterations", QStringList{fields[0], "many", fields[2], fields[3]}.join('$')},
        {"too many iterations", QStringList{fields[0], "10000001", fields[2], fields[3]}.join('$')},
        {"empty salt", QStringList{fields[0], fields[1], "", fields[3]}.join('$')},
        {"salt not base64", QStringList{fields[0], fields[1], "!!!!", fields[3]}.join('$')},
        {"key not base64", QStringList{fields[0], fields[1], fields[2], "*" + fields[3].mid(1)}.join('$')},
        {"key of 31 bytes", QStringList{fields[0], fields[1], fields[2], key31}.join('$')},
        {"tampered key", QStringList{fields[0], fields[1], fields[2], flipped}.join('$')},
    };
    // The untouched hash must match first, so each refusal below comes from the one field that row
    // changes. For example, an iteration count of 10000001 is refused, and so are a sign and a
    // zero.
    ASSERT_TRUE(profilePasswordMatches(valid, QStringLiteral("pw")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isHashedProfilePassword(c.stored));
        EXPECT_FALSE(profilePasswordMatches(c.stored, QStringLiteral("pw")));
        // The stored text typed back as a password must not match either.
        EXPECT_FALSE(profilePasswordMatches(c.stored, c.stored));
    }
}

}  // namespace
}  // namespace keldrin
