/*
 * Checks how MotionDetector turns frames grabbed from a fake camera into MotionTick results. Each
 * test sets camera_.frame, calls tick() one or more times, and reads the tick's counts and flags,
 * the reference frame in RunState and the first-reference callback. The fixture builds the
 * detector over the same Settings, RunState and camera it keeps as members, so a test can change
 * settings_ or camera_.frame between ticks and the next tick sees it. Scenes are solid grey frames
 * with one pixel changed when motion is wanted.
 */
#include "MotionDetector.h"

#include "FakeVideoSource.h"
#include "FrameBuilders.h"
#include "RunState.h"
#include "Settings.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::SetBgr;
using test::SolidFrame;

class MotionDetectorTest : public testing::Test {
 protected:
  // Detection is on in every test unless the test turns it off; the callback records how often the
  // detector reports a first reference and which frame that was.
  MotionDetectorTest() {
    settings_.MotionEnabled = true;
    detector_.onFirstReference = [this](const QImage& frame) {
      ++firstReferences_;
      firstReference_ = frame;
    };
  }

  // A 32 x 24 grey frame, with one pixel's red turned up when `moved`.
  static QImage Scene(bool moved) {
    QImage frame = SolidFrame(32, 24, 90, 90, 90);
    if (moved) {
      SetBgr(frame, 5, 5, 90, 90, 250);
    }
    return frame;
  }

  Settings settings_;
  RunState state_;
  test::FakeVideoSource camera_;
  // Declared after the three members it is built from, so they are constructed before it.
  MotionDetector detector_{settings_, state_, camera_};
  int firstReferences_ = 0;
  QImage firstReference_;
};

// With no earlier frame the first tick grabs twice and compares the frame with itself, so all 768
// pixels (32 x 24) are counted and none changed.
TEST_F(MotionDetectorTest, FirstTickComparesTwoGrabsOfTheSameFrame) {
  camera_.frame = Scene(true);

  const MotionTick first = detector_.tick();

  EXPECT_FALSE(first.motion);
  EXPECT_EQ(first.changed, 0);
  EXPECT_EQ(first.total, 32 * 24);
  EXPECT_EQ(camera_.grabCount, 2);
  EXPECT_EQ(firstReferences_, 1);
  EXPECT_EQ(firstReference_, Scene(true));
}

TEST_F(MotionDetectorTest, ChangeAgainstThePreviousTickIsMotion) {
  camera_.frame = Scene(false);
  // Makes the unmoved scene the reference for the next tick.
  detector_.tick();

  camera_.frame = Scene(true);
  const MotionTick moved = detector_.tick();
  EXPECT_TRUE(moved.motion);
  EXPECT_EQ(moved.changed, 1);

  // The reference follows the picture: the same frame again is no motion.
  const MotionTick still = detector_.tick();
  EXPECT_FALSE(still.motion);
  EXPECT_EQ(still.changed, 0);
  // Only the first tick reports a first reference; later ticks replace state_.ReferenceFrame
  // without the callback.
  EXPECT_EQ(firstReferences_, 1);
  EXPECT_EQ(state_.ReferenceFrame, Scene(true));
}

TEST_F(MotionDetectorTest, DetectionOffStillComparesAndFollowsThePicture) {
  settings_.MotionEnabled = false;
  camera_.frame = Scene(false);
  detector_.tick();
  camera_.frame = Scene(true);

  // The pixel at 5, 5 is still counted as changed, but with detection off the change is not
  // motion.
  const MotionTick moved = detector_.tick();
  EXPECT_EQ(moved.changed, 1);
  EXPECT_FALSE(moved.motion);

  // Switching detection on does not compare against a stale frame.
  settings_.MotionEnabled = true;
  EXPECT_FALSE(detector_.tick().motion);
}

TEST_F(MotionDetectorTest, NoFrameYetReportsNothingUntilOneArrives) {
  // The fake camera has no frame yet, so the tick counts no pixels and leaves the reference null.
  const MotionTick empty = detector_.tick();
  EXPECT_FALSE(empty.motion);
  EXPECT_FALSE(empty.sizeChanged);
  EXPECT_EQ(empty.total, 0);
  EXPECT_EQ(firstReferences_, 0);
  EXPECT_TRUE(state_.ReferenceFrame.isNull());

  camera_.frame = Scene(true);
  // The first real frame is handled as a first tick and compared with itself.
  EXPECT_FALSE(detector_.tick().motion);
  EXPECT_EQ(firstReferences_, 1);
}

