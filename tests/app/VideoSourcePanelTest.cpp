/*
 * Tests of the video source panel, run on MainWindowFixture with the test video devices. Each test
 * creates and shows the form and opens named devices, either through the panel or through the
 * fixture's openDevice. It then checks the shared video state, the motion timer, the settings and
 * the message texts that the fake Ui recorded. The cases cover the open-at-start box following the
 * list selection, confirming with no row chosen, reopening a device, a device that cannot open, a
 * device that fails while running, and the preview's aspect switch.
 */
#include "MainWindowFixture.h"

namespace vigilor {
namespace {

using test::MainWindowFixture;
using test::TestVideoDevices;

// The one message expected both for a device that cannot be opened and for one that stops while
// running. Tests compare whole message lists against it, so a second copy of the message fails
// them.
const QString kCannotOpen =
    QStringLiteral("Unable to continue. \n\nAnother application may be using the video source.");

TEST_F(MainWindowFixture, ThePanelShowsAndTheAutoBoxFollowsTheSelection) {
  createAndShow();
  const MainWindowUi& w = form->widgets();
  // With auto switched on and no device row chosen yet, the panel greys the open-at-start box but
  // keeps its check mark.
  form->setSourceAuto(true);
  form->showSourcePanel();
  EXPECT_TRUE(w.sourcePanel->isVisible());
  EXPECT_EQ(w.sourcePanel->pos(), QPoint(8, 40));
  EXPECT_FALSE(w.openAtStartCheck->isEnabled());
  EXPECT_TRUE(w.openAtStartCheck->isChecked()) << "greyed, but keeps its check mark";

  // Choosing a real device row enables the box again.
  w.sourceList->setCurrentRow(deviceIndex(TestVideoDevices::stillName()));
  EXPECT_TRUE(w.openAtStartCheck->isEnabled());

  form->openSelectedSource();
  EXPECT_FALSE(w.sourcePanel->isVisible());
  EXPECT_TRUE(video().isActive());
}

TEST_F(MainWindowFixture, OkWithNothingSelectedLeavesNoSource) {
  createAndShow();
  openDevice(TestVideoDevices::stillName());
  ASSERT_TRUE(video().isActive());
  // A row index of -1 clears the selection. Confirming then stops the running source without any
  // message. The complaint only comes when a reaction that needs a source is switched on.
  form->setSourceItem(-1);
  form->openSelectedSource();
  EXPECT_FALSE(video().isActive());
  EXPECT_TRUE(ui.messages.isEmpty());
  form->toggleMotionSnapshots();
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("A video source needs to be selected.")});
}

TEST_F(MainWindowFixture, OpeningSwitchesDetectionOnAndReopeningRebuildsTheGraph) {
  createAndShow();
  // Detection is switched off first, so the test can show that opening a device turns it back on,
  // with the timer running and the motion button showing its picture.
  form->toggleMotionDetection();
  ASSERT_FALSE(form->settings().MotionEnabled);

  openDevice(TestVideoDevices::movingName());
  ASSERT_TRUE(video().isActive());
  EXPECT_TRUE(form->motionTimer.enabled());
  EXPECT_TRUE(form->settings().MotionEnabled);
  EXPECT_EQ(picture(form->widgets().motionButton), QStringLiteral("motion"));

  QImage first;
  // grabFrame succeeds only once a frame has arrived, so the test polls for it. Frames come as
  // 320x240 in BGR888.
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(first); }));
  EXPECT_EQ(first.size(), QSize(320, 240));
  EXPECT_EQ(first.format(), QImage::Format_BGR888);
  QImage later;
  // The moving device's frames change over time, so a later grab eventually differs from the
  // first.
  ASSERT_TRUE(test::waitUntil([&] {
    form->grabFrame(later);
    return later != first;
  })) << "the ball moves";

  // Opening the same device a second time must rebuild the pipeline without error: the source
  // stays active and no message appears.
  openDevice(TestVideoDevices::movingName());
  EXPECT_TRUE(video().isActive());
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(MainWindowFixture, AFailingDeviceGivesOneMessageAndTheProgramStaysUsable) {
  createAndShow();
  openDevice(TestVideoDevices::movingName());
  // After a working device, the broken one gives exactly one message, leaves no active source and
  // stops the motion timer.
  openDevice(TestVideoDevices::brokenName());
  EXPECT_EQ(ui.texts(), QStringList{kCannotOpen});
  EXPECT_FALSE(video().isActive());
  EXPECT_FALSE(form->motionTimer.enabled());

  // A later good device restarts both, and the message count stays at one.
  openDevice(TestVideoDevices::stillName());
  EXPECT_TRUE(video().isActive());
  EXPECT_TRUE(form->motionTimer.enabled());
  EXPECT_EQ(ui.messages.size(), 1);
}

TEST_F(MainWindowFixture, ACameraThatFailsWhileRunningIsStoppedWithOneMessage) {
  createAndShow();
  // The fed device shows only the frames the test pushes. One frame is pushed and grabbed to prove
  // the source runs before it is failed.
  openDevice(TestVideoDevices::fedName());
  ASSERT_TRUE(video().isActive());
  QImage frame(320, 240, QImage::Format_BGR888);
  frame.fill(Qt::green);
  ASSERT_TRUE(devices.feed->push(frame));
  QImage grabbed;
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(grabbed); }));

  // After the source stops, 200 ms of further events make sure no second message follows.
  ASSERT_TRUE(devices.feed->fail(QStringLiteral("unplugged")));
  ASSERT_TRUE(test::waitUntil([&] { return !video().isActive(); }));
  test::runEventsFor(200);
  EXPECT_EQ(ui.texts(), QStringList{kCannotOpen});
  EXPECT_FALSE(form->motionTimer.enabled());
}

TEST_F(MainWindowFixture, TheAspectBoxSwitchesThePreviewAtOnce) {
  createAndShow();
  openDevice(TestVideoDevices::stillName());
  QWidget* preview = form->widgets().preview;
  // Widening the window by 300 px makes its shape differ from the 4:3 picture. Kept aspect must
  // then leave bars at the sides.
  form->resize(form->width() + 300, form->height());
  QImage grabbed;
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(grabbed); }));
  test::runEventsFor(100);

  // Samples the preview's grab 2 px in from the left edge at mid height; black there means a bar.
  const auto leftEdgeIsBlack = [&] {
    const QImage shot = preview->grab().toImage();
    return shot.pixelColor(2, shot.height() / 2) == QColor(Qt::black);
  };
  // Each switch is followed by 50 ms of events so that the preview repaints before it is sampled.
  form->setSourceAspect(false);
  test::runEventsFor(50);
  EXPECT_FALSE(leftEdgeIsBlack()) << "stretched over the whole window";
  form->setSourceAspect(true);
  test::runEventsFor(50);
  EXPECT_TRUE(leftEdgeIsBlack()) << "bars beside a picture that keeps its shape";
}

}  // namespace
}  // namespace vigilor
