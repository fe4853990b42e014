#pragma once

#include <QtGlobal>

namespace keldrin {

// The traffic figure of a text: four times its number of characters (the proxy
// hands data over one character per byte), the measure of the monthly traffic
// limit.
inline qint64 TrafficFigure(qsizetype characters)
{
    return static_cast<qint64>(characters) * 4;
}

}  // namespace keldrin
