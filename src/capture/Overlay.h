#pragma once

#include "Settings.h"

#include <QDateTime>
#include <QImage>
#include <QString>

namespace vigilor {

// Stamps `now`, rendered through the date/time `pattern`, on `bitmap` in one
// line with its top-left corner at (OverlayX, OverlayY), in the overlay font
// and colours of `settings`. The text cells get the background colour unless
// the overlay is transparent. Text reaching past the picture's edge is cut
// off there; a position outside the picture leaves it unchanged. The bitmap
// ends up in Format_BGR888; an empty bitmap stays empty.
void StampOverlay(QImage& bitmap, const QString& pattern, const Settings& settings,
                  const QDateTime& now);

}  // namespace vigilor
