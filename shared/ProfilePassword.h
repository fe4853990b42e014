#pragma once

#include <QString>

namespace keldrin {

// The profile password as kept in the column main.password. The profile file is
// readable by the account it restricts, so the password is stored as a salted
// PBKDF2-HMAC-SHA256 hash:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>"
// with a 16-byte random salt and a 32-byte derived key. A stored text without
// that prefix is a legacy plain-text password.

// PBKDF2 rounds of a new hash: the current guidance for PBKDF2-HMAC-SHA256.
// The profile is readable by the account it restricts, so a hash can be
// attacked offline at any speed the account's computer allows; each round
// makes every guess dearer. OpenSSL's implementation derives the key (the
// figure is in bench/shared), so the parent's and the enforcer's own check
// costs about as much as an attacker's guess on the same machine.
constexpr int kProfilePasswordIterations = 600000;

// A new hash of `plain` (as UTF-8) with a fresh random salt from the system's
// secure random source; two calls with the same password give different texts.
// (Another number of rounds only for tests and benchmarks.)
QString hashProfilePassword(const QString& plain, int iterations = kProfilePasswordIterations);

// Whether `stored` carries the hash prefix (well-formed or not).
bool isHashedProfilePassword(const QString& stored);

// Whether a stored password should be written again with a new hash once its
// text is known: a legacy plain text (not the empty one) or a hash of fewer
// rounds than kProfilePasswordIterations.
bool profilePasswordNeedsNewHash(const QString& stored);

// Whether the typed text opens a profile whose main.password is `stored`:
// - a hashed value: the typed text, exactly and with letter case, derives the
//   stored key (compared in constant time). A malformed hashed value (bad
//   number of fields, iteration count outside 1..10,000,000, salt or key not
//   valid base64, empty salt, key not 32 bytes) never matches.
// - any other value: legacy plain text, compared exactly and with letter case;
//   so an empty stored value (an empty main table) matches only the empty text.
bool profilePasswordMatches(const QString& stored, const QString& typed);

}  // namespace keldrin
