#pragma once

#include <QString>

namespace keldrin {

// The profile password as kept in the column main.password. The profile file is
// readable by the account it restricts, so the password is stored as a salted
// PBKDF2-HMAC-SHA256 hash:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>"
// with a 16-byte random salt and a 32-byte derived key. A stored text without
// that prefix is a legacy plain-text password.

// PBKDF2 rounds of a new hash. Chosen so that one verification takes about
// 100 ms: measured 96-98 ms on the 2-core x86-64 development machine (about
// 1.6 us per round with Qt's implementation).
constexpr int kProfilePasswordIterations = 60000;

// A new hash of `plain` (as UTF-8) with a fresh random salt from the system's
// secure random source; two calls with the same password give different texts.
QString hashProfilePassword(const QString& plain);

// Whether `stored` carries the hash prefix (well-formed or not).
bool isHashedProfilePassword(const QString& stored);

// Whether the typed text opens a profile whose main.password is `stored`:
// - a hashed value: the typed text, exactly and with letter case, derives the
//   stored key (compared in constant time). A malformed hashed value (bad
//   number of fields, iteration count outside 1..10,000,000, salt or key not
//   valid base64, empty salt, key not 32 bytes) never matches.
// - any other value: legacy plain text, compared exactly and with letter case;
//   so an empty stored value (an empty main table) matches only the empty text.
bool profilePasswordMatches(const QString& stored, const QString& typed);

}  // namespace keldrin
