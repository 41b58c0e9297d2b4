#include "AviFrames.h"
#include "AviReaders.h"
#include "MainWindowFixture.h"
#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

#include <sys/resource.h>

namespace vigilor {
namespace {

using test::NumberedFrame;
using test::TestVideoDevices;

const QString kNeedSource = QStringLiteral("A video source needs to be selected.");
const QString kNeedFolder = QStringLiteral("You need to set a valid video filename");

// The main window watching the fed test camera, so each test decides which
// picture every tick sees; the clock moves only when a test says so.
struct VideoRecordingTest : test::MainWindowFixture {
  QString videoFile;

  void SetUp() override {
    createAndShow();
    openDevice(TestVideoDevices::fedName());
    ASSERT_TRUE(video->isActive());
    videoFile = dir.path(QStringLiteral("untitled.avi"));
    ASSERT_EQ(form->settings().VideoFile, videoFile);
    show(1);
  }

  // Hands the camera frame n and waits until a grab returns it.
  void show(std::uint32_t n, int width = test::kAviTestWidth, int height = test::kAviTestHeight) {
    const QImage frame = NumberedFrame(n, width, height);
    ASSERT_TRUE(devices.feed->push(frame));
    QImage grabbed;
    ASSERT_TRUE(test::waitUntil([&] {
      return form->GrabFrame(grabbed) && grabbed.size() == frame.size() &&
             test::FrameNumber(grabbed) == static_cast<int>(n);
    }));
  }
  // Shows frames first..last, one per frame-timer period (60 ms at 15 fps).
  void record(std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t n = first; n <= last; ++n) {
      show(n);
      clock.advance(60);
    }
  }
  const RunState& state() const { return form->runState(); }
  QString statusLength() const { return form->widgets().statusPanel1->text(); }
  QStringList filesInDir() const {
    return QDir(dir.path())
        .entryList({QStringLiteral("*.avi"), QStringLiteral("*.tmp")}, QDir::Files);
  }
  // The numbers of the frames a finished file holds, as GStreamer decodes them.
  std::vector<int> framesIn(const QString& path) const {
    std::vector<int> numbers;
    for (const test::DecodedFrame& frame : test::GstDecodeAll(path)) {
      numbers.push_back(frame.number);
    }
    return numbers;
  }
  static std::vector<int> range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
  }
};

