#include "EventWait.h"
#include "FramePictures.h"
#include "GstVideoSource.h"
#include "QStringPrinter.h"
#include "TestVideoDevices.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vigilor {
namespace {

using test::jpegBytes;
using test::meanError;
using test::runEventsFor;
using test::scenePicture;
using test::TestVideoDevices;
using test::waitUntil;

constexpr int kFrameTimeoutMs = 5000;

// Colour closeness per channel: JPEG moves colours a little.
bool near(QRgb actual, QRgb expected) {
  return std::abs(qRed(actual) - qRed(expected)) <= 4 &&
         std::abs(qGreen(actual) - qGreen(expected)) <= 4 &&
         std::abs(qBlue(actual) - qBlue(expected)) <= 4;
}

bool allBlack(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & 0xffffff) != 0) return false;
    }
  }
  return true;
}

// Left half red, right half blue.
QImage halvesImage(int width, int height) {
  QImage image(width, height, QImage::Format_BGR888);
  image.fill(Qt::red);
  for (int y = 0; y < height; ++y) {
    for (int x = width / 2; x < width; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
  }
  return image;
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct VideoPreviewTest : testing::Test {
  QString openDevice(const QString& name) {
    return source->open(source->deviceNames().indexOf(name)).text;
  }

  bool waitForFrame() {
    QImage frame;
    return waitUntil([&] { return source->grabFrame(frame); }, kFrameTimeoutMs);
  }

  TestVideoDevices testDevices;
  std::unique_ptr<GstVideoSource> source = std::make_unique<GstVideoSource>(testDevices.devices());
  QWidget window;
  QWidget* preview = source->createPreview(&window);
};

TEST_F(VideoPreviewTest, IsBlackUntilFramesArriveAndAgainAfterClose) {
  preview->resize(320, 240);
  EXPECT_TRUE(allBlack(preview->grab().toImage()));

  ASSERT_EQ(openDevice(TestVideoDevices::movingName()), QString());
  ASSERT_TRUE(waitForFrame());
  EXPECT_FALSE(allBlack(preview->grab().toImage()));

  source->close();
  EXPECT_TRUE(allBlack(preview->grab().toImage()));
}

TEST_F(VideoPreviewTest, StretchesOrLetterboxesAndSwitchesAtOnce) {
  preview->resize(640, 240);
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  ASSERT_TRUE(testDevices.feed->push(halvesImage(160, 120)));
  ASSERT_TRUE(waitForFrame());

  // Stretched, the 4:3 picture fills the 8:3 widget edge to edge.
  QImage shown = preview->grab().toImage();
  EXPECT_EQ(shown.pixel(5, 120), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(634, 120), qRgb(0, 0, 255));

  // Kept at 4:3 it is 320 wide in the middle, with black bars beside it.
  source->setKeepAspect(true);
  shown = preview->grab().toImage();
  EXPECT_TRUE(allBlack(shown.copy(0, 0, 155, 240)));
  EXPECT_TRUE(allBlack(shown.copy(485, 0, 155, 240)));
  EXPECT_EQ(shown.pixel(170, 120), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(470, 120), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(170, 2), qRgb(255, 0, 0)) << "the picture keeps the full height";

  source->setKeepAspect(false);
  shown = preview->grab().toImage();
  EXPECT_EQ(shown.pixel(5, 120), qRgb(255, 0, 0));
}

TEST_F(VideoPreviewTest, ShowsEachNewFrame) {
  preview->resize(320, 240);
  PaintCounter counter;
  preview->installEventFilter(&counter);
  window.show();
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  // Let the paint of showing the window pass, so every later paint comes
  // from a frame.
  ASSERT_TRUE(waitUntil([&] { return counter.paints > 0; }, kFrameTimeoutMs));
  runEventsFor(100);

  for (QRgb colour : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}) {
    QImage frame(32, 24, QImage::Format_BGR888);
    frame.fill(QColor(colour));
    const int paintsBefore = counter.paints;
    ASSERT_TRUE(testDevices.feed->push(frame));
    // The frame's arrival alone repaints the widget.
    EXPECT_TRUE(waitUntil([&] { return counter.paints > paintsBefore; }, kFrameTimeoutMs));
    EXPECT_EQ(preview->grab().toImage().pixel(160, 120), colour);
  }
}

TEST_F(VideoPreviewTest, KeepsItsModeWhenMadeAfterTheSwitchAndOutlivesTheSource) {
  source->setKeepAspect(true);
  QWidget* later = source->createPreview(&window);
  later->resize(640, 240);
  ASSERT_EQ(openDevice(TestVideoDevices::stillName()), QString());
  ASSERT_TRUE(waitForFrame());
  const QImage shown = later->grab().toImage();
  EXPECT_TRUE(allBlack(shown.copy(0, 0, 150, 240)));
  EXPECT_FALSE(allBlack(shown.copy(170, 0, 300, 240)));

  // The window may outlive the capture objects: the preview goes black.
  source.reset();
  EXPECT_TRUE(allBlack(later->grab().toImage()));
  runEventsFor(100);
}

// The preview is made at the size it is shown at: compared with the frame
// scaled smoothly to the same place, it differs only by rounding and, for
// Motion-JPEG, the codec.
TEST_F(VideoPreviewTest, MatchesTheFrameScaledToEachSizeInBothModes) {
  const QImage frame = scenePicture(640, 480);
  const QByteArray jpeg = jpegBytes(frame);
  ASSERT_FALSE(jpeg.isEmpty());
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());

  for (const bool asJpeg : {false, true}) {
    ASSERT_TRUE(asJpeg ? testDevices.feed->pushJpeg(jpeg) : testDevices.feed->push(frame));
    // The decoded JPEG differs a little from the raw frame before it.
    QImage grabbed;
    ASSERT_TRUE(
        waitUntil([&] { return source->grabFrame(grabbed) && (grabbed == frame) != asJpeg; },
                  kFrameTimeoutMs));
    for (const QSize size :
         {QSize(320, 240), QSize(640, 480), QSize(200, 300), QSize(1000, 500), QSize(101, 77)}) {
      for (const bool keep : {false, true}) {
        SCOPED_TRACE(testing::Message() << (asJpeg ? "Motion-JPEG " : "raw ") << size.width() << "x"
                                        << size.height() << (keep ? " keep" : " stretch"));
        preview->resize(size);
        source->setKeepAspect(keep);
        const QImage shown = preview->grab().toImage();
        ASSERT_EQ(shown.size(), size);

        QRect area(QPoint(0, 0), keep ? frame.size().scaled(size, Qt::KeepAspectRatio) : size);
        area.moveCenter(QRect(QPoint(0, 0), size).center());
        const QImage reference =
            frame.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(meanError(shown.copy(area), reference, reference.rect()), asJpeg ? 6.0 : 4.0);
        // The red block stays top left, the blue one top right.
        const QPoint inset(area.width() / 16, area.height() / 16);
        EXPECT_TRUE(near(shown.pixel(area.topLeft() + inset), qRgb(255, 0, 0)));
        EXPECT_TRUE(
            near(shown.pixel(area.topRight() + QPoint(-inset.x(), inset.y())), qRgb(0, 0, 255)));
        const QRegion bars = QRegion(shown.rect()).subtracted(QRegion(area));
        for (const QRect& bar : bars) EXPECT_TRUE(allBlack(shown.copy(bar)));
      }
    }
  }
}

