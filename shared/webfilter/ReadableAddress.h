#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace keldrin {

// An address (or a host name) as a person reads it, for the rule search, which
// looks at it beside the address as it was sent:
// - every run of percent-escapes is decoded once, as UTF-8 when the run's bytes
//   are UTF-8 and one character per byte otherwise; what a decoded escape
//   yields (a "%" too) is not decoded again, and a "%" without two hex digits
//   after it stays as it is;
// - every label in ASCII-compatible form ("xn--...", in any letter case) is
//   put in its Unicode form (QUrl::fromAce, for every top-level domain); a
//   label that does not decode stays as it is.
// The null string when the text holds neither a "%" nor such a label: then it
// reads as it was sent.
QString readableAddress(QStringView text);
// The same for text read one character per byte (Latin-1).
QString readableAddress(QByteArrayView text);

}  // namespace keldrin