TEST_F(VideoRecordingTest, MotionVideoWritesWhileThereIsMotionAndForTheDelayAfter) {
  form->btnVideoClick();
  ASSERT_TRUE(state().VideoArmed);
  EXPECT_TRUE(state().AviOpen);
  EXPECT_EQ(picture(form->widgets().btnVideo), QStringLiteral("video"));
  EXPECT_EQ(form->widgets().btnVideo->toolTip(), QStringLiteral("Disable motion video"));
  EXPECT_EQ(statusLength(), QStringLiteral("00:00:00  "));
  EXPECT_EQ(form->FramesTimer.intervalMs(), 60U);
  EXPECT_TRUE(QFile::exists(videoFile));

  // The arming countdown of VideoDelay milliseconds ends before the first
  // frame is due: nothing is written until motion.
  clock.advance(1000);
  EXPECT_EQ(state().FramesWritten, 1U);
  EXPECT_FALSE(form->FramesTimer.enabled());

  // Motion: a new picture on a motion tick starts the frames.
  show(9);
  clock.advance(250);
  ASSERT_TRUE(form->FramesTimer.enabled());
  EXPECT_EQ(form->VideoTimer.intervalMs(), 10'000U);
  const std::uint32_t before = state().FramesWritten;
  record(10, 27);
  EXPECT_GE(state().FramesWritten, before + 18);
  EXPECT_EQ(form->widgets().Panel7->text(), QString::number(state().FramesWritten));

  // Ten seconds after the last change the frames stop.
  clock.advance(10'500);
  EXPECT_FALSE(form->FramesTimer.enabled());
  const std::uint32_t written = state().FramesWritten;
  clock.advance(1000);
  EXPECT_EQ(state().FramesWritten, written);
  EXPECT_EQ(statusLength(),
            QStringLiteral("00:00:%1  ").arg(written / 15, 2, 10, QLatin1Char('0')));

  form->btnVideoClick();
  EXPECT_FALSE(state().VideoArmed);
  EXPECT_EQ(picture(form->widgets().btnVideo), QStringLiteral("videooff"));
  const test::FfprobeStream probe = test::Ffprobe(videoFile);
  EXPECT_EQ(probe.readFrames, static_cast<int>(written - 1));
  EXPECT_EQ(probe.codecName, QStringLiteral("rawvideo"));
  EXPECT_EQ(probe.frameRate, QStringLiteral("15/1"));
  ASSERT_FALSE(probe.packetPts.empty());
  EXPECT_EQ(probe.packetPts.front(), 1);
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(VideoRecordingTest, DisarmingBeforeAnyFrameDeletesTheNewFile) {
  form->btnVideoClick();
  ASSERT_TRUE(QFile::exists(videoFile));
  clock.advance(500);
  form->btnVideoClick();
  EXPECT_FALSE(QFile::exists(videoFile));
  EXPECT_TRUE(filesInDir().isEmpty());
}

TEST_F(VideoRecordingTest, ReplacingAnExistingFileAsksFirstAndKeepsItAsideUntilBuilt) {
  test::TempDir::writeBytes(videoFile, "old recording");
  ui.answers = {MessageAnswer::Yes};
  form->btnVideoClick();
  EXPECT_EQ(ui.beeps, 1);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_EQ(ui.messages[0].text,
            QLatin1Char('"') + videoFile +
                QStringLiteral("\" already exists. Do you want to replace it?"));
  EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(ui.messages[0].position, form->pos() + QPoint(100, 50));
  EXPECT_TRUE(state().VideoArmed);
  EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("untitled.avi")}) << "the backup is gone";
  EXPECT_NE(test::TempDir::readBytes(videoFile), QByteArray("old recording"));
}

TEST_F(VideoRecordingTest, AnsweringNoAndCancellingTheSaveDialogChangesNothing) {
  test::TempDir::writeBytes(videoFile, "old recording");
  ui.answers = {MessageAnswer::No};
  form->btnVideoClick();
  ASSERT_EQ(ui.fileDialogs.size(), 1);
  EXPECT_EQ(ui.fileDialogs[0].initialDir, dir.path());
  EXPECT_EQ(ui.fileDialogs[0].filter, QStringLiteral("AVI Files (*.avi)|*.avi"));
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, QStringLiteral(".avi"));
  EXPECT_FALSE(state().VideoArmed);
  EXPECT_FALSE(state().AviOpen);
  EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("untitled.avi")});
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));

  // No, then another name: the old file is left alone.
  ui.answers = {MessageAnswer::No};
  ui.fileDialogs.clear();
  const QString other = dir.path(QStringLiteral("garden.avi"));
  ui.fileAnswers = {other};
  form->btnVideoClick();
  EXPECT_TRUE(state().VideoArmed);
  EXPECT_EQ(form->settings().VideoFile, other);
  EXPECT_TRUE(QFile::exists(other));
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));
}

TEST_F(VideoRecordingTest, CancelledCompressionPutsTheOldFileBackWithoutAMessage) {
  form->settings().VideoCompression = true;
  test::TempDir::writeBytes(videoFile, "old recording");
  ui.answers = {MessageAnswer::Yes};
  ui.compressionAnswers = {std::nullopt};
  form->btnVideoClick();
  EXPECT_EQ(ui.compressionDialogs.size(), 1);
  EXPECT_EQ(ui.compressionDialogs[0], CompressionChoice{}) << "each file starts from full frames";
  EXPECT_EQ(ui.messages.size(), 1) << "only the replace question";
  EXPECT_FALSE(state().VideoArmed);
  EXPECT_FALSE(state().AviOpen);
  EXPECT_FALSE(form->FramesTimer.enabled());
  EXPECT_EQ(picture(form->widgets().btnVideo), QStringLiteral("videooff"));
  EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("untitled.avi")});
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));

  // The same for manual video.
  ui.answers = {MessageAnswer::Yes};
  ui.compressionAnswers = {std::nullopt};
  form->btnManualVideoClick();
  EXPECT_FALSE(state().ManualRecording);
  EXPECT_EQ(form->widgets().btnManualVideo->text(), QStringLiteral("Video"));
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));
  EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("untitled.avi")});
}

TEST_F(VideoRecordingTest, ATakenBackupNameCostsNoFile) {
  test::TempDir::writeBytes(videoFile, "old recording");
  const QString usersTmp = dir.path(QStringLiteral("untitled.tmp"));
  test::TempDir::writeBytes(usersTmp, "the user's own file");
  form->settings().VideoCompression = true;
  ui.answers = {MessageAnswer::Yes};
  ui.compressionAnswers = {std::nullopt};
  form->btnVideoClick();
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("old recording"));
  EXPECT_EQ(test::TempDir::readBytes(usersTmp), QByteArray("the user's own file"));
  EXPECT_EQ(filesInDir(),
            (QStringList{QStringLiteral("untitled.avi"), QStringLiteral("untitled.tmp")}));
}

