/*
 * Tests the video browser with a real GStreamer player on recordings made by TestRecordings.h. The
 * tests cover which files each filter lists, playback to the end, pause, seek, stop, close and
 * full screen. The folder comes from Settings::VideoFile, and the filter from its extension and
 * Settings::BrowseAllMedia, which the form writes back when it closes. While a file is loaded the
 * list and folder chooser are disabled, as browsingEnabled checks. The player paints
 * asynchronously, so tests judge the picture with litShare on a grab of the view and poll with
 * waitUntil.
 */
#include "VideoBrowser.h"

#include "BrowserFiles.h"
#include "BrowserStatusBar.h"
#include "ByteText.h"
#include "EventWait.h"
#include "FakeUi.h"
#include "FileListView.h"
#include "FolderTreeCombo.h"
#include "GstMediaPlayer.h"
#include "MediaView.h"
#include "NativeFile.h"
#include "Settings.h"
#include "TempDir.h"
#include "TestRecordings.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>

namespace vigilor {
namespace {

using test::clickEntry;
using test::kRecordings;
using test::listedNames;
using test::makeRecording;
using test::Recording;

// Share of the view's pixels that are not black.
double litShare(QWidget* view) {
  const QImage picture = view->grab().toImage();
  int lit = 0;
  int all = 0;
  // Every third pixel in each direction is sampled: a 300x200 grab checks 100 x 67 = 6700 pixels.
  for (int y = 0; y < picture.height(); y += 3) {
    for (int x = 0; x < picture.width(); x += 3) {
      ++all;
      // Lightness above 40 counts as lit, so black and near-black count as dark.
      lit += picture.pixelColor(x, y).lightness() > 40 ? 1 : 0;
    }
  }
  // An empty grab gives 0 rather than dividing by zero.
  return all == 0 ? 0.0 : static_cast<double>(lit) / all;
}

struct VideoBrowserTest : testing::Test {
  test::TempDir dir;
  test::FakeUi ui;
  Settings settings;
  GstMediaPlayer player;
  VideoBrowser form{settings, ui, player};

