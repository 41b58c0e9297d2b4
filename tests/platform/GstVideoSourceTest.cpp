/*
 * Tests GstVideoSource against the test devices of TestVideoDevices: a moving ball, still colour
 * bars, a device the test feeds with images or JPEG bytes, devices that fail to open or stop
 * sending, and one that can be unplugged. The fixture builds the source from those devices, opens
 * them by their index in deviceNames(), and records each onFailure call with its text and whether
 * the source was still active. Frames are fetched by polling grabFrame through waitUntil and
 * compared pixel by pixel with samePixels, or per channel with colourNear where YUV or JPEG
 * changes the colours. A last group counts live counter elements to show that ended graphs are
 * released.
 */
#include "EventWait.h"
#include "FramePictures.h"
#include "GstVideoSource.h"
#include "LibJpegReader.h"
#include "LiveCounterElement.h"
#include "QStringPrinter.h"
#include "TestVideoDevices.h"

#include <QColor>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::jpegBytes;
using test::runEventsFor;
using test::scenePicture;
using test::TempDir;
using test::TestVideoDevices;
using test::waitUntil;

// Time allowed for each wait for a frame or a failure report.
constexpr int kFrameTimeoutMs = 5000;

// Colour closeness per channel: the bars pass through YUV or JPEG on the way.
testing::AssertionResult colourNear(QRgb actual, QRgb expected, int tolerance) {
  // Takes the largest channel difference; for example actual (200,185,5) against expected
  // (191,191,0) gives 9, which passes a tolerance of 16 but not of 8.
  const int worst = std::max({std::abs(qRed(actual) - qRed(expected)),
                              std::abs(qGreen(actual) - qGreen(expected)),
                              std::abs(qBlue(actual) - qBlue(expected))});
  if (worst <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << QColor(actual).name().toStdString() << " is not near "
                                     << QColor(expected).name().toStdString();
}

// Each pixel's colour from its position, so a shifted row shows.
QImage patternImage(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_BGR888);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With seed 5, the pixel at x 40, y 10 gets red (280+5)&0xff = 29, green 135 and blue 50;
      // the masks wrap each channel into 0 to 255.
      image.setPixel(x, y, qRgb((x * 7 + seed) & 0xff, (y * 13 + seed) & 0xff, (x + y) & 0xff));
    }
  }
  return image;
}

// Compares through pixel(), so images of different formats can still match; a size difference
// fails at once.
bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
    }
  }
  return true;
}

struct GstVideoSourceTest : testing::Test {
  // Records whether the source was still active at the moment of the report, so tests can check
  // the source closed itself before telling the handler.
  void SetUp() override {
    source.onFailure = [this](const CameraFailure& reason) {
      ++failures;
      failureReason = reason.text;
      activeWhenReported = source.isActive();
    };
  }

  // An unknown name gives index -1, which fails the EXPECT and makes open return an error text, as
  // the out-of-range test shows.
  QString openDevice(const QString& name) {
    const int index = source.deviceNames().indexOf(name);
    EXPECT_GE(index, 0) << name.toStdString();
    return source.open(index).text;
  }

  // The next frame the grabber holds, or a null image after the time-out.
  QImage waitForFrame() {
    QImage frame;
    // The wait's result is ignored: on time-out frame is still the null image it started as,
    // because a failed grab leaves its bitmap untouched.
    waitUntil([&] { return source.grabFrame(frame); }, kFrameTimeoutMs);
    return frame;
  }

  // Waits for a grabbed frame that differs from `previous`.
  QImage waitForFrameOtherThan(const QImage& previous) {
    QImage frame;
    // Requires a change as well as a grab, so a frame still held from before does not end the
    // wait.
    waitUntil([&] { return source.grabFrame(frame) && !samePixels(frame, previous); },
              kFrameTimeoutMs);
    return frame;
  }

  // Declared before source, which is built from its device list.
  TestVideoDevices testDevices;
  GstVideoSource source{testDevices.devices()};
  int failures = 0;
  QString failureReason;
  // Starts true so that a check for false shows the handler really ran.
  bool activeWhenReported = true;
};

