// Motion video with frames from before the motion, and one file per motion
// event, on the fed test camera and the manual clock.

#include "AviFrames.h"
#include "AviReaders.h"
#include "MainWindowFixture.h"
#include "Overlay.h"
#include "QStringPrinter.h"
#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <functional>

namespace vigilor {
namespace {

using test::NumberedFrame;
using test::TestVideoDevices;

// Numbered frames whose red part is the same look still to the motion
// comparison; still ones have a number divisible by 16, moving ones 8 more.
bool IsStill(int n) { return n % 16 == 0; }
bool IsMoving(int n) { return n % 16 == 8; }

struct MotionClipTest : test::MainWindowFixture {
  QString videoFile;
  int stillCount = 0;
  int movingCount = 0;
  // Real time each frame period takes. The MP4 encoder works in the
  // background and drops frames it has no room for, as it should when a
  // camera outruns it; a flood of ticks from the manual clock would.
  unsigned long paceMs = 0;

  void SetUp() override {
    createAndShow();
    openDevice(TestVideoDevices::fedName());
    ASSERT_TRUE(video().isActive());
    videoFile = dir.path(QStringLiteral("door.avi"));
    Settings& settings = form->settings();
    settings.VideoFile = videoFile;
    settings.Fps = 5;  // a frame every 180 ms
    settings.VideoTailSeconds = 2;
    settings.PreSeconds = 2;
    show(16);
  }