TEST_F(VideoRecordingTest, MotionJpegChosenInTheDialogIsWhatTheFileHolds) {
  form->settings().VideoCompression = true;
  ui.compressionAnswers = {CompressionChoice{VideoCodec::kMotionJpeg, 80}};
  form->btnManualVideoClick();
  ASSERT_TRUE(state().ManualRecording);
  record(2, 8);
  form->btnManualVideoClick();
  EXPECT_EQ(test::Ffprobe(videoFile).codecName, QStringLiteral("mjpeg"));
  EXPECT_EQ(framesIn(videoFile), range(2, 8));
}

TEST_F(VideoRecordingTest, ManualVideoRecordsPausesAndStops) {
  const MainWindowUi& w = form->widgets();
  form->btnManualVideoClick();
  ASSERT_TRUE(state().ManualRecording);
  EXPECT_EQ(w.btnManualVideo->text(), QStringLiteral("Stop"));
  EXPECT_TRUE(w.Label2->isVisibleTo(form.get()));
  EXPECT_EQ(w.Label2->text(), QStringLiteral("RECORDING"));
  EXPECT_TRUE(form->FramesTimer.enabled());
  EXPECT_EQ(statusLength(), QStringLiteral("00:00:00  "));
  record(2, 20);
  EXPECT_EQ(state().FramesWritten, 20U);
  EXPECT_EQ(statusLength(), QStringLiteral("00:00:01  "));

  form->btnPauseClick();
  EXPECT_TRUE(state().RecordingPaused);
  EXPECT_FALSE(form->FramesTimer.enabled());
  EXPECT_EQ(w.Label2->text(), QStringLiteral("PAUSED"));
  EXPECT_EQ(picture(w.btnPause), QStringLiteral("play"));
  record(21, 25);
  EXPECT_EQ(state().FramesWritten, 20U) << "a pause writes nothing";

  form->btnPauseClick();
  EXPECT_EQ(w.Label2->text(), QStringLiteral("RECORDING"));
  EXPECT_EQ(picture(w.btnPause), QStringLiteral("pause"));
  record(26, 30);
  form->btnPauseClick();

  // Stopping while paused.
  form->btnManualVideoClick();
  EXPECT_FALSE(state().ManualRecording);
  EXPECT_FALSE(state().AviOpen);
  EXPECT_EQ(w.btnManualVideo->text(), QStringLiteral("Video"));
  EXPECT_FALSE(w.Label2->isVisibleTo(form.get()));
  EXPECT_EQ(picture(w.btnPause), QStringLiteral("pause"));
  std::vector<int> expected = range(2, 20);
  for (int n = 26; n <= 30; ++n) expected.push_back(n);
  EXPECT_EQ(framesIn(videoFile), expected);
  EXPECT_EQ(test::GstSeekAndShow(videoFile, 20 * 1'000'000'000LL / 15 + 1'000'000).number, 26)
      << "position 20 holds the first frame after the pause";
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(VideoRecordingTest, AManualFileIsKeptEvenWithoutFrames) {
  form->btnManualVideoClick();
  form->btnManualVideoClick();
  EXPECT_EQ(test::TopLevelChunks(videoFile), QStringList{QStringLiteral("RIFF AVI ")});
  const test::FfprobeStream probe = test::Ffprobe(videoFile);
  EXPECT_TRUE(probe.ok);
  EXPECT_EQ(probe.errors, QString());
  EXPECT_TRUE(probe.packetPts.empty());
}

TEST_F(VideoRecordingTest, RefusalsGiveTheirMessagesAndChangeNothing) {
  form->btnPauseClick();
  form->btnVideoClick();
  form->btnPauseClick();  // does nothing while motion video is armed
  EXPECT_FALSE(state().RecordingPaused);
  form->btnManualVideoClick();
  form->btnVideoClick();
  form->btnManualVideoClick();
  form->btnVideoClick();
  EXPECT_EQ(
      ui.texts(),
      (QStringList{QStringLiteral("Automatic capture needs to be stopped to enable manual capture"),
                   QStringLiteral("A Manual video capture is in progress!")}));
  ASSERT_TRUE(state().ManualRecording);
  form->btnManualVideoClick();

  ui.messages.clear();
  for (const QString& bad :
       {QStringLiteral("untitled.avi"), dir.path(QStringLiteral("gone/a.avi"))}) {
    form->settings().VideoFile = bad;
    form->btnVideoClick();
    form->btnManualVideoClick();
  }
  EXPECT_EQ(ui.texts(), QStringList(4, kNeedFolder));
  EXPECT_FALSE(state().VideoArmed);
  EXPECT_FALSE(state().ManualRecording);

  // Without a running source neither button starts or stops anything.
  form->settings().VideoFile = videoFile;
  ui.answers = {MessageAnswer::Yes};  // the manual recording's file is there
  form->btnVideoClick();
  ASSERT_TRUE(state().VideoArmed);
  video->close();
  ui.messages.clear();
  form->btnVideoClick();
  form->btnManualVideoClick();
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
    ui.answers = {MessageAnswer::Yes};
    form->btnManualVideoClick();
    record(2, 2);
    form->btnManualVideoClick();
    // The first frame's chunk follows the empty one at position 0.
    const QByteArray bytes = test::TempDir::readBytes(videoFile);
    const qsizetype first = bytes.indexOf("movi") + 4 + 8;
    ASSERT_EQ(bytes.mid(first, 4), QByteArray("00db"));
    const QImage plain = NumberedFrame(2);
    QByteArray dib;
    for (int y = plain.height() - 1; y >= 0; --y) {
      dib.append(reinterpret_cast<const char*>(plain.constScanLine(y)), plain.bytesPerLine());
    }
    EXPECT_EQ(bytes.mid(first + 8, dib.size()) != dib, c.stamped) << c.manualOverlay;
  }
}

TEST_F(VideoRecordingTest, ClosingTheProgramMidRecordingLeavesACompleteFile) {
  form->btnManualVideoClick();
  record(2, 12);
  form->close();
  EXPECT_FALSE(state().AviOpen);
  form.reset();
  EXPECT_EQ(test::Ffprobe(videoFile).readFrames, 11);
  EXPECT_EQ(framesIn(videoFile), range(2, 12));
}

TEST_F(VideoRecordingTest, AnotherFrameSizeEndsTheRecordingWithTheFileIntact) {
  form->btnManualVideoClick();
  record(2, 6);
  show(7, 80, 60);
  clock.advance(60);
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("There is an error with the file format.")});
  EXPECT_FALSE(state().ManualRecording);
  EXPECT_FALSE(state().AviOpen);
  EXPECT_EQ(form->widgets().btnManualVideo->text(), QStringLiteral("Video"));
  EXPECT_EQ(framesIn(videoFile), range(2, 6));
}