TEST_F(GstVideoSourceTest, ListsTheExtraDevicesAfterTheSystemOnesInAStableOrder) {
  const QStringList names = source.deviceNames();
  const QStringList extras{
      TestVideoDevices::movingName(),        TestVideoDevices::stillName(),
      TestVideoDevices::fedName(),           TestVideoDevices::brokenName(),
      TestVideoDevices::failsOnStreamName(), TestVideoDevices::motionJpegName(),
      TestVideoDevices::stopsName()};
  ASSERT_GE(names.size(), extras.size());
  // The seven test devices must be the last names, in this order, after whatever devices the
  // system has.
  EXPECT_EQ(names.mid(names.size() - extras.size()), extras);

  // A second enumeration, as at the next start, lists the same devices in
  // the same order.
  const GstVideoSource again(testDevices.devices());
  EXPECT_EQ(again.deviceNames(), names);
}

TEST_F(GstVideoSourceTest, IndexOutsideTheListFailsAndStaysClosed) {
  // Both indexes lie just outside the list, one at each end.
  for (int index : {-1, static_cast<int>(source.deviceNames().size())}) {
    EXPECT_FALSE(source.open(index).isEmpty()) << index;
    EXPECT_FALSE(source.isActive());
  }
}

TEST_F(GstVideoSourceTest, MovingPictureArrivesAsPaddedBgrInTheDeviceSize) {
  ASSERT_EQ(openDevice(TestVideoDevices::movingName()), QString());
  EXPECT_TRUE(source.isActive());

  const QImage first = waitForFrame();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), QSize(320, 240));
  EXPECT_EQ(first.format(), QImage::Format_BGR888);
  // 320 pixels of 3 bytes give 960 bytes per row, already a multiple of 4, so no padding is added.
  EXPECT_EQ(first.bytesPerLine(), 960);

  runEventsFor(200);
  QImage second;
  // After 200 ms a frame is there without waiting, and the ball must have moved since the first.
  ASSERT_TRUE(source.grabFrame(second));
  EXPECT_EQ(second.size(), QSize(320, 240));
  EXPECT_FALSE(samePixels(first, second)) << "the ball should have moved";
}

// Expected colours of the first three bars: 75 % grey, yellow, cyan. A swap of
// red and blue would turn yellow into cyan.
void expectColourBars(const QImage& frame, int tolerance) {
  ASSERT_EQ(frame.size(), QSize(320, 240));
  // 320 / 7 = 45, so the samples are taken at x 22, 67 and 112, mid-bar, on row 40.
  const int barWidth = 320 / 7;
  EXPECT_TRUE(colourNear(frame.pixel(barWidth / 2, 40), qRgb(191, 191, 191), tolerance));
  EXPECT_TRUE(colourNear(frame.pixel(barWidth + barWidth / 2, 40), qRgb(191, 191, 0), tolerance));
  EXPECT_TRUE(
      colourNear(frame.pixel(2 * barWidth + barWidth / 2, 40), qRgb(0, 191, 191), tolerance));
}

TEST_F(GstVideoSourceTest, StillPictureGivesEqualFramesInBgrOrder) {
  ASSERT_EQ(openDevice(TestVideoDevices::stillName()), QString());
  const QImage first = waitForFrame();
  ASSERT_FALSE(first.isNull());
  // Tolerance 8 for raw colour bars; the Motion-JPEG camera below is allowed 16.
  expectColourBars(first, 8);

  runEventsFor(200);
  QImage second;
  ASSERT_TRUE(source.grabFrame(second));
  EXPECT_TRUE(samePixels(first, second));
}

TEST_F(GstVideoSourceTest, MotionJpegCameraIsDecoded) {
  ASSERT_EQ(openDevice(TestVideoDevices::motionJpegName()), QString());
  const QImage frame = waitForFrame();
  ASSERT_FALSE(frame.isNull());
  EXPECT_EQ(frame.format(), QImage::Format_BGR888);
  expectColourBars(frame, 16);
}

