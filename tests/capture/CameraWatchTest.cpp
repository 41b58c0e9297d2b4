#include "CameraWatch.h"
#include "FakeVideoSource.h"
#include "ManualClock.h"
#include "QStringPrinter.h"
#include "Settings.h"
#include "Timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vigilor {
namespace {

const QString kCamera = QStringLiteral("USB camera");

// Records what the watch tells the window.
struct RecordedView final : CameraWatchView {
  void cameraLost(const QDateTime& at, const QString& statusText) override {
    lostAt.push_back(at);
    status = statusText;
  }
  void cameraBack(const QDateTime& at, std::int64_t seconds, const QString& statusText) override {
    backAt.push_back(at);
    lostSeconds = seconds;
    status = statusText;
  }
  void showDevices(const QStringList& names, int selected) override {
    shownNames = names;
    shownSelected = selected;
  }
  void showWaiting(const QString& statusText) override { status = statusText; }
  void tellLastingFailure(const QString& text) override { told << text; }
  void cameraGivenUp() override { ++givenUp; }

  std::vector<QDateTime> lostAt;
  std::vector<QDateTime> backAt;
  std::int64_t lostSeconds = -1;
  QString status;
  QStringList shownNames;
  int shownSelected = -2;
  int givenUp = 0;
  QStringList told;  // the boxes of lasting failures
};

// The watch with the main window's two timers on a steppable clock, over a
// camera whose picture count, device list and opening the test decides.
struct CameraWatchTest : testing::Test {
  Settings settings;
  test::FakeVideoSource source;
  test::ManualClock clock;
  Timer checkTimer{clock, CameraWatch::kWatchCheckMs, false, nullptr};
  Timer retryTimer{clock, 1000, false, nullptr};
  RecordedView view;
  CameraWatch watch{settings, source, clock, checkTimer, retryTimer, view};