// A full disk, made by the file size limit: every tick says so, the frames
// are not counted, watching goes on, and once there is room again the
// recording continues in a file that plays.
TEST_F(VideoRecordingTest, AFullDiskIsReportedAndTheRecordingGoesOnAfterwards) {
  form->btnManualVideoClick();
  record(2, 6);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = before;
  full.rlim_cur = static_cast<rlim_t>(QFileInfo(videoFile).size());
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  record(7, 9);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ui.texts(), QStringList(3, QStringLiteral("Error during Write to AVI File.")));
  EXPECT_EQ(state().FramesWritten, 6U);
  EXPECT_TRUE(state().ManualRecording);
  EXPECT_TRUE(form->MotionTimer.enabled());
  record(10, 12);
  form->btnManualVideoClick();
  std::vector<int> expected = range(2, 6);
  for (int n = 10; n <= 12; ++n) expected.push_back(n);
  EXPECT_EQ(framesIn(videoFile), expected);
}

TEST_F(VideoRecordingTest, AutoVideoArmsAtStartAndTheFileNameCanBeChosen) {
  // A camera that makes its own pictures: arming at start-up waits for its
  // first one.
  form->settings().AutoVideo = true;
  form->setSourceAuto(true);
  form->setSourceItem(deviceIndex(TestVideoDevices::stillName()));
  form->close();
  form.reset();
  createAndShow();
  EXPECT_TRUE(state().VideoArmed) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(state().AviOpen);

  const QString chosen = dir.path(QStringLiteral("porch.avi"));
  ui.fileAnswers = {chosen};
  form->Videofilename1Click();
  ASSERT_EQ(ui.fileDialogs.size(), 1);
  EXPECT_EQ(ui.fileDialogs[0].fileName, videoFile);
  EXPECT_EQ(form->settings().VideoFile, chosen);
}

}  // namespace
}  // namespace vigilor