TEST_F(GstVideoSourceTest, FedFramesArriveWithExactPixelsAndTheirOwnSize) {
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  EXPECT_TRUE(source.isActive());

  // Before the first frame the bitmap is left as it was.
  QImage bitmap(1, 1, QImage::Format_BGR888);
  bitmap.setPixel(0, 0, qRgb(1, 2, 3));
  EXPECT_FALSE(source.grabFrame(bitmap));
  EXPECT_EQ(bitmap.size(), QSize(1, 1));
  EXPECT_EQ(bitmap.pixel(0, 0), qRgb(1, 2, 3));

  // An odd width pads every row: 322 * 3 = 966 bytes in a 968-byte row.
  const QImage odd = patternImage(322, 240, 5);
  // push returns true while the fed device's graph runs; after close it returns false.
  ASSERT_TRUE(testDevices.feed->push(odd));
  const QImage grabbed = waitForFrame();
  ASSERT_EQ(grabbed.size(), QSize(322, 240));
  EXPECT_EQ(grabbed.bytesPerLine(), 968);
  EXPECT_TRUE(samePixels(grabbed, odd));

  // A frame of another size comes through in that size; the grab reuses
  // nothing of the earlier bitmap.
  const QImage small = patternImage(161, 121, 77);
  ASSERT_TRUE(testDevices.feed->push(small));
  const QImage resized = waitForFrameOtherThan(grabbed);
  EXPECT_TRUE(samePixels(resized, small));
}

TEST_F(GstVideoSourceTest, DeviceThatCannotOpenReportsWhyAndLeavesTheProgramUsable) {
  // One device fails when it opens and one when its stream starts; both must fail inside open().
  for (const QString& name :
       {TestVideoDevices::brokenName(), TestVideoDevices::failsOnStreamName()}) {
    const QString error = openDevice(name);
    EXPECT_FALSE(error.isEmpty()) << name.toStdString();
    EXPECT_FALSE(source.isActive());
    QImage bitmap;
    EXPECT_FALSE(source.grabFrame(bitmap));
  }
  runEventsFor(200);
  // A failed open must not also reach onFailure after events have run.
  EXPECT_EQ(failures, 0) << "a failed open is reported by open(), not as a run-time failure";

  // The same source must still open a working device afterwards.
  ASSERT_EQ(openDevice(TestVideoDevices::movingName()), QString());
  EXPECT_FALSE(waitForFrame().isNull());
}

TEST_F(GstVideoSourceTest, OpeningTheOpenDeviceAgainRebuildsTheGraph) {
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  ASSERT_TRUE(testDevices.feed->push(patternImage(64, 48, 1)));
  ASSERT_FALSE(waitForFrame().isNull());

  // The rebuilt graph starts without a frame of its own.
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  EXPECT_TRUE(source.isActive());
  QImage bitmap;
  EXPECT_FALSE(source.grabFrame(bitmap));
  const QImage next = patternImage(64, 48, 2);
  ASSERT_TRUE(testDevices.feed->push(next));
  EXPECT_TRUE(samePixels(waitForFrame(), next));

  // Switching to a camera and back works the same way.
  ASSERT_EQ(openDevice(TestVideoDevices::movingName()), QString());
  EXPECT_EQ(waitForFrame().size(), QSize(320, 240));
  ASSERT_EQ(openDevice(TestVideoDevices::movingName()), QString());
  EXPECT_EQ(waitForFrame().size(), QSize(320, 240));
  EXPECT_EQ(failures, 0);
}

TEST_F(GstVideoSourceTest, CloseStopsTheGraphAndKeepsTheLastFrameForGrabs) {
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  const QImage last = patternImage(100, 80, 9);
  ASSERT_TRUE(testDevices.feed->push(last));
  ASSERT_TRUE(samePixels(waitForFrame(), last));

  // Close ends the graph: the feed refuses pushes, yet the last frame stays for grabs.
  source.close();
  EXPECT_FALSE(source.isActive());
  EXPECT_FALSE(testDevices.feed->push(patternImage(100, 80, 10)));
  QImage bitmap;
  ASSERT_TRUE(source.grabFrame(bitmap));
  EXPECT_TRUE(samePixels(bitmap, last));

  source.close();  // closing a closed source changes nothing
  runEventsFor(200);
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(source.grabFrame(bitmap));
}

