#pragma once

#include "ColourNames.h"

#include <QColor>

namespace vigilor {

// The colour a stored colour value stands for: an RGB value (0x00BBGGRR) as
// it is, a system colour (0xFF000000 plus its index) as the matching role of
// the desktop's palette. Other values keep their low three bytes as RGB.
QColor ScreenColour(ColourValue value);

}  // namespace vigilor