  void show(int n, int width = test::kAviTestWidth, int height = test::kAviTestHeight) {
    const QImage frame = NumberedFrame(static_cast<std::uint32_t>(n), width, height);
    ASSERT_TRUE(devices.feed->push(frame));
    QImage grabbed;
    ASSERT_TRUE(test::waitUntil([&] {
      return form->grabFrame(grabbed) && grabbed.size() == frame.size() &&
             test::FrameNumber(grabbed) == n;
    }));
  }
  // One frame period each.
  void still(int periods) {
    for (int i = 0; i < periods; ++i) {
      show(16 * (1 + stillCount++ % 15));
      clock.advance(180);
      QThread::msleep(paceMs);
    }
  }
  void moving(int periods) {
    for (int i = 0; i < periods; ++i) {
      show(8 + 16 * (movingCount++ % 16));
      clock.advance(180);
      QThread::msleep(paceMs);
    }
  }
  QString extension() const { return QFileInfo(videoFile).suffix(); }
  QStringList clips() const {
    return QDir(dir.path())
        .entryList({QStringLiteral("door *.") + extension()}, QDir::Files, QDir::Name);
  }
  static std::vector<test::DecodedFrame> decoded(const QString& path) {
    QString error;
    std::vector<test::DecodedFrame> frames = test::GstDecodeAll(path, &error);
    EXPECT_EQ(error, QString()) << qPrintable(path);
    const test::FfprobeStream probe = test::Ffprobe(path);
    EXPECT_TRUE(probe.ok) << qPrintable(probe.errors);
    EXPECT_EQ(probe.readFrames, static_cast<int>(frames.size())) << qPrintable(path);
    return frames;
  }
  // How many frames at the start are still ones, checking they follow each
  // other as they were shown.
  static int leadingStill(const std::vector<test::DecodedFrame>& frames) {
    int count = 0;
    for (const test::DecodedFrame& frame : frames) {
      if (!IsStill(frame.number)) break;
      if (count > 0) {
        const int previous = frames[static_cast<std::size_t>(count - 1)].number;
        EXPECT_EQ(frame.number, previous == 240 ? 16 : previous + 16) << "out of order";
      }
      ++count;
    }
    return count;
  }
};

TEST_F(MotionClipTest, TheRecordingBeginsWithTheSecondsBeforeTheMotionInOrder) {
  form->toggleMotionVideo();
  ASSERT_TRUE(form->runState().VideoArmed);
  still(14);
  // The frames go in when the comparison sees the motion, before the frame
  // timer's first tick: two seconds of them at 5 fps.
  for (int i = 0; i < 3 && !form->frameTimer.enabled(); ++i) moving(1);
  ASSERT_TRUE(form->frameTimer.enabled());
  EXPECT_EQ(form->runState().NextFramePosition - 1, 2U * 5);
  moving(4);
  still(20);
  form->toggleMotionVideo();

  // The comparison runs every 250 ms, so the one or two moving frames before
  // it are among the kept ones.
  const std::vector<test::DecodedFrame> frames = decoded(videoFile);
  const int before = leadingStill(frames);
  EXPECT_GE(before, 2 * 5 - 2);
  EXPECT_LE(before, 2 * 5 - 1);
  ASSERT_GT(frames.size(), static_cast<std::size_t>(before));
  EXPECT_EQ(frames[static_cast<std::size_t>(before) - 1].number, 16 * 14)
      << "the last still frame before the motion";
  EXPECT_TRUE(IsMoving(frames[static_cast<std::size_t>(before)].number));
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(MotionClipTest, FramesFromBeforeTheMotionShowTheTimeTheyWereTaken) {
  Settings& settings = form->settings();
  settings.UseVideoOverlay = true;
  settings.VideoOverlayFormat = QStringLiteral("ss");
  settings.OverlayY = 14;  // between the rows that carry the frame number
  const QDateTime armed = clock.localNow();
  form->toggleMotionVideo();
  still(14);
  const QDateTime motion = clock.localNow();
  moving(3);
  form->toggleMotionVideo();

  // Which second of the run the overlay of a frame shows, drawn as the
  // recorder draws it.
  const auto band = [](const QImage& picture) { return picture.copy(0, 14, 24, 8); };
  const auto shownSecond = [&](const test::DecodedFrame& frame) -> qint64 {
    for (QDateTime t = armed.addSecs(-1); t <= clock.localNow(); t = t.addSecs(1)) {
      QImage stamped = NumberedFrame(static_cast<std::uint32_t>(frame.number));
      StampOverlay(stamped, settings.VideoOverlayFormat, settings, t);
      if (band(stamped) == band(frame.picture)) return t.toSecsSinceEpoch();
    }
    return -1;
  };
  const std::vector<test::DecodedFrame> frames = decoded(videoFile);
  const int before = leadingStill(frames);
  ASSERT_GE(before, 8);
  std::vector<qint64> times;
  for (int i = 0; i < before; ++i) {
    times.push_back(shownSecond(frames[static_cast<std::size_t>(i)]));
    ASSERT_NE(times.back(), -1) << "frame " << i << " shows no second of the run";
  }
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  EXPECT_LT(times.front(), times.back()) << "two seconds of frames show more than one time";
  EXPECT_LE(times.back(), motion.toSecsSinceEpoch());
}

// AVI, and H.264 in MP4.
struct MotionClipFormatTest : MotionClipTest, testing::WithParamInterface<const char*> {};

TEST_P(MotionClipFormatTest, EachMotionEventIsAFileOfItsOwnNamedByItsStart) {
  videoFile = dir.path(QStringLiteral("door.") + QLatin1String(GetParam()));
  test::TempDir::writeBytes(videoFile, "older recording");
  Settings& settings = form->settings();
  settings.VideoFile = videoFile;
  paceMs = 10;
  settings.ClipPerEvent = true;
  settings.PreSeconds = 1;
  form->toggleMotionVideo();
  ASSERT_TRUE(form->runState().VideoArmed);
  EXPECT_TRUE(ui.messages.isEmpty()) << "no question about replacing a file";
  EXPECT_TRUE(clips().isEmpty());

  std::vector<std::pair<QDateTime, QDateTime>> starts;  // around each first motion
  for (int event = 0; event < 2; ++event) {
    still(8);
    const QDateTime from = clock.localNow();
    moving(2);
    starts.emplace_back(from, clock.localNow());
    ASSERT_EQ(clips().size(), event + 1);
    EXPECT_EQ(form->widgets().statusPath->text(), dir.path(clips().back()))
        << "the status bar names the clip being written";
    moving(3);
    still(16);  // the tail of two seconds ends the clip
    EXPECT_FALSE(form->runState().RecordingFileOpen);
    EXPECT_EQ(form->settings().LastVideo, dir.path(clips().back()));
  }
  form->toggleMotionVideo();
  EXPECT_EQ(test::TempDir::readBytes(videoFile), QByteArray("older recording"));

  const QStringList names = clips();
  ASSERT_EQ(names.size(), 2);
  const QRegularExpression dated(
      QStringLiteral("^door (\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d)\\.%1$").arg(extension()));
  for (int i = 0; i < 2; ++i) {
    const QRegularExpressionMatch match = dated.match(names[i]);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(names[i]);
    const QDateTime start =
        QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    EXPECT_GE(start, starts[static_cast<std::size_t>(i)].first.addSecs(-1)) << qPrintable(names[i]);
    EXPECT_LE(start, starts[static_cast<std::size_t>(i)].second) << qPrintable(names[i]);

    const std::vector<test::DecodedFrame> frames = decoded(dir.path(names[i]));
    EXPECT_EQ(test::Ffprobe(dir.path(names[i])).codecName, extension() == QStringLiteral("mp4")
                                                               ? QStringLiteral("h264")
                                                               : QStringLiteral("rawvideo"));
    const int before = leadingStill(frames);
    EXPECT_GE(before, 3) << qPrintable(names[i]);
    EXPECT_LE(before, 5) << qPrintable(names[i]);
    int moves = 0;
    while (before + moves < static_cast<int>(frames.size()) &&
           IsMoving(frames[static_cast<std::size_t>(before + moves)].number)) {
      ++moves;
    }
    EXPECT_GE(moves, 4) << qPrintable(names[i]);
    const int after = static_cast<int>(frames.size()) - before - moves;
    // Two seconds after the last motion (the return to the still picture).
    EXPECT_GE(after, 2 * 5 - 1) << qPrintable(names[i]);
    EXPECT_LE(after, 2 * 5 + 3) << qPrintable(names[i]);
  }
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothFormats, MotionClipFormatTest, testing::Values("avi", "mp4"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

// The first luminance quantiser of the first JPEG picture in a file: 6 at
// libjpeg's quality 80, 8 at its 75.
int FirstQuantiser(const QString& path) {
  const QByteArray bytes = test::TempDir::readBytes(path);
  const qsizetype picture = bytes.indexOf("\xFF\xD8\xFF");
  const qsizetype table = picture < 0 ? -1 : bytes.indexOf("\xFF\xDB", picture);
  return table < 0 || table + 5 >= bytes.size() ? -1 : static_cast<std::uint8_t>(bytes[table + 5]);
}

// A watcher started at login with motion video armed and compression on,
// told to use its choice without asking: the first event's clip is written
// in the remembered codec and quality with no dialog. A remembered codec the
// file or the camera cannot take is recorded as the dialog would open on
// it. A file from before the box asks, as it always did.
TEST_F(MotionClipTest, ArmedAtStartTheRememberedCompressionIsTakenWithoutADialog) {
  const struct {
    const char* file;
    const char* codec;
    const char* ask;  // the [Recording] line, none in an older file
    int dialogs;
    const char* recorded;  // as ffprobe names it
  } cases[] = {
      {"door.avi", "\"DIB \"", "AskCodec=0", 0, "rawvideo"},
      {"door.avi", "MJPG", "AskCodec=0", 0, "mjpeg"},
      {"door.mp4", "H264", "AskCodec=0", 0, "h264"},
      // Not a network camera: the camera's own stream cannot be had.
      {"door.mp4", "COPY", "AskCodec=0", 0, "h264"},
      {"door.avi", "H264", "AskCodec=0", 0, "rawvideo"},  // AVI takes no H.264
      {"door.avi", "MJPG", "AskCodec=1", 1, "mjpeg"},
      {"door.avi", "MJPG", "", 1, "mjpeg"},
  };
  paceMs = 10;
  for (const auto& c : cases) {
    const std::string row = std::string(c.file) + " " + c.codec + " " + c.ask;
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("door*")})) {
      QFile::remove(dir.path(name));
    }
    form->close();
    form.reset();
    platform.reset();
    ui.compressionDialogs.clear();
    ui.messages.clear();
    videoFile = dir.path(QLatin1String(c.file));
    writeIni(QStringLiteral("[Source]\nAuto=1\nItem=%1\n[Auto]\nVideo=1\n"
                            "[Video]\nVidFile=%2\nComp=1\nDelay=2\nFps=5\n"
                            "[Recording]\nClipPerEvent=1\nCodec=%3\nQuality=80\n%4\n")
                 .arg(deviceIndex(TestVideoDevices::fedName()))
                 .arg(videoFile, QLatin1String(c.codec), QLatin1String(c.ask))
                 .toUtf8());
    createAndShow();
    ASSERT_TRUE(form->runState().VideoArmed) << row;
    EXPECT_EQ(ui.compressionDialogs.size(), c.dialogs) << row;

    still(4);
    moving(4);
    still(16);  // the tail of two seconds ends the clip
    ASSERT_EQ(clips().size(), 1) << row;
    const QString clip = dir.path(clips().front());
    const std::vector<test::DecodedFrame> frames = decoded(clip);
    EXPECT_GE(frames.size(), 4U) << row;
    EXPECT_EQ(test::Ffprobe(clip).codecName, QLatin1String(c.recorded)) << row;
    if (QLatin1String(c.recorded) == QLatin1String("mjpeg")) {
      EXPECT_EQ(FirstQuantiser(clip), 6) << row << ": the remembered quality 80";
    }
    EXPECT_EQ(form->settings().VideoCodecChoice,
              QString::fromLatin1(c.codec).remove(QLatin1Char('"')))
        << row << ": kept for a camera that can take it";
    EXPECT_TRUE(ui.messages.isEmpty()) << row << ui.texts().join(QLatin1Char('|')).toStdString();
  }
}

TEST_F(MotionClipTest, DisarmingDuringAnEventFinishesItsClip) {
  form->settings().ClipPerEvent = true;
  form->toggleMotionVideo();
  still(12);
  moving(4);
  form->toggleMotionVideo();
  ASSERT_EQ(clips().size(), 1);
  EXPECT_EQ(form->settings().LastVideo, dir.path(clips().front()));
  EXPECT_GE(decoded(dir.path(clips().front())).size(), 12U);

  // Arming and disarming without motion leaves no file.
  still(3);
  form->toggleMotionVideo();
  still(3);
  form->toggleMotionVideo();
  EXPECT_EQ(clips().size(), 1);
}

// A camera that comes back with another picture size mid-event: the file
// so far is finished whole and the recording goes on in a new one, with no
// message, for clips and for one file alike.
TEST_F(MotionClipTest, AnotherFrameSizeGoesOnInANewFile) {
  for (const bool clipPerEvent : {true, false}) {
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("door*")})) {
      QFile::remove(dir.path(name));
    }
    form->settings().ClipPerEvent = clipPerEvent;
    show(16);
    form->toggleMotionVideo();
    still(12);
    moving(4);
    for (int n = 8; n < 8 + 16 * 6; n += 16) {
      show(n, 80, 60);
      clock.advance(180);
    }
    ASSERT_TRUE(form->runState().VideoArmed) << "still armed, clip per event " << clipPerEvent;
    form->toggleMotionVideo();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();