TEST_F(GstVideoSourceTest, RunTimeErrorStopsTheGraphAndIsReportedOnce) {
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  ASSERT_TRUE(testDevices.feed->push(patternImage(64, 48, 1)));
  ASSERT_FALSE(waitForFrame().isNull());

  // Makes the fed device fail with this text at run time.
  ASSERT_TRUE(testDevices.feed->fail(QStringLiteral("Camera unplugged")));
  ASSERT_TRUE(waitUntil([&] { return failures > 0; }, kFrameTimeoutMs));
  EXPECT_EQ(failureReason, QStringLiteral("Camera unplugged"));
  // The source must already be inactive when the handler is called.
  EXPECT_FALSE(activeWhenReported);
  EXPECT_FALSE(source.isActive());
  runEventsFor(300);
  // After 300 ms more of events the failure must still have been reported only once.
  EXPECT_EQ(failures, 1);

  // A device that failed at run time leaves the source able to open another.
  ASSERT_EQ(openDevice(TestVideoDevices::stillName()), QString());
  EXPECT_FALSE(waitForFrame().isNull());
}

TEST_F(GstVideoSourceTest, CameraThatStopsSendingIsReportedOnce) {
  ASSERT_EQ(openDevice(TestVideoDevices::stopsName()), QString());
  ASSERT_TRUE(waitUntil([&] { return failures > 0; }, kFrameTimeoutMs));
  EXPECT_FALSE(failureReason.isEmpty());
  EXPECT_FALSE(activeWhenReported);
  EXPECT_FALSE(source.isActive());
  runEventsFor(300);
  EXPECT_EQ(failures, 1);

  QImage bitmap;
  // Even after the camera stopped sending and the source closed, grabFrame returns the last frame
  // in the device's 320×240 size.
  EXPECT_TRUE(source.grabFrame(bitmap)) << "the last frame stays available";
  EXPECT_EQ(bitmap.size(), QSize(320, 240));
}

TEST_F(GstVideoSourceTest, FailureHandlerMayOpenAnotherDevice) {
  // A handler that opens another device from inside the failure report; failureReason receives
  // open's text, empty on success.
  source.onFailure = [this](const CameraFailure&) {
    ++failures;
    failureReason = openDevice(TestVideoDevices::stillName());
  };
  ASSERT_EQ(openDevice(TestVideoDevices::stopsName()), QString());
  ASSERT_TRUE(waitUntil([&] { return failures > 0; }, kFrameTimeoutMs));
  EXPECT_EQ(failureReason, QString());
  // The reopen inside the handler must stay in force: the source does not close it once the
  // handler returns.
  EXPECT_TRUE(source.isActive());
  runEventsFor(300);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(source.isActive());
}

TEST_F(GstVideoSourceTest, AnUnpluggedCameraLeavesTheListAndReturnsUnderAnotherIndex) {
  const int before =
      static_cast<int>(source.deviceNames().indexOf(TestVideoDevices::unpluggableName()));
  ASSERT_GE(before, 0);
  ASSERT_EQ(source.open(before).text, QString());
  // frameCount counts frames since the open and starts at zero.
  EXPECT_EQ(source.frameCount(), 0u);
  ASSERT_TRUE(testDevices.plugFeed->push(patternImage(64, 48, 1)));
  ASSERT_TRUE(testDevices.plugFeed->push(patternImage(64, 48, 2)));
  ASSERT_TRUE(waitUntil([&] { return source.frameCount() == 2; }, kFrameTimeoutMs));

  testDevices.unplug();
  ASSERT_TRUE(waitUntil([&] { return failures > 0; }, kFrameTimeoutMs));
  // The unplug closes the source, which resets frameCount to zero.
  EXPECT_EQ(source.frameCount(), 0u) << "closed";
  EXPECT_EQ(source.deviceNames().indexOf(TestVideoDevices::unpluggableName()), before)
      << "the list is only read again when asked";
  // refreshDevices rereads the list and gives it back; deviceNames then returns the new list.
  EXPECT_FALSE(source.refreshDevices().contains(TestVideoDevices::unpluggableName()));
  EXPECT_FALSE(source.deviceNames().contains(TestVideoDevices::unpluggableName()));

  testDevices.replugElsewhere();
  const QStringList names = source.refreshDevices();
  EXPECT_EQ(names, source.deviceNames());
  const int after = static_cast<int>(names.indexOf(TestVideoDevices::unpluggableName()));
  ASSERT_GE(after, 0);
  // The replugged camera comes back at another index, while the other devices keep their order.
  EXPECT_NE(after, before);
  EXPECT_EQ(names.indexOf(TestVideoDevices::movingName()),
            names.indexOf(TestVideoDevices::stillName()) - 1)
      << "the other devices keep their order";

  // Opening in the background returns before any picture; the count says
  // when pictures flow.
  ASSERT_EQ(source.openInBackground(after).text, QString());
  EXPECT_TRUE(source.isActive());
  EXPECT_EQ(source.frameCount(), 0u);
  // The push is retried because the feed refuses frames until the background open has its graph
  // running.
  ASSERT_TRUE(waitUntil([&] { return testDevices.plugFeed->push(patternImage(64, 48, 3)); },
                        kFrameTimeoutMs));
  ASSERT_TRUE(waitUntil([&] { return source.frameCount() > 0; }, kFrameTimeoutMs));
  EXPECT_EQ(waitForFrame().size(), QSize(64, 48));
  // The count is still 1 from the unplug; the background open reports nothing new.
  EXPECT_EQ(failures, 1);
}

