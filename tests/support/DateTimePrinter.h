#pragma once

#include "platform/DateTime.h"

#include <ostream>

namespace keldrin {

// How GoogleTest shows a DateTime in a failure: the civil text and the day number.
inline void PrintTo(const DateTime& value, std::ostream* os)
{
    *os << value.format(QStringLiteral("yyyy-mm-dd hh:nn:ss")).toStdString() << " (" << value.days() << ")";
}

}  // namespace keldrin
