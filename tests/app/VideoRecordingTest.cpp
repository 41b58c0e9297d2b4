/*
 * Drives the main window against a fed test camera and a manual clock to check motion and manual
 * video recording. `SetUp` opens the fed device and waits until frame 1 can be grabbed. `show`
 * pushes one numbered frame and waits until a grab returns it. `record` repeats this once per
 * frame-timer period, advancing the clock each time. Each test toggles motion or manual video,
 * pause, or the settings, then checks the run state, the widgets and the messages and dialogs the
 * fake `ui` recorded. It then checks the finished file through ffprobe, GStreamer decoding or its
 * raw bytes.
 */
#include "AviFrames.h"
#include "AviReaders.h"
#include "ByteText.h"
#include "FileSizeLimit.h"
#include "MainWindowFixture.h"
#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace vigilor {
namespace {

using test::NumberedFrame;
using test::TestVideoDevices;

// Expected message when recording is asked for without an active source.
const QString kNeedSource = QStringLiteral("A video source needs to be selected.");
// Expected message for a file name that is relative or whose folder does not exist.
const QString kNeedFolder = QStringLiteral("You need to set a valid video filename");

// The main window watching the fed test camera, so each test decides which
// picture every tick sees; the clock moves only when a test says so.
struct VideoRecordingTest : test::MainWindowFixture {
  // Path the tests expect the recording in; tests that rename it must set `settings().VideoFile`
  // to the same value.
  QString videoFile;

  void SetUp() override {
    createAndShow();
    openDevice(TestVideoDevices::fedName());
    ASSERT_TRUE(video().isActive());
    videoFile = dir.path(QStringLiteral("untitled.avi"));
    ASSERT_EQ(form->settings().VideoFile, videoFile);
    // Frame 1 is on screen before any test starts, so the numbers that tests push from 2 up are
    // always a change.
    show(1);
  }