TEST_F(GstVideoSourceTest, TheOpenDeviceSaysWhenItLeavesTheList) {
  // With nothing open, openDeviceListed is true.
  EXPECT_TRUE(source.openDeviceListed()) << "nothing open";
  ASSERT_EQ(openDevice(TestVideoDevices::unpluggableName()), QString());
  EXPECT_TRUE(source.openDeviceListed());
  *testDevices.pluggedFirst = false;  // gone from the list, the graph still runs
  EXPECT_FALSE(source.openDeviceListed());
  EXPECT_TRUE(source.isActive());
  source.close();
  EXPECT_TRUE(source.openDeviceListed());

  ASSERT_EQ(openDevice(TestVideoDevices::stillName()), QString());
  // The cleared flag belongs to the unpluggable device, so the still device counts as listed.
  EXPECT_TRUE(source.openDeviceListed()) << "another device's flag is not this one's";
}

TEST_F(GstVideoSourceTest, ABackgroundOpenThatFailsSaysSoOnceAndStaysClosed) {
  for (const QString& name : {TestVideoDevices::brokenName(), TestVideoDevices::failsOnStreamName(),
                              TestVideoDevices::stopsName()}) {
    // Reset for each device, since every case is checked against its own count.
    failures = 0;
    const QString error =
        source.openInBackground(static_cast<int>(source.deviceNames().indexOf(name))).text;
    // Either at once or later through the failure handler, never both.
    if (error.isEmpty()) {
      EXPECT_TRUE(waitUntil([&] { return failures > 0; }, kFrameTimeoutMs)) << name.toStdString();
    }
    runEventsFor(300);
    // A background open reports a failure either at once as text or later through the handler, and
    // exactly once in total.
    EXPECT_EQ(failures, error.isEmpty() ? 1 : 0) << name.toStdString();
    EXPECT_FALSE(source.isActive()) << name.toStdString();
  }
}

