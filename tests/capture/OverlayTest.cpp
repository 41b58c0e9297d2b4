/*
 * Checks StampOverlay, which draws the formatted date and time onto a frame in place, using a 320
 * by 60 mid-grey frame. The fixture stamps copies of that frame. It also predicts the text's cell
 * rectangle with QFontMetrics, from the same font name, pixel size and formatted text. Tests use
 * that rectangle to bound the changed area from DifferenceBox and compare it with the pixel count
 * from DifferentPixels. The cases cover opaque and transparent backgrounds, positions off the
 * picture, clipping at the edges, each style bit, and converting other image formats.
 */
#include "Overlay.h"

#include "DateTimePattern.h"
#include "FrameBuilders.h"
#include "ImageDifference.h"
#include "Settings.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::DifferenceBox;
using test::DifferentPixels;
using test::SolidFrame;

const QDateTime kMorning(QDate(2006, 3, 5), QTime(9, 1, 2));
const QDateTime kEvening(QDate(2027, 11, 28), QTime(23, 58, 47));

class OverlayTest : public testing::Test {
 protected:
  // The overlay sits at (20, 10), inside the frame; tests that need another position overwrite
  // these before stamping.
  OverlayTest() {
    settings_.OverlayX = 20;
    settings_.OverlayY = 10;
  }

  QImage Stamped(const QDateTime& when) const {
    // Each call works on its own copy, so base_ stays the unstamped reference for every difference
    // check.
    QImage frame = base_.copy();
    StampOverlay(frame, settings_.SnapOverlayFormat, settings_, when);
    return frame;
  }

  // The character cells of the text drawn at `when` in a font of
  // `pixelSize` pixels: the line's advance by the font's height.
  QRect Cells(const QDateTime& when, int pixelSize, bool bold = false) const {
    QFont font(settings_.OverlayFontName);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // The metrics are measured against an image, so they use the image's resolution rather than
    // the screen's.
    QImage device = base_.copy();
    const QFontMetrics metrics(font, &device);
    const QString text = FormatDateTime(settings_.SnapOverlayFormat, when);
    return QRect(settings_.OverlayX, settings_.OverlayY, metrics.horizontalAdvance(text),
                 metrics.height());
  }

  Settings settings_;
  // A red background and lime ink both differ from this grey in every channel, so any drawn pixel
  // shows up as changed.
  QImage base_ = SolidFrame(320, 60, 128, 128, 128);
};

TEST_F(OverlayTest, TwoTimesDifferInsideTheTextAndNowhereElse) {
  const QImage morning = Stamped(kMorning);
  const QImage evening = Stamped(kEvening);

  const QRect changed = DifferenceBox(morning, evening);
  ASSERT_FALSE(changed.isNull());
  // Either time's text may be the wider one, so the change must fit in the union of both cell
  // boxes. 10 points at 96 pixels per inch is 10 × 96 / 72 = 13.3, taken as 13 pixels.
  const QRect cells = Cells(kMorning, 13) | Cells(kEvening, 13);
  EXPECT_TRUE(cells.contains(changed)) << "changed " << changed.x() << "," << changed.y() << " "
                                       << changed.width() << "x" << changed.height();
  // Stamping must not touch pixels outside the text's cells.
  EXPECT_TRUE(cells.contains(DifferenceBox(base_, morning)));
}

TEST_F(OverlayTest, OpaqueFillsTheCellsWithTheBackgroundColour) {
  // Byte order 0x00BBGGRR: the low byte FF is red 255, with green and blue 0.
  settings_.OverlayBackColour = 0x000000FF;  // red, stored as 0x00BBGGRR
  const QImage stamped = Stamped(kMorning);

  // The whole cell area changes, starting exactly at the overlay position;
  // the pattern's leading blank shows the background there.
  const QRect changed = DifferenceBox(base_, stamped);
  EXPECT_EQ(changed, Cells(kMorning, 13));  // 10 points at 96 pixels per inch
  // Every pixel in the box differs from the grey, so the fill covers the cells with no gaps.
  EXPECT_EQ(DifferentPixels(base_, stamped, changed), changed.width() * changed.height());
  // The frame holds three bytes per pixel in blue, green, red order, so 3 × 20 is column 20 of row
  // 10: the overlay's top-left corner.
  const uchar* pixel = stamped.constScanLine(10) + 3 * 20;
  EXPECT_EQ(pixel[0], 0);    // blue
  EXPECT_EQ(pixel[1], 0);    // green
  EXPECT_EQ(pixel[2], 255);  // red
}

