#pragma once

#include "platform/DateTime.h"

#include <QString>

#include <variant>

namespace keldrin {

// A value bound to a named parameter. A bool binds as the Jet boolean -1 / 0,
// a DateTime as its day number (a floating-point value).
using SqlValue = std::variant<std::monostate, bool, qint64, double, QString, DateTime>;

}  // namespace keldrin