    QStringList files = clips();
    if (!clipPerEvent) {
      ASSERT_TRUE(QFileInfo::exists(videoFile)) << "the first file keeps its name";
      files.prepend(QFileInfo(videoFile).fileName());
    }
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    QList<QSize> sizes;
    for (const QString& file : files) {
      const std::vector<test::DecodedFrame> frames = decoded(dir.path(file));
      ASSERT_FALSE(frames.empty()) << file.toStdString();
      EXPECT_EQ(test::Ffprobe(dir.path(file)).readFrames, static_cast<int>(frames.size()))
          << file.toStdString();
      sizes.append(frames.front().picture.size());
    }
    EXPECT_TRUE(sizes.contains(QSize(test::kAviTestWidth, test::kAviTestHeight)) &&
                sizes.contains(QSize(80, 60)))
        << "clip per event " << clipPerEvent;
    show(16);
  }
}

// Run by the next test in a process of its own, which it kills: one finished
// clip, then a second that goes on until the end.
TEST_F(MotionClipTest, DISABLED_RecordsClipsUntilKilled) {
  Settings& settings = form->settings();
  settings.ClipPerEvent = true;
  settings.PreSeconds = 1;
  form->toggleMotionVideo();
  still(8);
  moving(5);
  still(16);
  ASSERT_EQ(clips().size(), 1);
  std::printf("folder %s\nfirst %u\n", qPrintable(dir.path()),
              form->runState().NextFramePosition - 1);
  std::fflush(stdout);
  still(6);
  for (int n = 0;; ++n) {
    // Two reds in turn: motion on every comparison, so the clip never ends.
    show(n % 2 == 0 ? 8 : 32);
    clock.advance(180);
    if (clips().size() == 2) {
      std::printf("frames %u\n", form->runState().NextFramePosition - 1);
      std::fflush(stdout);
    }
  }
}