  // Hands the camera frame n and waits until a grab returns it.
  void show(std::uint32_t n, int width = test::kAviTestWidth, int height = test::kAviTestHeight) {
    // Each frame carries its number, which `test::FrameNumber` reads back from the grab or
    // decoder.
    const QImage frame = NumberedFrame(n, width, height);
    ASSERT_TRUE(devices.feed->push(frame));
    QImage grabbed;
    // The feed is asynchronous, so the grab is polled until it returns this frame. The size check
    // matters when the size changes, as with the 80x60 frame later.
    ASSERT_TRUE(test::waitUntil([&] {
      return form->grabFrame(grabbed) && grabbed.size() == frame.size() &&
             test::FrameNumber(grabbed) == static_cast<int>(n);
    }));
  }
  // Shows frames first..last, one per frame-timer period (60 ms at 15 fps),
  // with a little real time for the MP4 encoder, which drops frames that
  // come faster than it can take them.
  void record(std::uint32_t first, std::uint32_t last) {
    // Inclusive: `record(2, 20)` shows 19 frames, each followed by one 60 ms clock step that fires
    // the frame timer once.
    for (std::uint32_t n = first; n <= last; ++n) {
      show(n);
      clock.advance(60);
      QThread::msleep(1);
    }
  }
  const RunState& state() const { return form->runState(); }
  QString statusLength() const { return form->widgets().statusRecordedLength->text(); }
  QStringList filesInDir() const {
    // `.tmp` is included because an existing file is moved aside under that extension while its
    // replacement is built.
    return QDir(dir.path())
        .entryList({QStringLiteral("*.avi"), QStringLiteral("*.tmp")}, QDir::Files);
  }
  // The numbers of the frames a finished file holds, as GStreamer decodes them.
  std::vector<int> framesIn(const QString& path) const {
    std::vector<int> numbers;
    // Numbers come from decoding, so a dropped, repeated or reordered frame changes the list.
    for (const test::DecodedFrame& frame : test::GstDecodeAll(path)) {
      numbers.push_back(frame.number);
    }
    return numbers;
  }
  static std::vector<int> range(int first, int last) {
    std::vector<int> numbers;
    // Inclusive at both ends, matching `record`.
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
  }
};

TEST_F(VideoRecordingTest, MotionVideoWritesWhileThereIsMotionAndForTheDelayAfter) {
  // Arming opens the file at once, before any frame, as the next checks show.
  form->toggleMotionVideo();
  ASSERT_TRUE(state().VideoArmed);
  EXPECT_TRUE(state().RecordingFileOpen);
  EXPECT_EQ(picture(form->widgets().videoButton), QStringLiteral("video"));
  EXPECT_EQ(form->widgets().videoButton->toolTip(), QStringLiteral("Disable motion video"));
  EXPECT_EQ(statusLength(), QStringLiteral("00:00:00  "));
  EXPECT_EQ(form->frameTimer.intervalMs(), 60U);
  EXPECT_TRUE(QFile::exists(videoFile));

  // The arming countdown of VideoTailSeconds milliseconds ends before the first
  // frame is due: nothing is written until motion.
  clock.advance(1000);
  // Positions start at 1, so 1 means nothing has been written yet.
  EXPECT_EQ(state().NextFramePosition, 1U);
  EXPECT_FALSE(form->frameTimer.enabled());

  // Motion: a new picture on a motion tick starts the frames.
  show(9);
  // The motion check sees frame 9 differ from frame 1 and starts the frame timer and the tail
  // timer.
  clock.advance(250);
  ASSERT_TRUE(form->frameTimer.enabled());
  EXPECT_EQ(form->videoTailTimer.intervalMs(), 10'000U);
  const std::uint32_t before = state().NextFramePosition;
  record(10, 27);
  // `record(10, 27)` is 18 frames, so positions advance by at least 18.
  EXPECT_GE(state().NextFramePosition, before + 18);
  EXPECT_EQ(form->widgets().frameCounter->text(), QString::number(state().NextFramePosition));

  // Ten seconds after the last change the frames stop.
  clock.advance(10'500);
  EXPECT_FALSE(form->frameTimer.enabled());
  const std::uint32_t written = state().NextFramePosition;
  clock.advance(1000);
  EXPECT_EQ(state().NextFramePosition, written);
  // Length is whole seconds at 15 fps, zero-padded: 30 positions written give "00:00:02  ".
  EXPECT_EQ(statusLength(),
            QStringLiteral("00:00:%1  ").arg(written / 15, 2, 10, QLatin1Char('0')));

  form->toggleMotionVideo();
  EXPECT_FALSE(state().VideoArmed);
  EXPECT_EQ(picture(form->widgets().videoButton), QStringLiteral("videooff"));
  const test::FfprobeStream probe = test::Ffprobe(videoFile);
  // Positions start at 1, so `NextFramePosition` is one more than the frames held; the first real
  // frame's packet is at timestamp 1.
  EXPECT_EQ(probe.readFrames, static_cast<int>(written - 1));
  EXPECT_EQ(probe.codecName, QStringLiteral("rawvideo"));
  EXPECT_EQ(probe.frameRate, QStringLiteral("15/1"));
  ASSERT_FALSE(probe.packetPts.empty());
  EXPECT_EQ(probe.packetPts.front(), 1);
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(VideoRecordingTest, DisarmingBeforeAnyFrameDeletesTheNewFile) {
  form->toggleMotionVideo();
  ASSERT_TRUE(QFile::exists(videoFile));
  // Half a second is still inside the arming countdown, so no frame has been written.
  clock.advance(500);
  form->toggleMotionVideo();
  // A file with no frames is removed on disarm rather than left empty.
  EXPECT_FALSE(QFile::exists(videoFile));
  EXPECT_TRUE(filesInDir().isEmpty());
}

TEST_F(VideoRecordingTest, ReplacingAnExistingFileAsksFirstAndKeepsItAsideUntilBuilt) {
  test::TempDir::writeBytes(videoFile, "old recording");
  // The queued "yes" answers the replace question.
  ui.answers = {MessageAnswer::kYes};
  form->toggleMotionVideo();
  EXPECT_EQ(ui.beeps, 1);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_EQ(ui.messages[0].text,
            QLatin1Char('"') + videoFile +
                QStringLiteral("\" already exists. Do you want to replace it?"));
  EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kYesNo);
  // The question box is placed at a fixed offset of (100, 50) from the window.
  EXPECT_EQ(ui.messages[0].position, form->pos() + QPoint(100, 50));
  EXPECT_TRUE(state().VideoArmed);
  // Only the new file remains: the old one was moved to a `.tmp` name and deleted once the new
  // file was built.
  EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("untitled.avi")}) << "the backup is gone";
  EXPECT_NE(test::TempDir::readBytes(videoFile), QByteArray("old recording"));
}

TEST_F(VideoRecordingTest, AnsweringNoAndCancellingTheSaveDialogChangesNothing) {
  test::TempDir::writeBytes(videoFile, "old recording");
  // "No" leads to the save dialog; with no file answer queued it is cancelled, so nothing is
  // armed.
  ui.answers = {MessageAnswer::kNo};
  form->toggleMotionVideo();
  ASSERT_EQ(ui.fileDialogs.size(), 1);
  EXPECT_EQ(ui.fileDialogs[0].initialDir, dir.path());
  EXPECT_EQ(ui.fileDialogs[0].filter,
            QStringLiteral("AVI video (*.avi)|*.avi|MP4 video (*.mp4)|*.mp4"));
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, QStringLiteral(".avi"));
  EXPECT_FALSE(state().VideoArmed);
  EXPECT_FALSE(state().RecordingFileOpen);
  EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("untitled.avi")});
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));

  // No, then another name: the old file is left alone.
  ui.answers = {MessageAnswer::kNo};
  ui.fileDialogs.clear();
  const QString other = dir.path(QStringLiteral("garden.avi"));
  // The chosen name is stored in the settings and recorded to, and the existing file keeps its
  // contents.
  ui.fileAnswers = {other};
  form->toggleMotionVideo();
  EXPECT_TRUE(state().VideoArmed);
  EXPECT_EQ(form->settings().VideoFile, other);
  EXPECT_TRUE(QFile::exists(other));
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));
}