// Every graph that a close, a reopen or a failure ends is released with
// everything it holds: a camera that is unplugged and plugged in again all
// day costs no memory.
TEST(GstVideoSourceReleaseTest, GraphsThatEndAreReleased) {
  // Each test graph ends in a counter element whose live count shows whether a graph was released.
  const QString counted = QStringLiteral(" ! vigilorlivecounter");
  GstVideoSource source({
      {QStringLiteral("counted"),
       QStringLiteral("videotestsrc is-live=true ! video/x-raw,width=64,height=48") + counted,
       nullptr},
      {QStringLiteral("counted, stops"),
       QStringLiteral("videotestsrc is-live=true num-buffers=5 ! video/x-raw,width=64,height=48") +
           counted,
       nullptr},
  });
  // Registered before the first open, which is the first time a graph with the counter element is
  // built.
  test::registerLiveCounterElement();
  int failures = 0;
  source.onFailure = [&](const CameraFailure&) { ++failures; };
  const QStringList names = source.deviceNames();
  const int steady = static_cast<int>(names.indexOf(QStringLiteral("counted")));
  const int stops = static_cast<int>(names.indexOf(QStringLiteral("counted, stops")));
  // While a reopen is under way the old and new graphs can both be alive for a moment, so the wait
  // allows up to one.
  auto onlyOneAlive = [] { return test::liveCounterElements() <= 1; };
  auto noneAlive = [] { return test::liveCounterElements() == 0; };
  QImage bitmap;

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(source.open(steady).text, QString());
    ASSERT_TRUE(waitUntil([&] { return source.grabFrame(bitmap); }, kFrameTimeoutMs));
    // Reopening the same device must release the old graph, leaving just the new graph's counter
    // element.
    ASSERT_EQ(source.open(steady).text, QString());  // reopened: the old graph goes
    ASSERT_TRUE(waitUntil([&] { return source.grabFrame(bitmap); }, kFrameTimeoutMs));
    EXPECT_TRUE(waitUntil(onlyOneAlive, kFrameTimeoutMs)) << test::liveCounterElements();
    source.close();
    EXPECT_TRUE(waitUntil(noneAlive, kFrameTimeoutMs)) << test::liveCounterElements();

    // This device sends 5 buffers and stops, so each round's failure raises the count to round +
    // 1.
    ASSERT_EQ(source.open(stops).text, QString());
    ASSERT_TRUE(waitUntil([&] { return failures == round + 1; }, kFrameTimeoutMs));
    // A graph that ends by a failure must be released as well as one that is closed.
    EXPECT_TRUE(waitUntil(noneAlive, kFrameTimeoutMs)) << test::liveCounterElements();
  }
}

// Motion-JPEG frames are kept compressed and decoded only for a grab: the
// grab gives exactly what a full decode of the same frame gives, in rows
// padded with zeros.
TEST_F(GstVideoSourceTest, MotionJpegGrabEqualsAFullDecodeOfTheSameFrame) {
  TempDir dir;
  const QString path = dir.path(QStringLiteral("frame.jpg"));
  // 322 pixels of 3 bytes give 966 bytes, so each grabbed row holds 968 bytes with two of padding.
  const QByteArray jpeg = jpegBytes(scenePicture(322, 241));
  TempDir::writeBytes(path, jpeg);
  QImage reference;
  // The reference is the same JPEG bytes decoded in full by the program's JPEG reader.
  ASSERT_TRUE(readJpeg(path, reference));

  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  ASSERT_TRUE(testDevices.feed->pushJpeg(jpeg));
  const QImage grabbed = waitForFrame();
  ASSERT_EQ(grabbed.format(), QImage::Format_BGR888);
  ASSERT_EQ(grabbed.bytesPerLine(), 968);
  EXPECT_TRUE(samePixels(grabbed, reference));
  for (int y = 0; y < grabbed.height(); ++y) {
    // Bytes 966 and 967 are the row padding, which must be zero.
    EXPECT_EQ(grabbed.constScanLine(y)[966], 0);
    EXPECT_EQ(grabbed.constScanLine(y)[967], 0);
  }
}

// Raw frames are kept in the camera's format and converted for a grab: the
// result equals GStreamer's own conversion of the same picture.
TEST_F(GstVideoSourceTest, RawGrabEqualsGStreamersConversionOfTheSameFrame) {
  TempDir dir;
  const QString path = dir.path(QStringLiteral("frame.bgr"));
  QProcess reference;
  // GStreamer converts one NV12 frame of the smpte75 pattern to BGR, giving the frame the still
  // device should produce.
  reference.start(
      QStringLiteral("gst-launch-1.0"),
      {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=smpte75"),
       QStringLiteral("num-buffers=1"), QStringLiteral("!"),
       QStringLiteral("video/x-raw,format=NV12,width=320,height=240"), QStringLiteral("!"),
       QStringLiteral("videoconvert"), QStringLiteral("!"),
       QStringLiteral("video/x-raw,format=BGR"), QStringLiteral("!"), QStringLiteral("filesink"),
       QStringLiteral("location=") + path});
  ASSERT_TRUE(reference.waitForFinished(kFrameTimeoutMs));
  const QByteArray bytes = TempDir::readBytes(path);
  // 320 × 3 = 960 bytes per row and 240 rows, with no padding.
  ASSERT_EQ(bytes.size(), 960 * 240);
  // This constructor uses bytes' memory without copying, so bytes must outlive expected, which it
  // does within this test.
  const QImage expected(reinterpret_cast<const uchar*>(bytes.constData()), 320, 240, 960,
                        QImage::Format_BGR888);

  ASSERT_EQ(openDevice(TestVideoDevices::stillName()), QString());
  EXPECT_TRUE(samePixels(waitForFrame(), expected));
}

