/*
 * Draws the overlay on a frame. It builds a font from the settings, converts the frame to BGR888
 * when needed, and unless the overlay is transparent fills the text's box with the background
 * colour. It then draws the text with its top at the overlay position.
 */
#include "Overlay.h"

#include "DateTimePattern.h"
#include "ScreenColour.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vigilor {

namespace {

// Font sizes are points on a 96 pixels-per-inch screen, whatever the frame's
// own resolution says.
constexpr double kPixelsPerInch = 96.0;
constexpr double kPointsPerInch = 72.0;

QFont OverlayFont(const Settings& settings) {
  QFont font(settings.OverlayFontName);
  // For example, 12 points × 96 / 72 gives 16 pixels. A size that rounds below one pixel, such as
  // 0.3 points (0.4 pixels), is drawn 1 pixel high.
  const int pixels =
      static_cast<int>(std::lround(settings.OverlayFontSize * kPixelsPerInch / kPointsPerInch));
  font.setPixelSize(std::max(pixels, 1));
  // Each style bit switches one font flag on its own, so any mix of the four styles works.
  const std::uint8_t style = settings.OverlayFontStyle;
  font.setBold((style & kFontBold) != 0);
  font.setItalic((style & kFontItalic) != 0);
  font.setUnderline((style & kFontUnderline) != 0);
  font.setStrikeOut((style & kFontStrikeOut) != 0);
  return font;
}

}  // namespace

void StampOverlay(QImage& bitmap, const QString& pattern, const Settings& settings,
                  const QDateTime& now) {
  if (bitmap.isNull()) {
    return;
  }
  if (bitmap.format() != QImage::Format_BGR888) {
    bitmap.convertTo(QImage::Format_BGR888);
  }
  const QString text = FormatDateTime(pattern, now);
  const QFont font = OverlayFont(settings);
  // The metrics use the bitmap as their paint device, so the filled box is measured the same way
  // the painter draws.
  const QFontMetrics metrics(font, &bitmap);

  QPainter painter(&bitmap);
  painter.setFont(font);
  const QPoint topLeft(settings.OverlayX, settings.OverlayY);
  if (!settings.OverlayTransparent) {
    // The character cells: the advance of the whole line by the font height.
    const QRect cells(topLeft, QSize(metrics.horizontalAdvance(text), metrics.height()));
    painter.fillRect(cells, ScreenColour(settings.OverlayBackColour));
  }
  painter.setPen(ScreenColour(settings.OverlayTextColour));
  // drawText places the baseline at the point given. Adding the ascent puts the text's top at
  // topLeft, flush with the filled box.
  painter.drawText(topLeft + QPoint(0, metrics.ascent()), text);
}

}  // namespace vigilor
