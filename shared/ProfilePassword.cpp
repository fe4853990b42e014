/*
 * Hashes and checks profile passwords with OpenSSL's PBKDF2-HMAC-SHA256 and keeps legacy
 * plain-text values working. hashProfilePassword draws a random salt and writes the prefixed text.
 * profilePasswordMatches and profilePasswordNeedsNewHash share parseHash, which rejects any
 * malformed field, so a damaged hash neither matches nor asks to be hashed again.
 */
#include "shared/ProfilePassword.h"

#include "shared/TextHelpers.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

#include <array>
#include <optional>

namespace keldrin {

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256$");
constexpr qsizetype kSaltBytes = 16;
constexpr qsizetype kKeyBytes = 32;
// Bounds what a tampered value can cost a verification.
constexpr int kMaxIterations = 10'000'000;

QByteArray deriveKey(const QString& plain, const QByteArray& salt, int iterations)
{
    const QByteArray password = plain.toUtf8();
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    const int done =
        PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char*>(key.data()));
    // A failed derivation (out of memory) gives a key nothing matches.
    return done == 1 ? key : QByteArray();
}

std::optional<QByteArray> strictBase64(const QString& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty field is rejected as well as invalid base64, so an empty salt or key never passes.
    if (!decoded || text.isEmpty())
        return std::nullopt;
    return *decoded;
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    // Only a length difference returns early. For equal sizes the loop visits every byte and ORs
    // the XOR differences, so it runs the full length wherever a mismatch lies.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

struct StoredHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// The fields of a well-formed hashed value; nullopt for a malformed one.
std::optional<StoredHash> parseHash(const QString& stored)
{
    // mid drops the prefix without checking it, so callers test isHashedProfilePassword first.
    // Base64 has no "$", so a value with an extra "$" yields more than three fields and is
    // rejected.
    const QStringList fields = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (fields.size() != 3)
        return std::nullopt;
    const auto iterations = parseDecimalDigits(fields[0]);
    const auto salt = strictBase64(fields[1]);
    const auto key = strictBase64(fields[2]);
    // Every check must pass. The upper bound caps the rounds a tampered value can demand at
    // kMaxIterations, and a key that is not 32 bytes is rejected outright.
    if (!iterations || *iterations < 1 || *iterations > kMaxIterations || !salt || !key || key->size() != kKeyBytes)
        return std::nullopt;
    return StoredHash{static_cast<int>(*iterations), *salt, *key};
}

}  // namespace

QString hashProfilePassword(const QString& plain, int iterations)
{
    // Four 32-bit words from the system generator fill the 16 salt bytes; the text keeps the salt
    // only as base64.
    std::array<quint32, kSaltBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
    // If derivation fails the key is empty, so the text carries an empty key field, which
    // parseHash rejects; such a value matches nothing.
    const QByteArray key = deriveKey(plain, salt, iterations);
    return kPrefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64())
        + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool isHashedProfilePassword(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

bool profilePasswordNeedsNewHash(const QString& stored)
{
    // A value without the prefix is legacy text and needs a new hash unless it is empty; a
    // malformed hash gives false because parseHash returns nullopt.
    if (!isHashedProfilePassword(stored))
        return !stored.isEmpty();
    const std::optional<StoredHash> hash = parseHash(stored);
    return hash && hash->iterations < kProfilePasswordIterations;
}

bool profilePasswordMatches(const QString& stored, const QString& typed)
{
    if (!isHashedProfilePassword(stored))
        return stored == typed;
    const std::optional<StoredHash> hash = parseHash(stored);
    return hash && constantTimeEqual(deriveKey(typed, hash->salt, hash->iterations), hash->key);
}

}  // namespace keldrin