TEST_F(MotionDetectorTest, NewFrameSizeBecomesTheReferenceAndComparingResumes) {
  camera_.frame = Scene(false);
  detector_.tick();

  camera_.frame = SolidFrame(64, 48, 10, 10, 10);
  // A 64 x 48 frame is not compared with the 32 x 24 reference; it becomes the reference and is
  // not motion, and it is not reported as a first reference.
  const MotionTick resized = detector_.tick();
  EXPECT_TRUE(resized.sizeChanged);
  EXPECT_FALSE(resized.motion);
  EXPECT_EQ(state_.ReferenceFrame.size(), QSize(64, 48));

  QImage moved = SolidFrame(64, 48, 10, 10, 10);
  // Pixel 60, 40 exists only in the larger frame, so finding motion there shows the comparison now
  // uses the new size.
  SetBgr(moved, 60, 40, 10, 10, 200);
  camera_.frame = moved;
  const MotionTick next = detector_.tick();
  EXPECT_FALSE(next.sizeChanged);
  EXPECT_TRUE(next.motion);
  EXPECT_EQ(next.total, 64 * 48);
  EXPECT_EQ(firstReferences_, 1);
}

TEST_F(MotionDetectorTest, WithTheDefaultsEveryMotionTriggers) {
  camera_.frame = Scene(false);
  // The first tick compares the frame with itself, so nothing triggers.
  EXPECT_FALSE(detector_.tick().trigger);
  for (const bool moved : {true, false, true}) {
    camera_.frame = Scene(moved);
    const MotionTick tick = detector_.tick();
    EXPECT_TRUE(tick.motion);
    EXPECT_TRUE(tick.trigger);
  }
}

TEST_F(MotionDetectorTest, MotionTriggersFromTheMinFramesthInARowAndANewSizeStartsAgain) {
  settings_.MinFrames = 2;
  camera_.frame = Scene(false);
  detector_.tick();
  camera_.frame = Scene(true);
  const MotionTick first = detector_.tick();
  EXPECT_TRUE(first.motion) << "the indicator shows every detection";
  // With MinFrames 2 the first motion of a run is shown but does not trigger.
  EXPECT_FALSE(first.trigger);

  camera_.frame = SolidFrame(64, 48, 10, 10, 10);
  EXPECT_TRUE(detector_.tick().sizeChanged);
  const struct {
    std::uint8_t red;
    bool trigger;
  } run[] = {{200, false}, {10, true}, {200, true}};
  // Red alternates 200, 10, 200 against the 10 of the resized reference, so each tick differs from
  // the one before it; only the second and third trigger, so the motion before the resize did not
  // count towards this run.
  for (const auto& step : run) {
    camera_.frame = SolidFrame(64, 48, 10, 10, step.red);
    const MotionTick tick = detector_.tick();
    EXPECT_TRUE(tick.motion);
    EXPECT_EQ(tick.trigger, step.trigger) << "the run began after the new size";
  }
}

TEST_F(MotionDetectorTest, TheRulesSeeTheDespeckledCountOfTheRectangle) {
  // Scene(true) changes one lone pixel: noise once despeckled.
  settings_.Despeckle = true;
  camera_.frame = Scene(false);
  detector_.tick();
  camera_.frame = Scene(true);
  const MotionTick lone = detector_.tick();
  EXPECT_EQ(lone.changed, 0);
  EXPECT_FALSE(lone.motion);

  // 11 of the whole rectangle's 23 rows (31 x 23 pixels of 32 x 24)
  // changing, 48 %, is light for 40 %, not for 50 %.
  QImage half = SolidFrame(32, 24, 90, 90, 90);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 31; ++x) SetBgr(half, x, y, 90, 90, 250);
  }
  // With both at zero the rules count the 713 pixels of the rectangle named above.
  settings_.AreaX2 = 0;
  settings_.AreaY2 = 0;
  settings_.LightPercent = 50;
  camera_.frame = half;
  // 340 changed of 713 is 47.7 %, under 50 %, so it is motion and not a change of light.
  const MotionTick halfChanged = detector_.tick();
  EXPECT_EQ(halfChanged.changed, 11 * 31 - 1) << "pixel 5, 5 was changed already";
  EXPECT_EQ(halfChanged.unchanged + halfChanged.changed, 31 * 23);
  EXPECT_TRUE(halfChanged.motion);
  settings_.LightPercent = 40;
  // Going back to Scene(true) changes the same 340 pixels, now over the 40 % share, so the tick is
  // judged a change of light.
  camera_.frame = Scene(true);
  EXPECT_FALSE(detector_.tick().motion) << "the way back is a change of light";
}

}  // namespace
}  // namespace vigilor