TEST_F(VideoRecordingTest, CancelledCompressionPutsTheOldFileBackWithoutAMessage) {
  form->settings().VideoCompression = true;
  test::TempDir::writeBytes(videoFile, "old recording");
  ui.answers = {MessageAnswer::kYes};
  // `std::nullopt` stands for cancelling the compression dialog.
  ui.compressionAnswers = {std::nullopt};
  form->toggleMotionVideo();
  EXPECT_EQ(ui.compressionDialogs.size(), 1);
  // The first dialog for a file starts from `CompressionChoice{}`, not from an earlier answer.
  EXPECT_EQ(ui.compressionDialogs[0], CompressionChoice{}) << "each file starts from full frames";
  EXPECT_EQ(ui.messages.size(), 1) << "only the replace question";
  EXPECT_FALSE(state().VideoArmed);
  EXPECT_FALSE(state().RecordingFileOpen);
  EXPECT_FALSE(form->frameTimer.enabled());
  EXPECT_EQ(picture(form->widgets().videoButton), QStringLiteral("videooff"));
  EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("untitled.avi")});
  // Cancelling after "yes" moves the backup back under the original name with its old bytes.
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));

  // The same for manual video.
  ui.answers = {MessageAnswer::kYes};
  ui.compressionAnswers = {std::nullopt};
  // Manual video takes the same replace-then-compress path and restores the file the same way.
  form->toggleManualVideo();
  EXPECT_FALSE(state().ManualRecording);
  EXPECT_EQ(form->widgets().manualVideoButton->text(), QStringLiteral("Video"));
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));
  EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("untitled.avi")});
}

// `untitled.tmp` is the name the moved-aside copy would take; here it belongs to the user and must
// survive.
TEST_F(VideoRecordingTest, ATakenBackupNameCostsNoFile) {
  test::TempDir::writeBytes(videoFile, "old recording");
  const QString usersTmp = dir.path(QStringLiteral("untitled.tmp"));
  test::TempDir::writeBytes(usersTmp, "the user's own file");
  form->settings().VideoCompression = true;
  ui.answers = {MessageAnswer::kYes};
  ui.compressionAnswers = {std::nullopt};
  form->toggleMotionVideo();
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));
  EXPECT_EQ(test::TempDir::readBytes(usersTmp), QByteArray("the user's own file"));
  // Both files end unchanged and no further file is left behind.
  EXPECT_EQ(filesInDir(),
            (QStringList{QStringLiteral("untitled.avi"), QStringLiteral("untitled.tmp")}));
}

TEST_F(VideoRecordingTest, MotionJpegChosenInTheDialogIsWhatTheFileHolds) {
  form->settings().VideoCompression = true;
  // Motion JPEG at quality 80, checked through ffprobe's codec name and the decoded frame numbers.
  ui.compressionAnswers = {CompressionChoice{VideoCodec::kMotionJpeg, 80}};
  form->toggleManualVideo();
  ASSERT_TRUE(state().ManualRecording);
  record(2, 8);
  form->toggleManualVideo();
  EXPECT_EQ(test::Ffprobe(videoFile).codecName, QStringLiteral("mjpeg"));
  EXPECT_EQ(framesIn(videoFile), range(2, 8));
}