// A camera's corrupt or cut-off JPEG frame is skipped: the last good picture
// stays, with no message, and the next good frame shows.
TEST_F(VideoPreviewTest, KeepsTheLastGoodPictureOverACorruptFrame) {
  preview->resize(320, 240);
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  QImage red(640, 480, QImage::Format_BGR888);
  red.fill(Qt::red);
  QImage blue = red;
  blue.fill(Qt::blue);
  const QByteArray blueJpeg = jpegBytes(blue);

  ASSERT_TRUE(testDevices.feed->pushJpeg(jpegBytes(red)));
  ASSERT_TRUE(waitForFrame());
  EXPECT_TRUE(near(preview->grab().toImage().pixel(160, 120), qRgb(255, 0, 0)));

  for (const QByteArray& corrupt :
       {blueJpeg.left(blueJpeg.size() / 2), QByteArray("not a picture"), QByteArray()}) {
    ASSERT_TRUE(testDevices.feed->pushJpeg(corrupt));
    runEventsFor(100);
    EXPECT_TRUE(near(preview->grab().toImage().pixel(160, 120), qRgb(255, 0, 0)));
  }

  ASSERT_TRUE(testDevices.feed->pushJpeg(blueJpeg));
  EXPECT_TRUE(
      waitUntil([&] { return near(preview->grab().toImage().pixel(160, 120), qRgb(0, 0, 255)); },
                kFrameTimeoutMs));
}

// Frames reach a minimised window's preview without a paint; restored, it
// shows the latest one.
TEST_F(VideoPreviewTest, DoesNoWorkWhileMinimised) {
  preview->resize(320, 240);
  PaintCounter counter;
  preview->installEventFilter(&counter);
  window.show();
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  ASSERT_TRUE(waitUntil([&] { return counter.paints > 0; }, kFrameTimeoutMs));
  runEventsFor(100);

  window.showMinimized();
  runEventsFor(100);
  const int paintsBefore = counter.paints;
  QImage frame(64, 48, QImage::Format_BGR888);
  for (QColor colour : {QColor(Qt::red), QColor(Qt::green)}) {
    frame.fill(colour);
    ASSERT_TRUE(testDevices.feed->push(frame));
    ASSERT_TRUE(waitForFrame());
    runEventsFor(100);
  }
  EXPECT_EQ(counter.paints, paintsBefore);

  window.showNormal();
  EXPECT_EQ(preview->grab().toImage().pixel(160, 120), qRgb(0, 255, 0));
}

}  // namespace
}  // namespace vigilor