TEST_F(OverlayTest, TransparentDrawsOnlyTheLetters) {
  settings_.OverlayTransparent = true;
  settings_.OverlayTextColour = 0x0000FF00;  // lime
  settings_.OverlayFontSize = 20;
  settings_.OverlayFontStyle = kFontBold;
  const QImage stamped = Stamped(kMorning);

  const QRect changed = DifferenceBox(base_, stamped);
  ASSERT_FALSE(changed.isNull());
  // 20 points at 96 pixels per inch is 26.7, rounded to 27, with the bold width.
  EXPECT_TRUE(Cells(kMorning, 27, true).contains(changed));  // 20 points
  // Between the letters the picture shows through.
  EXPECT_LT(DifferentPixels(base_, stamped, changed), changed.width() * changed.height() * 3 / 4);
  // The thresholds leave slack for letter pixels that are not exactly 0, 255, 0; finding one such
  // pixel is enough.
  bool limeInk = false;
  for (int y = changed.top(); y <= changed.bottom(); ++y) {
    for (int x = changed.left(); x <= changed.right(); ++x) {
      const QColor c = stamped.pixelColor(x, y);
      limeInk |= c.green() >= 220 && c.red() <= 100 && c.blue() <= 100;
    }
  }
  EXPECT_TRUE(limeInk);
}

TEST_F(OverlayTest, PositionOutsideThePictureLeavesItUnchanged) {
  // Positions one past the right or bottom edge, far to the left, far above and far beyond: none
  // may change a byte.
  for (const QPoint at : {QPoint(320, 0), QPoint(0, 60), QPoint(-5000, 10), QPoint(20, -500),
                          QPoint(100000, 100000)}) {
    settings_.OverlayX = at.x();
    settings_.OverlayY = at.y();
    EXPECT_EQ(Stamped(kMorning), base_) << at.x() << "," << at.y();
  }
}

TEST_F(OverlayTest, TextPastTheEdgeIsCutOffWithoutMoving) {
  settings_.OverlayX = 310;
  settings_.OverlayY = 50;
  const QImage stamped = Stamped(kMorning);

  EXPECT_EQ(stamped.size(), base_.size());
  const QRect changed = DifferenceBox(base_, stamped);
  // At (310, 50) only columns 310–319 and rows 50–59 remain. A change that fills exactly that
  // corner shows the text was clipped, not pushed back inside.
  EXPECT_EQ(changed, QRect(QPoint(310, 50), QPoint(319, 59)));
}

TEST_F(OverlayTest, EachStyleBitChangesTheLetters) {
  const QImage plain = Stamped(kMorning);
  // Each bit is set on its own, replacing the previous one rather than adding to it.
  for (const std::uint8_t bit : {kFontBold, kFontItalic, kFontUnderline, kFontStrikeOut}) {
    settings_.OverlayFontStyle = bit;
    EXPECT_NE(Stamped(kMorning), plain) << int{bit};
  }
}

TEST_F(OverlayTest, OtherFormatsAreConvertedAndEmptyStaysEmpty) {
  // An RGB32 frame comes back as BGR888 and pixel for pixel equal to a stamp made on the original
  // frame.
  QImage rgb = base_.convertToFormat(QImage::Format_RGB32);
  StampOverlay(rgb, settings_.SnapOverlayFormat, settings_, kMorning);
  EXPECT_EQ(rgb.format(), QImage::Format_BGR888);
  EXPECT_EQ(rgb, Stamped(kMorning));

  QImage empty;
  // A null image stays null; nothing is made up for it.
  StampOverlay(empty, settings_.SnapOverlayFormat, settings_, kMorning);
  EXPECT_TRUE(empty.isNull());
}

}  // namespace
}  // namespace vigilor