// H.264 in MP4, chosen by the file name. With compression off nothing is
// asked; the tail repeats the last picture until the delay ends.
TEST_F(VideoRecordingTest, AnMp4NameRecordsMotionVideoAsH264WithoutAsking) {
  videoFile = dir.path(QStringLiteral("door.mp4"));
  // The extension alone selects MP4 and H.264, so `VideoCompression` stays off and no dialog
  // opens.
  form->settings().VideoFile = videoFile;
  form->toggleMotionVideo();
  ASSERT_TRUE(state().VideoArmed);
  EXPECT_TRUE(ui.compressionDialogs.isEmpty());
  clock.advance(1000);
  show(9);
  clock.advance(250);
  ASSERT_TRUE(form->frameTimer.enabled());
  record(10, 27);
  // The tail at the camera's pace: the encoder works in the background and
  // drops what a flood of ticks would bring.
  for (int ms = 0; ms < 10'500; ms += 60) {
    clock.advance(60);
    QThread::msleep(1);
  }
  EXPECT_FALSE(form->frameTimer.enabled());
  // Same count rule as in AVI: positions start at 1.
  const int written = static_cast<int>(state().NextFramePosition) - 1;
  form->toggleMotionVideo();

  const test::FfprobeStream probe = test::Ffprobe(videoFile);
  ASSERT_TRUE(probe.ok) << qPrintable(probe.errors);
  EXPECT_EQ(probe.codecName, QStringLiteral("h264"));
  EXPECT_EQ(probe.pixelFormat, QStringLiteral("yuv420p"));
  EXPECT_EQ(probe.width, test::kAviTestWidth);
  EXPECT_EQ(probe.height, test::kAviTestHeight);
  EXPECT_EQ(probe.readFrames, written);
  // Allows two frame periods of difference between the stream length and 15 fps times the frame
  // count.
  EXPECT_NEAR(probe.duration, written / 15.0, 2 / 15.0);
  const std::vector<int> frames = framesIn(videoFile);
  ASSERT_EQ(static_cast<int>(frames.size()), written);
  EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
  // Frame 9, the picture that triggered motion, may be the first one written.
  EXPECT_LE(frames.front(), 10);
  EXPECT_EQ(frames.back(), 27);
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

// The dialog offers H.264 for an MP4 file and opens on its last answer, for
// MP4 and AVI alike.
TEST_F(VideoRecordingTest, ManualMp4VideoPausesAndTheDialogRemembersItsChoice) {
  Settings& settings = form->settings();
  settings.VideoCompression = true;
  videoFile = dir.path(QStringLiteral("door.mp4"));
  settings.VideoFile = videoFile;
  ui.compressionAnswers = {CompressionChoice{VideoCodec::kH264, 60}};
  form->toggleManualVideo();
  ASSERT_TRUE(state().ManualRecording);
  ASSERT_EQ(ui.compressionDialogs.size(), 1);
  // For an MP4 file the first dialog offers H.264 at quality 75; the answer of 60 is then stored.
  EXPECT_EQ(ui.compressionDialogs[0], (CompressionChoice{VideoCodec::kH264, 75}));
  record(2, 20);
  form->togglePause();
  record(21, 25);
  form->togglePause();
  record(26, 30);
  form->toggleManualVideo();
  EXPECT_FALSE(state().RecordingFileOpen);

  std::vector<int> expected = range(2, 20);
  for (int n = 26; n <= 30; ++n) expected.push_back(n);
  EXPECT_EQ(framesIn(videoFile), expected);
  const test::FfprobeStream probe = test::Ffprobe(videoFile);
  EXPECT_EQ(probe.codecName, QStringLiteral("h264"));
  // 19 frames before the pause and 5 after, since the frames shown while paused are not written.
  EXPECT_EQ(probe.readFrames, 24);
  EXPECT_NEAR(probe.duration, 24 / 15.0, 1 / 15.0) << "a pause leaves no gap";
  // An MP4 file has no empty first sample: position n plays at (n - 1) / 15 s.
  EXPECT_EQ(test::GstSeekAndShow(videoFile, 19 * 1'000'000'000LL / 15 + 1'000'000).number, 26)
      << "position 20 holds the first frame after the pause";
  EXPECT_EQ(settings.VideoCodecChoice, QStringLiteral("H264"));
  EXPECT_EQ(settings.VideoQuality, 60);

  settings.VideoFile = dir.path(QStringLiteral("next.mp4"));
  ui.compressionAnswers = {std::nullopt};
  form->toggleManualVideo();
  ASSERT_EQ(ui.compressionDialogs.size(), 2);
  // The cancelled second dialog opened on the stored H.264 at 60.
  EXPECT_EQ(ui.compressionDialogs[1], (CompressionChoice{VideoCodec::kH264, 60}));

  // AVI offers its own codecs, starting on its last one.
  settings.VideoFile = dir.path(QStringLiteral("next.avi"));
  // The first answer starts `next.avi` with Motion JPEG; the `nullopt` cancels the dialog for
  // `last.avi`.
  ui.compressionAnswers = {CompressionChoice{VideoCodec::kMotionJpeg, 80}, std::nullopt};
  form->toggleManualVideo();
  // With no stored AVI codec the dialog offers uncompressed video but keeps the stored quality of
  // 60.
  EXPECT_EQ(ui.compressionDialogs[2], (CompressionChoice{VideoCodec::kUncompressed, 60}));
  form->toggleManualVideo();
  settings.VideoFile = dir.path(QStringLiteral("last.avi"));
  form->toggleManualVideo();
  ASSERT_EQ(ui.compressionDialogs.size(), 4);
  EXPECT_EQ(ui.compressionDialogs[3], (CompressionChoice{VideoCodec::kMotionJpeg, 80}));
  // The cancelled dialog leaves the stored codec as the last accepted answer.
  EXPECT_EQ(settings.VideoCodecChoice, QStringLiteral("MJPG"));
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

// A video file named in Latin-1 ("café", not UTF-8) is used by its exact
// bytes: recorded, found again and moved aside for the next recording, and
// its clips are counted by the storage guard as ours.
TEST_F(VideoRecordingTest, ALatin1VideoFileNameIsUsedByItsExactBytes) {
  // A raw byte path, so the name is never passed through UTF-8 decoding.
  const QByteArray file = dir.nativePath("caf\xE9.avi");
  form->settings().VideoFile = textFromBytes(file);
  form->toggleManualVideo();
  record(2, 6);
  form->toggleManualVideo();
  // Read by native bytes, proving the file exists under exactly that name.
  const QByteArray first = test::TempDir::readNativeBytes(file);
  ASSERT_FALSE(first.isEmpty()) << "recorded under its own name";

  ui.answers = {MessageAnswer::kYes};
  form->toggleManualVideo();
  // The only message is the replace question, which shows the existing file was found by its byte
  // name.
  ASSERT_EQ(ui.messages.size(), 1) << "the file was found: replace it?";
  record(7, 12);
  form->toggleManualVideo();
  EXPECT_NE(test::TempDir::readNativeBytes(file), first);
  const QString copy = dir.path(QStringLiteral("copy.avi"));
  // `framesIn` takes a `QString` path, so the recording is copied under an ASCII name before
  // decoding.
  test::TempDir::writeBytes(copy, test::TempDir::readNativeBytes(file));
  EXPECT_EQ(framesIn(copy), range(7, 12));
  QFile::remove(copy);

  // `access` takes the byte path directly, with no text conversion.
  const auto exists = [](const QByteArray& path) { return ::access(path.constData(), F_OK) == 0; };
  EXPECT_FALSE(exists(dir.nativePath("caf\xE9.tmp"))) << "the moved-aside file went once built";
  EXPECT_FALSE(exists(dir.nativePath("caf\xEF\xBF\xBD.avi"))) << "no name with U+FFFD";

  // Clip-per-event gives the motion recording its own clip file, named after the video file.
  form->settings().ClipPerEvent = true;
  form->toggleMotionVideo();
  clock.advance(1000);
  show(30);
  clock.advance(250);  // motion: a clip begins
  record(31, 36);
  form->toggleMotionVideo();
  // The check at the clip's start measured it empty; this one sees it.
  form->checkStorage();
  // The storage result arrives asynchronously, hence the wait.
  EXPECT_TRUE(test::waitUntil([&] { return form->storageUse().ownBytes > 0; }))
      << "the clip, named after the file, is ours";
  // Still only the replace question: the clip raised no message.
  EXPECT_EQ(ui.messages.size(), 1U) << ui.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(VideoRecordingTest, ManualVideoRecordsPausesAndStops) {
  const MainWindowUi& w = form->widgets();
  form->toggleManualVideo();
  ASSERT_TRUE(state().ManualRecording);
  EXPECT_EQ(w.manualVideoButton->text(), QStringLiteral("Stop"));
  EXPECT_TRUE(w.recordingLabel->isVisibleTo(form.get()));
  EXPECT_EQ(w.recordingLabel->text(), QStringLiteral("RECORDING"));
  EXPECT_TRUE(form->frameTimer.enabled());
  EXPECT_EQ(statusLength(), QStringLiteral("00:00:00  "));
  record(2, 20);
  // 19 frames fill positions 1-19, so the next is 20.
  EXPECT_EQ(state().NextFramePosition, 20U);
  // 20 positions at 15 fps give 1 whole second.
  EXPECT_EQ(statusLength(), QStringLiteral("00:00:01  "));

  form->togglePause();
  EXPECT_TRUE(state().RecordingPaused);
  EXPECT_FALSE(form->frameTimer.enabled());
  EXPECT_EQ(w.recordingLabel->text(), QStringLiteral("PAUSED"));
  EXPECT_EQ(picture(w.pauseButton), QStringLiteral("play"));
  record(21, 25);
  // The frame timer is off while paused, so the frames shown are not written.
  EXPECT_EQ(state().NextFramePosition, 20U) << "a pause writes nothing";

  form->togglePause();
  EXPECT_EQ(w.recordingLabel->text(), QStringLiteral("RECORDING"));
  EXPECT_EQ(picture(w.pauseButton), QStringLiteral("pause"));
  record(26, 30);
  // Pausing again means the stop below happens in the paused state.
  form->togglePause();

  // Stopping while paused.
  form->toggleManualVideo();
  EXPECT_FALSE(state().ManualRecording);
  EXPECT_FALSE(state().RecordingFileOpen);
  EXPECT_EQ(w.manualVideoButton->text(), QStringLiteral("Video"));
  EXPECT_FALSE(w.recordingLabel->isVisibleTo(form.get()));
  // Stopping resets the pause button even though the recording ended paused.
  EXPECT_EQ(picture(w.pauseButton), QStringLiteral("pause"));
  std::vector<int> expected = range(2, 20);
  for (int n = 26; n <= 30; ++n) expected.push_back(n);
  EXPECT_EQ(framesIn(videoFile), expected);
  // An AVI has an empty chunk at position 0, so position n starts at n/15 s; 20/15 s plus 1 ms
  // lands in position 20, which holds frame 26.
  EXPECT_EQ(test::GstSeekAndShow(videoFile, 20 * 1'000'000'000LL / 15 + 1'000'000).number, 26)
      << "position 20 holds the first frame after the pause";
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(VideoRecordingTest, AManualFileIsKeptEvenWithoutFrames) {
  form->toggleManualVideo();
  form->toggleManualVideo();
  // Started and stopped with no frames, the file is still a complete RIFF AVI that ffprobe reads
  // without errors.
  EXPECT_EQ(test::TopLevelChunks(videoFile), QStringList{QStringLiteral("RIFF AVI ")});
  const test::FfprobeStream probe = test::Ffprobe(videoFile);
  EXPECT_TRUE(probe.ok);
  EXPECT_EQ(probe.errors, QString());
  EXPECT_TRUE(probe.packetPts.empty());
}

TEST_F(VideoRecordingTest, RefusalsGiveTheirMessagesAndChangeNothing) {
  // Pause with nothing recording does nothing and raises no message.
  form->togglePause();
  form->toggleMotionVideo();
  form->togglePause();  // does nothing while motion video is armed
  EXPECT_FALSE(state().RecordingPaused);
  // Refused while motion video is armed, giving the first expected message.
  form->toggleManualVideo();
  form->toggleMotionVideo();
  form->toggleManualVideo();
  // Refused while manual video runs, giving the second expected message.
  form->toggleMotionVideo();
  EXPECT_EQ(
      ui.texts(),
      (QStringList{QStringLiteral("Automatic capture needs to be stopped to enable manual capture"),
                   QStringLiteral("A Manual video capture is in progress!")}));
  ASSERT_TRUE(state().ManualRecording);
  form->toggleManualVideo();

  ui.messages.clear();
  for (const QString& bad :
       {QStringLiteral("untitled.avi"), dir.path(QStringLiteral("gone/a.avi"))}) {
    form->settings().VideoFile = bad;
    form->toggleMotionVideo();
    form->toggleManualVideo();
  }
  EXPECT_EQ(ui.texts(), QStringList(4, kNeedFolder));
  EXPECT_FALSE(state().VideoArmed);
  EXPECT_FALSE(state().ManualRecording);

  // Without a running source neither button starts or stops anything.
  form->settings().VideoFile = videoFile;
  // The file written by the manual recording above exists, so the replace question comes up and is
  // answered.
  ui.answers = {MessageAnswer::kYes};  // the manual recording's file is there
  form->toggleMotionVideo();
  ASSERT_TRUE(state().VideoArmed);
  video().close();
  ui.messages.clear();
  form->toggleMotionVideo();
  form->toggleManualVideo();
  // With the source closed, both buttons refuse with the source message and motion video stays
  // armed.
  EXPECT_EQ(ui.texts(), QStringList(2, kNeedSource));
  EXPECT_TRUE(state().VideoArmed);
}

// A manual recording is stamped by its own overlay flag only.
TEST_F(VideoRecordingTest, TheRecordingModeChoosesWhichOverlayFlagCounts) {
  const struct {
    bool motionOverlay;
    bool manualOverlay;
    bool stamped;
  } cases[] = {{true, false, false}, {false, true, true}};
  for (const auto& c : cases) {
    form->settings().UseVideoOverlay = c.motionOverlay;
    form->settings().UseManualVideoOverlay = c.manualOverlay;
    // From the second case on, the file from the previous case exists and must be replaced.
    ui.answers = {MessageAnswer::kYes};
    form->toggleManualVideo();
    record(2, 2);
    form->toggleManualVideo();
    // The first frame's chunk follows the empty one at position 0.
    const QByteArray bytes = test::TempDir::readBytes(videoFile);
    // Skips the 4 bytes of "movi" and the 8-byte header of the empty chunk at position 0, reaching
    // the first frame's chunk.
    const qsizetype first = bytes.indexOf("movi") + 4 + 8;
    // "00db" marks an uncompressed frame chunk.
    ASSERT_EQ(bytes.mid(first, 4), QByteArray("00db"));
    const QImage plain = NumberedFrame(2);
    QByteArray dib;
    // An uncompressed frame is stored bottom row first, so rows are gathered from the last to the
    // first.
    for (int y = plain.height() - 1; y >= 0; --y) {
      dib.append(reinterpret_cast<const char*>(plain.constScanLine(y)), plain.bytesPerLine());
    }
    // Bytes that differ from the plain frame mean the overlay was drawn.
    EXPECT_EQ(bytes.mid(first + 8, dib.size()) != dib, c.stamped) << c.manualOverlay;
  }
}

TEST_F(VideoRecordingTest, ClosingTheProgramMidRecordingLeavesACompleteFile) {
  form->toggleManualVideo();
  record(2, 12);
  // Closing the window must finish the file before the window object is destroyed.
  form->close();
  EXPECT_FALSE(state().RecordingFileOpen);
  form.reset();
  // Frames 2-12 are 11 frames.
  EXPECT_EQ(test::Ffprobe(videoFile).readFrames, 11);
  EXPECT_EQ(framesIn(videoFile), range(2, 12));
}

TEST_F(VideoRecordingTest, AnotherFrameSizeEndsTheRecordingWithTheFileIntact) {
  form->toggleManualVideo();
  record(2, 6);
  // An 80x60 frame no longer matches the file's frame size.
  show(7, 80, 60);
  clock.advance(60);
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("There is an error with the file format.")});
  EXPECT_FALSE(state().ManualRecording);
  EXPECT_FALSE(state().RecordingFileOpen);
  EXPECT_EQ(form->widgets().manualVideoButton->text(), QStringLiteral("Video"));
  // The frames written before the size change are still readable.
  EXPECT_EQ(framesIn(videoFile), range(2, 6));
}

// A full disk, made by the file size limit. The frames that do not fit are
// not counted and watching goes on; the error is said once, not after every
// OK, until a frame gets through again; once there is room the recording
// continues in a file that plays.
TEST_F(VideoRecordingTest, AFullDiskIsReportedOnceAndTheRecordingGoesOnAfterwards) {
  const QString writeFailed = QStringLiteral("Error during Write to AVI File.");
  form->toggleManualVideo();
  record(2, 6);
  {
    // The scoped limit caps file size at the current length, so the next frame write fails until
    // the limit is lifted.
    const test::FileSizeLimit full(static_cast<rlim_t>(QFileInfo(videoFile).size()));
    record(7, 9);
  }
  EXPECT_EQ(ui.texts(), QStringList{writeFailed});
  // Frames 2-6 used positions 1-5; the failed frames 7-9 take no position.
  EXPECT_EQ(state().NextFramePosition, 6U);
  EXPECT_TRUE(state().ManualRecording);
  // Watching goes on: the motion timer still runs after the write error.
  EXPECT_TRUE(form->motionTimer.enabled());
  record(10, 12);
  {
    const test::FileSizeLimit full(static_cast<rlim_t>(QFileInfo(videoFile).size()));
    record(13, 14);
  }
  // Frames 10-12 got through, so the next failure is reported again.
  EXPECT_EQ(ui.texts(), QStringList(2, writeFailed)) << "a new failure after written frames";
  record(15, 15);
  form->toggleManualVideo();
  std::vector<int> expected = range(2, 6);
  // Frames 7-9 and 13-14 are missing because they did not fit.
  for (const int n : {10, 11, 12, 15}) expected.push_back(n);
  EXPECT_EQ(framesIn(videoFile), expected);
}

// The same for MP4, whose one-second pieces reach the disk in the background:
// one message, and the file plays up to the last piece that fitted.
TEST_F(VideoRecordingTest, AFullDiskDuringAnMp4RecordingIsReportedOnce) {
  videoFile = dir.path(QStringLiteral("door.mp4"));
  form->settings().VideoFile = videoFile;
  form->toggleManualVideo();
  record(2, 40);
  // MP4 data reaches the disk in the background, so the size is polled before it is used as the
  // limit.
  ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(videoFile).size() > 0; }));
  {
    const test::FileSizeLimit full(static_cast<rlim_t>(QFileInfo(videoFile).size()));
    record(41, 100);
  }
  // The MP4 failure uses the same message text as AVI.
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Error during Write to AVI File.")});
  EXPECT_TRUE(state().ManualRecording);
  record(101, 130);
  form->toggleManualVideo();
  const std::vector<int> frames = framesIn(videoFile);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), 2);
  EXPECT_EQ(frames.back(), 130);
  EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
  const test::FfprobeStream probe = test::Ffprobe(videoFile);
  EXPECT_EQ(probe.readFrames, static_cast<int>(frames.size()));
  EXPECT_EQ(probe.errors, QString());
}

// A disk too full to start a file: the box says why, under the usual line.
TEST_F(VideoRecordingTest, AFileThatCannotBeStartedSaysWhy) {
  {
    // A zero limit makes even creating the file's first bytes fail.
    const test::FileSizeLimit full(0);
    form->toggleManualVideo();
  }
  ASSERT_EQ(ui.texts().size(), 1);
  const QStringList lines = ui.texts().constFirst().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0],
            QStringLiteral("Unable to build AVI file with the specified compression format."));
  // The second line carries the system error text for an oversized file.
  EXPECT_TRUE(lines[1].endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
      << lines[1].toStdString();
  EXPECT_FALSE(state().RecordingFileOpen);
}

TEST_F(VideoRecordingTest, AutoVideoArmsAtStartAndTheFileNameCanBeChosen) {
  // A camera that makes its own pictures: arming at start-up waits for its
  // first one.
  form->settings().AutoVideo = true;
  // These choices are saved on close and read back when the window is created again.
  form->setSourceAuto(true);
  // The still camera makes its own pictures, so arming at start-up waits for its first one.
  form->setSourceItem(deviceIndex(TestVideoDevices::stillName()));
  form->close();
  form.reset();
  createAndShow();
  EXPECT_TRUE(state().VideoArmed) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(state().RecordingFileOpen);

  const QString chosen = dir.path(QStringLiteral("porch.avi"));
  ui.fileAnswers = {chosen};
  form->chooseVideoFile();
  ASSERT_EQ(ui.fileDialogs.size(), 1);
  // The dialog opens on the current video file name.
  EXPECT_EQ(ui.fileDialogs[0].fileName, videoFile);
  EXPECT_EQ(form->settings().VideoFile, chosen);
}

}  // namespace
}  // namespace vigilor