TEST(MotionClipKillTest, AKilledProgramLeavesTheFirstClipWholeAndTheSecondReadable) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=MotionClipTest.DISABLED_RecordsClipsUntilKilled"),
               QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(child.waitForStarted());
  QString folder;
  int first = -1;
  int frames = 0;
  const auto readUntil = [&](const std::function<bool()>& done) {
    while (!done() && child.waitForReadyRead(30'000)) {
      while (child.canReadLine()) {
        const QString line = QString::fromUtf8(child.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("folder "))) folder = line.mid(7);
        if (line.startsWith(QStringLiteral("first "))) first = line.mid(6).toInt();
        if (line.startsWith(QStringLiteral("frames "))) frames = line.mid(7).toInt();
      }
    }
    return done();
  };
  ASSERT_TRUE(readUntil([&] { return frames >= 20; }));
  const int safe = frames;
  // A second and a half more, for the promised second to pass.
  ASSERT_TRUE(readUntil([&] { return frames >= safe + 8; }));
  child.kill();  // SIGKILL: nothing is finished
  child.waitForFinished();

  ASSERT_FALSE(folder.isEmpty());
  const QStringList names =
      QDir(folder).entryList({QStringLiteral("door *.avi")}, QDir::Files, QDir::Name);
  ASSERT_EQ(names.size(), 2) << qPrintable(names.join(QLatin1Char('|')));
  const test::FfprobeStream whole = test::Ffprobe(folder + QLatin1Char('/') + names[0]);
  EXPECT_TRUE(whole.ok) << qPrintable(whole.errors);
  EXPECT_EQ(whole.readFrames, first);

  const QString cut = folder + QLatin1Char('/') + names[1];
  const test::FfprobeStream probe = test::Ffprobe(cut);
  EXPECT_TRUE(probe.ok) << qPrintable(probe.errors);
  EXPECT_GE(probe.readFrames, safe);
  QString error;
  EXPECT_GE(test::GstDecodeAll(cut, &error).size(), static_cast<std::size_t>(safe));
  EXPECT_EQ(error, QString());
  QDir(folder).removeRecursively();
}

