#include "EventWait.h"
#include "GstVideoSource.h"
#include "QStringPrinter.h"
#include "TestVideoDevices.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vigilor {
namespace {

using test::runEventsFor;
using test::TestVideoDevices;
using test::waitUntil;

constexpr int kFrameTimeoutMs = 5000;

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
    return source->open(source->deviceNames().indexOf(name));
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

}  // namespace
}  // namespace vigilor
