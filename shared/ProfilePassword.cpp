#include "shared/ProfilePassword.h"

#include "shared/TextHelpers.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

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
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations, kKeyBytes);
}

std::optional<QByteArray> strictBase64(const QString& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.isEmpty())
        return std::nullopt;
    return *decoded;
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool hashedPasswordMatches(const QString& stored, const QString& typed)
{
    const QStringList fields = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (fields.size() != 3)
        return false;
    const auto iterations = parseDecimalDigits(fields[0]);
    const auto salt = strictBase64(fields[1]);
    const auto key = strictBase64(fields[2]);
    if (!iterations || *iterations < 1 || *iterations > kMaxIterations || !salt || !key || key->size() != kKeyBytes)
        return false;
    return constantTimeEqual(deriveKey(typed, *salt, *iterations), *key);
}

}  // namespace

QString hashProfilePassword(const QString& plain)
{
    std::array<quint32, kSaltBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
    const QByteArray key = deriveKey(plain, salt, kProfilePasswordIterations);
    return kPrefix + QString::number(kProfilePasswordIterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool isHashedProfilePassword(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

bool profilePasswordMatches(const QString& stored, const QString& typed)
{
    if (isHashedProfilePassword(stored))
        return hashedPasswordMatches(stored, typed);
    return stored == typed;
}

}  // namespace keldrin