// A corrupt or cut-off JPEG frame from the camera is skipped: grabs keep
// the last good frame, nothing is reported, and the next good frame counts.
TEST_F(GstVideoSourceTest, CorruptMotionJpegFrameLeavesTheLastGoodOne) {
  const QByteArray first = jpegBytes(scenePicture(160, 120));
  const QByteArray next = jpegBytes(patternImage(160, 120, 3));
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());

  // Before any good frame a corrupt one gives nothing to grab.
  QImage untouched(1, 1, QImage::Format_BGR888);
  // A 1×1 bitmap with a known colour shows whether a failed grab writes anything into it.
  untouched.fill(QColor(1, 2, 3));
  // Half a JPEG, pushed before any good frame.
  ASSERT_TRUE(testDevices.feed->pushJpeg(next.left(next.size() / 2)));
  runEventsFor(100);
  EXPECT_FALSE(source.grabFrame(untouched));
  EXPECT_EQ(untouched.pixel(0, 0), qRgb(1, 2, 3));

  ASSERT_TRUE(testDevices.feed->pushJpeg(first));
  // The good frame is 160×120, so it differs from the 1×1 bitmap as soon as it arrives.
  const QImage good = waitForFrameOtherThan(untouched);
  ASSERT_EQ(good.size(), QSize(160, 120));

  // Four bad frames: half a picture, its first 300 bytes, a short string that is no picture, and
  // no bytes at all.
  for (const QByteArray& corrupt : {next.left(next.size() / 2), next.left(300),
                                    QByteArray("\xff\xd8 not a picture"), QByteArray()}) {
    ASSERT_TRUE(testDevices.feed->pushJpeg(corrupt));
    runEventsFor(100);
    QImage grabbed = good;
    // Detaching gives grabbed its own pixels, so a grab that writes into it cannot change good,
    // against which the result is compared.
    grabbed.detach();
    ASSERT_TRUE(source.grabFrame(grabbed));
    EXPECT_TRUE(samePixels(grabbed, good));
  }
  // Bad frames are skipped silently: no failure is reported and the source stays active.
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(source.isActive());

  ASSERT_TRUE(testDevices.feed->pushJpeg(next));
  // A good frame after the bad ones is grabbed again.
  EXPECT_FALSE(waitForFrameOtherThan(good).isNull());

  // Closed on a corrupt frame, the last good one stays for grabs.
  ASSERT_TRUE(testDevices.feed->pushJpeg(first.left(200)));
  runEventsFor(100);
  source.close();
  QImage last;
  ASSERT_TRUE(source.grabFrame(last));
  EXPECT_EQ(last.size(), QSize(160, 120));
}

// A camera may switch between raw and Motion-JPEG and change its frame size
// while running; every grab follows.
TEST_F(GstVideoSourceTest, FormatAndSizeChangesMidStreamAreFollowed) {
  ASSERT_EQ(openDevice(TestVideoDevices::fedName()), QString());
  const QImage raw = patternImage(64, 48, 1);
  ASSERT_TRUE(testDevices.feed->push(raw));
  ASSERT_TRUE(samePixels(waitForFrame(), raw));

  // The fed device switches from raw frames to a JPEG of another size mid-stream.
  ASSERT_TRUE(testDevices.feed->pushJpeg(jpegBytes(scenePicture(200, 150))));
  QImage frame;
  // Waits for the new size, since until the JPEG is decoded the grab may still return the raw
  // frame.
  EXPECT_TRUE(waitUntil([&] { return source.grabFrame(frame) && frame.size() == QSize(200, 150); },
                        kFrameTimeoutMs));

  const QImage rawAgain = patternImage(90, 70, 2);
  ASSERT_TRUE(testDevices.feed->push(rawAgain));
  // Back to raw at a third size; the grab must follow again, and none of the switches may be
  // reported as a failure.
  EXPECT_TRUE(samePixels(waitForFrameOtherThan(frame), rawAgain));
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace vigilor
