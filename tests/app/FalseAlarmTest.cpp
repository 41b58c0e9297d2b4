#include "IndicatorSquare.h"
#include "MainWindowFixture.h"

#include <QDir>

#include <vector>

namespace vigilor {
namespace {

using test::TestVideoDevices;

const QColor kRed(255, 0, 0);

// The main window with motion snapshots armed and the rules against false
// alarms read from its settings file, as a user would set them.
struct FalseAlarmTest : test::MainWindowFixture {
  void start(const QByteArray& detect, const QString& camera = TestVideoDevices::fedName()) {
    writeIni(QStringLiteral("[Vigilor]\nSnapFile=%1\n[Detect]\n")
                 .arg(dir.path(QStringLiteral("door.jpg")))
                 .toUtf8() +
             detect);
    createAndShow();
    openDevice(camera);
    ASSERT_TRUE(video().isActive());
    form->toggleMotionSnapshots();
    ASSERT_TRUE(form->runState().SnapshotArmed);
  }
  bool snapshotTaken() const { return QDir(dir.path()).exists(QStringLiteral("door.jpg")); }
  bool indicatorRed() const { return form->widgets().motionIndicator->brushColour() == kRed; }
  // A room lit by a lamp: a gradient whose brightness is `light` out of 100.
  static QImage room(int light) {
    QImage frame(64, 48, QImage::Format_BGR888);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int shade = 60 + x * 2 + y;  // 60 .. 233
        frame.setPixelColor(x, y, QColor(shade * light / 100, shade * light / 100, 100));
      }
    }
    return frame;
  }
};

struct Case {
  const char* detect;
  bool snapshot;
};

// The lamp goes on and off every three seconds (twelve ticks): 82 % of the
// pixels change at once, which the light rule takes for light, not motion.
struct LampTest : FalseAlarmTest, testing::WithParamInterface<Case> {};

TEST_P(LampTest, ALampSwitchedOnAndOffSetsOffASnapshotOnlyWithoutTheLightRule) {
  start(GetParam().detect);
  for (int period = 0; period < 4; ++period) {
    for (int tick = 0; tick < 12; ++tick) {
      tickWith(room(period % 2 == 0 ? 25 : 100));
    }
  }
  clock.advance(1000);  // the snapshot delay, had one begun
  EXPECT_EQ(snapshotTaken(), GetParam().snapshot);
}

INSTANTIATE_TEST_SUITE_P(Detect, LampTest,
                         testing::Values(Case{"LightPercent=60\n", false},
                                         Case{"LightPercent=0\n", true}));

// A sudden change that only one comparison sees: the picture jumps, then
// fades back in steps too small to count. Asking for two comparisons in a
// row ignores it; the indicator still shows the one detection.
struct JumpTest : FalseAlarmTest, testing::WithParamInterface<Case> {};

TEST_P(JumpTest, AChangeSeenByOneComparisonSetsOffASnapshotOnlyWithOneInARow) {
  start(GetParam().detect);
  tickWith(picture(10));
  tickWith(picture(10));
  tickWith(picture(210));
  EXPECT_TRUE(indicatorRed()) << "every detection shows";
  for (int red = 190; red >= 10; red -= 20) {
    tickWith(picture(red));
  }
  clock.advance(1000);
  EXPECT_EQ(snapshotTaken(), GetParam().snapshot);
}

INSTANTIATE_TEST_SUITE_P(Detect, JumpTest,
                         testing::Values(Case{"MinFrames=2\n", false},
                                         Case{"MinFrames=1\n", true}));

// The test camera's ball moves all the time, so with every rule on it is
// still motion: a blob, well under the light share, in every comparison.
TEST_F(FalseAlarmTest, AMovingBallIsStillCaughtWithEveryRuleOn) {
  start("LightPercent=60\nMinFrames=3\nDespeckle=1\n", TestVideoDevices::movingName());
  QImage frame;
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(frame); }));
  for (int tick = 0; tick < 40 && !snapshotTaken(); ++tick) {
    test::runEventsFor(60);
    clock.advance(250);
  }
  EXPECT_TRUE(snapshotTaken());
}

}  // namespace
}  // namespace vigilor