  QString videos() const { return dir.path(QStringLiteral("videos")); }
  QString video(const QString& name) const { return videos() + QLatin1Char('/') + name; }
  void SetUp() override {
    QDir().mkpath(videos());
    // capture.avi is never written; it only sets the folder and the AVI filter.
    settings.VideoFile = video(QStringLiteral("capture.avi"));
  }
  void show() {
    form.hide();
    form.show();
    test::runEventsFor(10);
  }
  // Panel 1 holds the position and duration text; it is empty when nothing is loaded.
  QString positionText() const { return form.statusBar->panelText(1); }
  bool browsingEnabled() const {
    return form.fileList->isEnabled() && form.folderCombo->isEnabled();
  }
  void playEntry(const QString& name) {
    ASSERT_TRUE(clickEntry(form.fileList, name));
    // A click on an entry must load it at once.
    ASSERT_TRUE(player.isActive());
  }
};

TEST_F(VideoBrowserTest, FiltersFollowBrowseAllMediaAndAreKept) {
  // One file per extension; b.ASF checks that the all-media filter ignores case.
  for (const char* name : {"a.avi", "b.ASF", "c.mpg", "d.vob", "e.wmv", "f.mp4", "g.txt"}) {
    test::TempDir::writeBytes(video(QString::fromLatin1(name)), "x");
  }
  const QStringList aviOnly{QStringLiteral("a.avi")};
  const QStringList allMedia{QStringLiteral("a.avi"), QStringLiteral("b.ASF"),
                             QStringLiteral("c.mpg"), QStringLiteral("d.vob"),
                             QStringLiteral("e.wmv"), QStringLiteral("f.mp4")};

  show();
  EXPECT_EQ(form.folderCombo->path(), videos()) << "the folder of VideoFile, file or not";
  EXPECT_EQ(listedNames(form.fileList), aviOnly);
  EXPECT_TRUE(form.aviOnlyAction->isChecked());
  EXPECT_FALSE(form.allMediaAction->isChecked());

  // Closing writes the checked filter back to BrowseAllMedia.
  form.close();
  EXPECT_FALSE(settings.BrowseAllMedia);
  settings.BrowseAllMedia = true;
  show();
  EXPECT_EQ(listedNames(form.fileList), allMedia);
  EXPECT_TRUE(form.allMediaAction->isChecked());

  // Triggering a filter reloads the list straight away.
  form.aviOnlyAction->trigger();
  EXPECT_EQ(listedNames(form.fileList), aviOnly);
  form.close();
  EXPECT_FALSE(settings.BrowseAllMedia);
  form.show();
  form.allMediaAction->trigger();
  form.close();
  EXPECT_TRUE(settings.BrowseAllMedia);

  // Recording MP4, the list shows MP4 files unless all media are asked for.
  settings.BrowseAllMedia = false;
  // With an .mp4 VideoFile the default filter is MP4-only.
  settings.VideoFile = video(QStringLiteral("door.mp4"));
  show();
  EXPECT_EQ(listedNames(form.fileList), QStringList{QStringLiteral("f.mp4")});
  EXPECT_TRUE(form.mp4OnlyAction->isChecked());
  form.aviOnlyAction->trigger();
  EXPECT_EQ(listedNames(form.fileList), aviOnly);
  form.mp4OnlyAction->trigger();
  form.close();
  EXPECT_FALSE(settings.BrowseAllMedia);

  // A VideoFile whose folder is gone leaves the browser where it was.
  settings.VideoFile = dir.path(QStringLiteral("gone/x.avi"));
  show();
  EXPECT_EQ(form.folderCombo->path(), videos());
}

class PlaysRecording : public VideoBrowserTest, public testing::WithParamInterface<Recording> {};

TEST_P(PlaysRecording, ToTheEndWithThePicturePainted) {
  // Only the program's H.264 writer makes MP4; every other kind is AVI.
  const bool mp4 = GetParam().ownCodec == VideoCodec::kH264;
  const QString name = QStringLiteral("%1.%2").arg(
      QString::fromLatin1(GetParam().codec), mp4 ? QStringLiteral("mp4") : QStringLiteral("avi"));
  // Our AVI files begin with an empty sample; MP4 files hold only pictures.
  const int lengthMs = mp4 ? 1900 : 2000;
  // Durations show as a clock time counted from midnight: 2000 ms reads 12:00:02 AM, and 1900 ms
  // reads 12:00:01 AM because seconds are cut, not rounded.
  const QString length = mp4 ? QStringLiteral("12:00:01 AM") : QStringLiteral("12:00:02 AM");
  ASSERT_TRUE(makeRecording(GetParam(), 20, video(name)));
  settings.VideoFile = video(name);  // the list shows files of its kind
  show();
  // Before any playback the view must be black.
  EXPECT_LT(litShare(form.videoView), 0.01) << "black before anything plays";

  playEntry(name);
  EXPECT_FALSE(browsingEnabled()) << "the file cannot change while it is loaded";
  EXPECT_TRUE(test::waitUntil([&] { return litShare(form.videoView) > 0.5; }))
      << "the colour bars are painted";
  // Up to 15 seconds for the 2-second clip to reach its end.
  ASSERT_TRUE(test::waitUntil([&] { return player.atEnd(); }, 15000));
  EXPECT_EQ(player.durationMs(), lengthMs);
  // Gives the status bar time to show the final position.
  test::runEventsFor(300);
  // At the end, the position and the duration show the same time.
  EXPECT_EQ(positionText(), QStringLiteral("Position: %1   Duration: %1").arg(length));
  EXPECT_EQ(form.seekBar->value(), lengthMs);
  EXPECT_GT(litShare(form.videoView), 0.5) << "the last picture stays";
  EXPECT_FALSE(browsingEnabled());
  EXPECT_TRUE(ui.messages.isEmpty());
}

// The fourth argument names each instance after its codec, for example OwnMJPG.
INSTANTIATE_TEST_SUITE_P(EveryKind, PlaysRecording, testing::ValuesIn(kRecordings),
                         [](const testing::TestParamInfo<Recording>& param) {
                           return std::string(param.param.codec);
                         });

// A recording whose name is not UTF-8 (Latin-1 "café") is listed and
// played by the file system's exact bytes.
TEST_F(VideoBrowserTest, ARecordingNamedInLatin1IsListedAndPlays) {
  const QString made = video(QStringLiteral("made.avi"));
  // The recording is made under a plain name and renamed with raw bytes, so only the rename needs
  // the odd name.
  ASSERT_TRUE(makeRecording(kRecordings[0], 20, made));
  const QByteArray odd = nativePath(videos()) + "/caf\xE9.avi";
  ASSERT_EQ(std::rename(nativePath(made).constData(), odd.constData()), 0);
  // VideoFile points at the recording, so the folder is videos/ and the AVI filter lists it as the
  // only entry.
  settings.VideoFile = textFromBytes(odd);
  show();
  const QStringList names = listedNames(form.fileList);
  ASSERT_EQ(names.size(), 1);
  EXPECT_EQ(bytesFromText(names[0]), QByteArray("caf\xE9.avi"));
  playEntry(names[0]);
  EXPECT_TRUE(test::waitUntil([&] { return litShare(form.videoView) > 0.5; }));
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(VideoBrowserTest, PauseResumeSeekAndStop) {
  // 60 frames at 10 per second give 6000 ms, the seek bar's maximum below.
  ASSERT_TRUE(makeRecording(kRecordings[1], 60, video(QStringLiteral("long.avi"))));
  show();
  playEntry(QStringLiteral("long.avi"));
  // Waits until playback is under way, so the pause lands mid-clip.
  ASSERT_TRUE(test::waitUntil([&] { return player.positionMs() > 300; }));

  form.pauseButton->click();
  EXPECT_EQ(player.state(), PlaybackState::kPaused);
  test::runEventsFor(200);
  const std::int64_t pausedAt = player.positionMs();
  test::runEventsFor(400);
  // The position is sampled 200 ms after pausing and must not move more than 50 ms in the next 400
  // ms.
  EXPECT_NEAR(static_cast<double>(player.positionMs()), static_cast<double>(pausedAt), 50.0);
  EXPECT_FALSE(browsingEnabled());

  form.playButton->click();
  EXPECT_EQ(player.state(), PlaybackState::kPlaying);
  EXPECT_TRUE(test::waitUntil([&] { return player.positionMs() > pausedAt + 300; }));

  // The seek bar follows the file and dragging it moves the position.
  ASSERT_TRUE(test::waitUntil([&] { return form.seekBar->maximum() == 6000; }));
  // Emitting sliderMoved stands for a drag to 4000 ms.
  emit form.seekBar->sliderMoved(4000);
  EXPECT_TRUE(test::waitUntil([&] { return player.positionMs() >= 4000; }));
  // Below 5500 ms shows the seek landed near 4000 and did not run on to the end.
  EXPECT_LT(player.positionMs(), 5500);
  EXPECT_TRUE(test::waitUntil([&] { return form.seekBar->value() >= 4000; }));
  EXPECT_TRUE(positionText().startsWith(QStringLiteral("Position: 12:00:0")));
  // 6000 ms reads as 12:00:06 AM.
  EXPECT_TRUE(positionText().endsWith(QStringLiteral("Duration: 12:00:06 AM")));

  // Stop unloads the file, re-enables browsing, clears the selection and text, resets the bar and
  // blanks the view.
  form.stopButton->click();
  EXPECT_FALSE(player.isActive());
  EXPECT_TRUE(browsingEnabled());
  EXPECT_EQ(form.fileList->itemIndex(), -1);
  EXPECT_EQ(positionText(), QString());
  EXPECT_EQ(form.seekBar->value(), 0);
  EXPECT_LT(litShare(form.videoView), 0.01);
}

// GStreamer takes an MP4's length from its header, so the seek bar and the
// status bar have the whole length before the clip plays, not only once
// playback reaches its end.
TEST_F(VideoBrowserTest, AnMp4ShowsItsWholeLengthBeforeItPlays) {
  const Recording ownH264{"OwnH264", nullptr, VideoCodec::kH264};
  ASSERT_TRUE(makeRecording(ownH264, 60, video(QStringLiteral("long.mp4"))));  // 5.9 s
  settings.VideoFile = video(QStringLiteral("long.mp4"));
  show();
  playEntry(QStringLiteral("long.mp4"));
  // Pausing at once keeps the position near the start, so any length shown must come from the
  // file's header.
  form.pauseButton->click();
  // Shown at the next tick once the file is loaded.
  ASSERT_TRUE(test::waitUntil([&] { return form.seekBar->maximum() > 0; }));
  EXPECT_LT(player.positionMs(), 1000);
  // 59 pictures at 10 per second give 5900 ms, shown as 12:00:05 AM because seconds are cut.
  EXPECT_EQ(form.seekBar->maximum(), 5900);
  EXPECT_TRUE(positionText().endsWith(QStringLiteral("Duration: 12:00:05 AM")))
      << positionText().toStdString();
}

TEST_F(VideoBrowserTest, PlayNeedsASelectionAndAnyButtonReleaseStartsIt) {
  ASSERT_TRUE(makeRecording(kRecordings[0], 30, video(QStringLiteral("a.avi"))));
  ASSERT_TRUE(makeRecording(kRecordings[0], 30, video(QStringLiteral("b.avi"))));
  show();
  // With nothing selected, Play starts nothing.
  form.playButton->click();
  EXPECT_FALSE(player.isActive());
  EXPECT_EQ(form.fileList->itemIndex(), -1);

  // Enter and keyboard selection open nothing.
  form.fileList->setFocus();
  QTest::keyClick(form.fileList, Qt::Key_Down);
  // Down selects index 1 without playing.
  ASSERT_EQ(form.fileList->itemIndex(), 1);
  QTest::keyClick(form.fileList, Qt::Key_Return);
  EXPECT_FALSE(player.isActive());
  // Play plays the selection.
  form.playButton->click();
  EXPECT_TRUE(player.isActive());
  form.stopButton->click();

  // A right-button release also starts playback.
  ASSERT_TRUE(clickEntry(form.fileList, QStringLiteral("a.avi"), Qt::RightButton));
  EXPECT_TRUE(player.isActive());
  EXPECT_FALSE(browsingEnabled());
}

TEST_F(VideoBrowserTest, AnUnplayableFileStaysBlankWithoutAMessage) {
  // The length drops the string's terminating zero.
  const char junk[] = "RIFF\0\0\0\0AVI junk";
  test::TempDir::writeBytes(video(QStringLiteral("broken.avi")), QByteArray(junk, sizeof junk - 1));
  show();
  playEntry(QStringLiteral("broken.avi"));
  // Gives the player time to paint, if it were going to paint anything.
  test::runEventsFor(700);
  EXPECT_LT(litShare(form.videoView), 0.01);
  EXPECT_TRUE(ui.messages.isEmpty());
  // The file counts as loaded even though it never plays, so browsing stays off until Stop.
  EXPECT_FALSE(browsingEnabled());
  form.stopButton->click();
  EXPECT_TRUE(browsingEnabled());
}

TEST_F(VideoBrowserTest, ClosingWhilePlayingStops) {
  ASSERT_TRUE(makeRecording(kRecordings[1], 40, video(QStringLiteral("a.avi"))));
  show();
  playEntry(QStringLiteral("a.avi"));
  // A non-empty position text means playback has started.
  ASSERT_TRUE(test::waitUntil([&] { return !positionText().isEmpty(); }));
  // Close hides the form and stops the player.
  form.closeButton->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(player.isActive());
  // Showing the form again starts with browsing enabled and no position text.
  show();
  EXPECT_TRUE(browsingEnabled());
  EXPECT_EQ(positionText(), QString());
}

TEST_F(VideoBrowserTest, FullScreenWithEscapeAndThePopupCaption) {
  show();
  // The menu's aboutToShow handler sets the full-screen caption, so it is called directly before
  // each check.
  form.onVideoMenuAboutToShow();
  EXPECT_EQ(form.fullScreenAction->text(), QStringLiteral("Full Screen"));
  form.fullScreenAction->trigger();
  EXPECT_TRUE(form.isFullScreen());
  // In full screen the video view becomes a window of its own.
  EXPECT_TRUE(form.videoView->isWindow());
  EXPECT_TRUE(form.videoView->windowState().testFlag(Qt::WindowFullScreen));
  form.onVideoMenuAboutToShow();
  EXPECT_EQ(form.fullScreenAction->text(), QStringLiteral("Exit Full Screen"));

  // Space leaves full screen alone; only Escape ends it.
  QTest::keyClick(form.videoView, Qt::Key_Space);
  EXPECT_TRUE(form.isFullScreen());
  QTest::keyClick(form.videoView, Qt::Key_Escape);
  EXPECT_FALSE(form.isFullScreen());
  // After Escape the view goes back into playerFrame.
  EXPECT_EQ(form.videoView->parentWidget(), form.playerFrame);
  form.onVideoMenuAboutToShow();
  EXPECT_EQ(form.fullScreenAction->text(), QStringLiteral("Full Screen"));
}

TEST_F(VideoBrowserTest, PositionTextUsesTheLongTimeFormat) {
  show();
  // 3723000 ms is 3723 s, which is 1 h 2 min 3 s, so it reads 1:02:03 AM.
  form.showPosition(5000, 3723000);
  EXPECT_EQ(positionText(), QStringLiteral("Position: 12:00:05 AM   Duration: 1:02:03 AM"));
  form.resize(800, 500);
  // After a resize, panel 0 takes the bar's width minus 230 pixels.
  EXPECT_EQ(form.statusBar->panelWidth(0), form.statusBar->width() - 230);
}

}  // namespace
}  // namespace vigilor