TEST_F(MotionClipTest, FullHdFramesStayWithinTheMemoryCapAndTheStatusBarSaysSo) {
  Settings& settings = form->settings();
  settings.Fps = 15;
  settings.PreSeconds = 10;  // 150 frames of 6 MiB would be 900 MiB
  const auto tick = [&](int n) {
    show(n, 1920, 1080);
    clock.advance(60);
  };
  tick(16);
  const long before = test::residentKiB();
  form->toggleMotionVideo();
  for (int i = 0; i < 30; ++i) tick(16 * (1 + i % 15));
  const QString notice = form->widgets().statusPath->text();
  EXPECT_TRUE(notice.contains(QStringLiteral("64 MiB"))) << qPrintable(notice);
  form->widgets().statusPath->clear();
  for (int i = 0; i < 10; ++i) tick(16 * (1 + i % 15));
  EXPECT_EQ(form->widgets().statusPath->text(), QString()) << "said once";
  const long grown = test::residentKiB() - before;
#ifndef VIGILOR_TEST_SANITIZED  // the sanitizers hold freed memory back
  EXPECT_LT(grown, (64 + 24) * 1024) << "KiB";
#else
  static_cast<void>(grown);
#endif
  form->toggleMotionVideo();
}

}  // namespace
}  // namespace vigilor