  void SetUp() override {
    checkTimer.setOnTick([this] { watch.onCheckTick(); });
    retryTimer.setOnTick([this] { watch.onRetryTick(); });
    settings.Reconnect = true;
    source.names = {QStringLiteral("Built-in camera"), kCamera};
    source.open(1);
    source.frames = 1;
    watch.watch(kCamera);
  }
  // Pictures keep coming for `ms`, 30 a second.
  void streamFor(std::int64_t ms) {
    for (std::int64_t done = 0; done < ms; done += 100) {
      source.frames += 3;
      clock.advance(100);
    }
  }
  void loseByFailure() {
    source.close();
    ASSERT_TRUE(watch.takeOverFailure());
  }
};

TEST(CameraWatchScheduleTest, RetriesAfterOneTwoFourEightSixteenThenEveryThirtySeconds) {
  const std::uint32_t expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
  for (int attempt = 0; attempt < 8; ++attempt) {
    EXPECT_EQ(CameraWatch::retryDelayMs(attempt), expected[attempt]) << attempt;
  }
}

TEST_F(CameraWatchTest, WithoutReconnectAFailureIsLeftToTheCallerAndAStallIsNoLoss) {
  settings.Reconnect = false;
  clock.advance(60'000);
  EXPECT_TRUE(view.lostAt.empty()) << "no picture for a minute, but nobody asked to watch";
  EXPECT_TRUE(source.active);

  source.close();
  EXPECT_FALSE(watch.takeOverFailure());
  clock.advance(120'000);
  EXPECT_EQ(source.refreshes, 0);
  EXPECT_TRUE(view.lostAt.empty());
  EXPECT_FALSE(watch.waiting());
}

TEST_F(CameraWatchTest, NoPictureForStallSecondsIsALoss) {
  struct Case {
    std::int32_t stallSeconds;
    std::int64_t lostAfterMs;  // -1: never
  };
  for (const Case& c : {Case{10, 10'000}, Case{3, 3'000}, Case{0, -1}}) {
    SCOPED_TRACE(c.stallSeconds);
    settings.StallSeconds = c.stallSeconds;
    view.lostAt.clear();
    source.open(1);
    watch.watch(kCamera);
    streamFor(20'000);
    ASSERT_TRUE(view.lostAt.empty()) << "pictures flow";
    const QDateTime stalledAt = clock.localNow();
    if (c.lostAfterMs < 0) {
      clock.advance(600'000);
      EXPECT_TRUE(view.lostAt.empty());
      continue;
    }
    clock.advance(c.lostAfterMs - 1000);
    EXPECT_TRUE(view.lostAt.empty()) << "one second early";
    clock.advance(1000);
    ASSERT_EQ(view.lostAt.size(), 1u);
    EXPECT_EQ(stalledAt.msecsTo(view.lostAt[0]), c.lostAfterMs);
    EXPECT_FALSE(source.active) << "the stalled graph is closed";
    EXPECT_TRUE(watch.waiting());
  }
}

TEST_F(CameraWatchTest, ACameraThatLeavesTheDeviceListIsLostAtTheNextCheck) {
  for (const bool reconnect : {false, true}) {
    SCOPED_TRACE(reconnect);
    settings.Reconnect = reconnect;
    streamFor(3000);
    source.listed = false;
    streamFor(CameraWatch::kWatchCheckMs);
    EXPECT_EQ(view.lostAt.size(), reconnect ? 1u : 0u) << "pictures still flow";
    source.listed = true;
  }
}

TEST_F(CameraWatchTest, ALostCameraIsLookedForOnTheBackOffScheduleWithoutBeingOpened) {
  source.names = {QStringLiteral("Built-in camera")};  // unplugged
  loseByFailure();
  ASSERT_EQ(view.lostAt.size(), 1u);
  EXPECT_EQ(view.status,
            QStringLiteral("Camera \"USB camera\" lost at 2:30:12 PM - waiting for it to return"));

  // Attempt n happens at the sum of the delays before it.
  const std::int64_t attemptsAtMs[] = {1000, 3000, 7000, 15000, 31000, 61000, 91000, 121000};
  int attempts = 0;
  for (const std::int64_t at : attemptsAtMs) {
    clock.advance(at - 1 - clock.elapsedMs());
    EXPECT_EQ(source.refreshes, attempts) << "not before " << at;
    clock.advance(1);
    EXPECT_EQ(source.refreshes, ++attempts) << "at " << at;
  }
  EXPECT_EQ(source.openedIndex, 1) << "the only open was the first one";
  EXPECT_EQ(view.shownSelected, -1);
  EXPECT_TRUE(view.backAt.empty());
}

TEST_F(CameraWatchTest, TheCameraIsFoundByNameUnderItsNewIndexAndIsBackWithItsFirstPicture) {
  clock.advance(4000);
  loseByFailure();
  const QDateTime lostAt = view.lostAt.at(0);
  source.names = {QStringLiteral("Built-in camera")};
  clock.advance(3000);  // attempts at 1 s and 3 s find nothing
  EXPECT_EQ(source.refreshes, 2);

  source.names = {QStringLiteral("Built-in camera"), QStringLiteral("Capture card"), kCamera};
  clock.advance(4000);  // the attempt at 7 s
  EXPECT_EQ(source.openedIndex, 2);
  EXPECT_EQ(view.shownNames, source.names);
  EXPECT_EQ(view.shownSelected, 2);
  EXPECT_TRUE(source.active);
  EXPECT_TRUE(view.backAt.empty()) << "open, but no picture yet";

  clock.advance(1000);
  source.frames = 1;
  clock.advance(CameraWatch::kReturnCheckMs);
  ASSERT_EQ(view.backAt.size(), 1u);
  EXPECT_EQ(view.lostSeconds, 8);
  EXPECT_EQ(lostAt.secsTo(view.backAt[0]), 8);
  EXPECT_EQ(view.status, QStringLiteral("Camera \"USB camera\" back at 2:30:24 PM (lost for 8 s)"));
  EXPECT_FALSE(watch.waiting());

  // Watched again as before: a later stall is a new loss.
  clock.advance(settings.StallSeconds * 1000);
  EXPECT_EQ(view.lostAt.size(), 2u);
}

TEST_F(CameraWatchTest, AReopenedCameraThatFailsOrSendsNothingIsClosedAndTriedAgain) {
  loseByFailure();
  source.openError = CameraFailure::passing(QStringLiteral("busy"));
  clock.advance(1000);
  EXPECT_FALSE(source.active);
  source.openError = {};

  clock.advance(2000);  // second attempt opens, the graph then fails
  ASSERT_TRUE(source.active);
  source.close();
  EXPECT_TRUE(watch.takeOverFailure());

  clock.advance(4000);  // third attempt opens, but no picture comes
  ASSERT_TRUE(source.active);
  clock.advance(settings.StallSeconds * 1000);
  EXPECT_FALSE(source.active);
  EXPECT_TRUE(view.backAt.empty());
  EXPECT_EQ(view.lostAt.size(), 1u) << "still the same loss";

  clock.advance(8000);  // fourth attempt, 8 s after the third gave up
  ASSERT_TRUE(source.active);
  source.frames = 5;
  clock.advance(CameraWatch::kReturnCheckMs);
  EXPECT_EQ(view.backAt.size(), 1u);
}

// While it waits, each failed attempt's reason goes into the status bar; a
// reason that waiting cannot mend is told in a box once for each kind in a
// wait, whether the open fails at once or the reopened graph fails later,
// and the attempts go on. The next wait tells it again.
TEST_F(CameraWatchTest, EachAttemptSaysWhyAndALastingReasonIsToldOncePerKind) {
  using Kind = CameraFailure::Kind;
  const auto failure = [](Kind kind, const QString& reason) {
    return CameraFailure{kind, QStringLiteral("Box: ") + reason, reason};
  };
  const QString login = QStringLiteral("the camera refused the user name or password");
  const QString codec = QStringLiteral("the camera sends H.265, which nothing here can decode");
  const struct {
    std::int64_t atMs;  // the attempt's time after the loss
    CameraFailure failure;
    qsizetype boxes;  // told so far
  } attempts[] = {
      {1000, failure(Kind::kPassing, QStringLiteral("the camera did not answer")), 0},
      {3000, failure(Kind::kLogin, login), 1},
      {7000, failure(Kind::kLogin, login), 1},
      {15000, failure(Kind::kPassing, QStringLiteral("the camera ended its stream")), 1},
      {31000, failure(Kind::kLogin, login), 1},
      {61000, failure(Kind::kCodec, codec), 2},
  };
  loseByFailure();
  for (const auto& a : attempts) {
    SCOPED_TRACE(a.atMs);
    source.openError = a.failure;
    clock.advance(a.atMs - clock.elapsedMs());
    EXPECT_EQ(view.status, QStringLiteral("Waiting for camera \"USB camera\" since 2:30:12 PM: ") +
                               a.failure.reason);
    EXPECT_EQ(view.told.size(), a.boxes);
    EXPECT_TRUE(watch.waiting());
    EXPECT_EQ(watch.lastFailure().reason, a.failure.reason);
  }
  EXPECT_EQ(view.told,
            QStringList({QStringLiteral("Box: ") + login, QStringLiteral("Box: ") + codec}));

  // The attempt at 91 s opens; the graph then fails with a reason told before.
  source.openError = {};
  clock.advance(91000 - clock.elapsedMs());
  ASSERT_TRUE(source.active);
  source.close();
  EXPECT_TRUE(watch.takeOverFailure(failure(Kind::kLogin, login)));
  EXPECT_TRUE(view.status.endsWith(login));
  EXPECT_EQ(view.told.size(), 2);

  // Back at 121 s, lost again: a new wait tells it again.
  clock.advance(121000 - clock.elapsedMs());
  ASSERT_TRUE(source.active);
  source.frames = 1;
  clock.advance(CameraWatch::kReturnCheckMs);
  ASSERT_EQ(view.backAt.size(), 1u);
  EXPECT_TRUE(watch.lastFailure().isEmpty());
  loseByFailure();
  source.openError = failure(Kind::kLogin, login);
  clock.advance(1000);
  EXPECT_EQ(view.told.size(), 3);
  EXPECT_TRUE(view.status.endsWith(login));
}

// A camera missing at start, for a reason waiting cannot mend: the first
// status already says why and the box comes at once.
TEST_F(CameraWatchTest, ACameraAwaitedAtStartSaysWhyAtOnce) {
  watch.stop();
  source.close();
  watch.awaitMissing(kCamera, {CameraFailure::Kind::kNotStream, QStringLiteral("Not a stream."),
                               QStringLiteral("the address is not a camera stream")});
  EXPECT_EQ(view.status, QStringLiteral("Waiting for camera \"USB camera\" since 2:30:12 PM: the "
                                        "address is not a camera stream"));
  EXPECT_EQ(view.told, QStringList{QStringLiteral("Not a stream.")});
  watch.awaitMissing(kCamera);
  EXPECT_EQ(view.status, QStringLiteral("Waiting for camera \"USB camera\" since 2:30:12 PM"));
}

TEST_F(CameraWatchTest, SwitchingReconnectOffWhileWaitingGivesUpAtTheNextAttempt) {
  loseByFailure();
  settings.Reconnect = false;
  clock.advance(1000);
  EXPECT_EQ(view.givenUp, 1);
  EXPECT_EQ(source.refreshes, 0);
  clock.advance(120'000);
  EXPECT_EQ(view.givenUp, 1);
  EXPECT_FALSE(watch.waiting());
}

TEST_F(CameraWatchTest, StoppingEndsTheWait) {
  loseByFailure();
  watch.stop();
  clock.advance(120'000);
  EXPECT_EQ(source.refreshes, 0);
  EXPECT_FALSE(watch.waiting());
  EXPECT_FALSE(watch.takeOverFailure());
}

}  // namespace
}  // namespace vigilor
