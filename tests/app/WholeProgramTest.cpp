// The whole program watching a moving test camera on the real clock, every
// reaction armed against local servers, with bad inputs along the way. A
// short run by default; VIGILOR_SOAK_SECONDS asks for a long one, and
// VIGILOR_CYCLE_SECONDS sets how often the bad inputs come round (memory
// growth per cycle shows sooner with short cycles).

#include "EventWait.h"
#include "FakeUi.h"
#include "MainWindow.h"
#include "MallocArenas.h"
#include "MemorySecretStore.h"
#include "PlatformServices.h"
#include "RecordingShell.h"
#include "ResidentMemory.h"
#include "SoundCapture.h"
#include "TempDir.h"
#include "TestServers.h"
#include "TestVideoDevices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace vigilor {
namespace {

using test::TempDir;
using test::TestVideoDevices;

const QString kUser = QStringLiteral("camera");
const QString kPassword = QStringLiteral("secret");

int envSeconds(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok && value > 0 ? value : fallback;
}

// The sound card: every sound goes to one of a few WAVE files in turn, so a
// long run keeps a bounded number of files and names.
class SoundRing {
 public:
  explicit SoundRing(QString dir) : dir_(std::move(dir)) { QDir().mkpath(dir_); }
  std::function<QString()> output() {
    return [this] {
      const QString file = QStringLiteral("%1/heard-%2.wav").arg(dir_).arg(started_++ % 8);
      return QStringLiteral(
                 "identity ! audiomixer ! "
                 "capsfilter caps=\"audio/x-raw,format=S16LE,rate=8000,channels=1\" ! "
                 "audioconvert ! wavenc ! filesink sync=true location=\"%1\"")
          .arg(file);
    };
  }
  long started() const { return started_; }
  // Whether some sound of the ring reached its file.
  bool anyHeard() const {
    for (const QString& name : QDir(dir_).entryList({QStringLiteral("*.wav")}, QDir::Files)) {
      if (!test::SoundCapture::samples(dir_ + QLatin1Char('/') + name).isEmpty()) return true;
    }
    return false;
  }

 private:
  QString dir_;
  long started_ = 0;
};

// A small file system for the recordings, so that the disk can fill up.
// Needs root; otherwise the part that uses it is skipped.
class SmallDisk {
 public:
  explicit SmallDisk(QString dir) : dir_(std::move(dir)) {
    QDir().mkpath(dir_);
    if (geteuid() != 0) return;
    mounted_ =
        QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=512k"), QStringLiteral("tmpfs"), dir_}) == 0;
  }
  ~SmallDisk() {
    if (mounted_) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), dir_});
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  QString dir() const { return dir_; }
  // Takes all the room that is left.
  void fill() const {
    QFile file(filler());
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(512 * 1024, 'x'));
  }
  // What the user does about it: makes room.
  void makeRoom() const { QFile::remove(filler()); }
  void clear() const {
    for (const QString& name : QDir(dir_).entryList(QDir::Files))
      QFile::remove(dir_ + QLatin1Char('/') + name);
  }

 private:
  QString filler() const { return dir_ + QStringLiteral("/filler"); }

  QString dir_;
  bool mounted_ = false;
};

// What happens to the program in one stretch of a cycle.
enum class Phase { kNormal, kSmtpRefuses, kFtpUnwritable, kCameraStops, kDiskFull };

const char* phaseName(Phase phase) {
  switch (phase) {
    case Phase::kNormal:
      return "normal";
    case Phase::kSmtpRefuses:
      return "SMTP server refuses";
    case Phase::kFtpUnwritable:
      return "FTP folder unwritable";
    case Phase::kCameraStops:
      return "camera stops";
    case Phase::kDiskFull:
      return "recording disk full";
  }
  return "";
}

// The phase at a point of a cycle, as a fraction of it.
Phase phaseAt(double position) {
  if (position < 0.15) return Phase::kNormal;
  if (position < 0.28) return Phase::kSmtpRefuses;
  if (position < 0.38) return Phase::kNormal;
  if (position < 0.50) return Phase::kFtpUnwritable;
  if (position < 0.58) return Phase::kNormal;
  if (position < 0.66) return Phase::kCameraStops;
  if (position < 0.74) return Phase::kNormal;
  if (position < 0.86) return Phase::kDiskFull;
  return Phase::kNormal;
}

struct Counts {
  long snapshots = 0;
  long frames = 0;
  long mails = 0;
  long uploads = 0;
  long alarms = 0;
  long launches = 0;
};

struct WholeProgramTest : testing::Test {
  // As the program's entry does, before any of its threads start.
  static void SetUpTestSuite() { shareOneMallocArena(); }

  TempDir dir;
  test::FakeUi ui;
  test::MemorySecretStore secrets;
  test::RecordingShell shell;
  SoundRing sound{dir.path(QStringLiteral("heard"))};
  TestVideoDevices devices;
  std::unique_ptr<PlatformServices> platform;
  std::unique_ptr<MainWindow> form;

  TempDir ftpRoot;
  TempDir mailStores;
  std::unique_ptr<test::FtpServer> ftpServer;
  std::unique_ptr<test::SmtpServer> smtp;
  int smtpServersStarted = 0;
  long retiredMails = 0;  // received by servers that were stopped

  QString snapDir() const { return dir.path(QStringLiteral("snaps")); }
  QString videoDir() const { return dir.path(QStringLiteral("video")); }
  QString uploadDir() const { return ftpRoot.path(QStringLiteral("pub")); }

  void startSmtp() {
    const QString store = mailStores.path(QString::number(++smtpServersStarted));
    QDir().mkpath(store);
    smtp = std::make_unique<test::SmtpServer>(store, kUser, kPassword);
    form->settings().EmailServer = smtp->address();
  }
  void stopSmtp() {
    retiredMails += smtp->messageCount();
    smtp.reset();
  }

  void openCamera(const QString& name) {
    form->setSourceItem(static_cast<int>(platform->video().deviceNames().indexOf(name)));
    form->openSelectedSource();
  }

  // Motion video into `folder`: a new file, Motion-JPEG as chosen in the
  // compression dialog.
  long framesOfClosedFiles = 0;
  int videoFiles = 0;
  void armVideo(const QString& folder) {
    form->settings().VideoFile = QStringLiteral("%1/motion-%2.avi").arg(folder).arg(++videoFiles);
    ui.compressionAnswers.push_back(CompressionChoice{VideoCodec::kMotionJpeg, 60});
    form->toggleMotionVideo();
  }
  void disarmVideo() {
    if (!form->runState().VideoArmed) return;
    framesOfClosedFiles += form->runState().NextFramePosition;
    form->toggleMotionVideo();
  }

  Counts counts() const {
    Counts c;
    c.snapshots = QDir(snapDir()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
    c.frames = framesOfClosedFiles +
               (form->runState().VideoArmed ? form->runState().NextFramePosition : 0);
    c.mails = retiredMails + (smtp ? smtp->messageCount() : 0);
    // While the folder is unwritable its files wait beside it.
    for (const QString& folder : {uploadDir(), ftpRoot.path(QStringLiteral("pub-away"))}) {
      c.uploads += QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
    }
    c.alarms = sound.started();
    c.launches = shell.started.size();
    return c;
  }
  static void print(const char* what, double seconds, long rss, const Counts& c) {
    std::printf(
        "[whole program] %s t=%.0fs rss=%ld KiB snapshots=%ld frames=%ld mails=%ld "
        "uploads=%ld alarms=%ld launches=%ld\n",
        what, seconds, rss, c.snapshots, c.frames, c.mails, c.uploads, c.alarms, c.launches);
    std::fflush(stdout);
  }

  void TearDown() override {
    if (form) {
      form->close();
      form.reset();
    }
  }
};

TEST_F(WholeProgramTest, WatchesWithEveryReactionThroughBadInputs) {
#ifdef VIGILOR_TEST_SANITIZED
  // The sanitizers slow everything and hold freed memory back: a short run
  // that looks for their reports, memory only printed.
  const bool soak = false;
  const bool checkMemory = false;
#else
  const bool soak = qEnvironmentVariableIsSet("VIGILOR_SOAK_SECONDS");
  const bool checkMemory = true;
#endif
  const int cycleSeconds = envSeconds("VIGILOR_CYCLE_SECONDS", soak ? 300 : 75);
  const int runSeconds = soak ? envSeconds("VIGILOR_SOAK_SECONDS", 3600) : 2 * cycleSeconds;
  const int cycles = std::max(2, runSeconds / cycleSeconds);
  const int progressSeconds = soak ? cycleSeconds : 30;

  QDir().mkpath(snapDir());
  QDir().mkpath(videoDir());
  ASSERT_TRUE(QDir().mkpath(uploadDir()));
  SmallDisk smallDisk(dir.path(QStringLiteral("small-disk")));
  if (!smallDisk.mounted()) {
    std::printf(
        "[whole program] the full recording disk is skipped: mounting a small "
        "tmpfs needs root\n");
  }
  const QString launched = dir.path(QStringLiteral("on-motion.sh"));
  TempDir::writeBytes(launched, "#!/bin/sh\n");
  QFile::setPermissions(launched, QFile::permissions(launched) | QFile::ExeOwner);

  // The real platform and clock, with the scripted Ui, the keyring and
  // desktop fakes, the captured sound and the test cameras.
  platform = std::make_unique<PlatformServices>(
      PlatformChoices{&ui, nullptr, &secrets, &shell, devices.devices(), sound.output(), {}});
  form = std::make_unique<MainWindow>(
      platform->mainWindowServices(dir.path(QStringLiteral("vigilor"))));
  form->show();
  test::runEventsFor(50);
  ftpServer = std::make_unique<test::FtpServer>(ftpRoot.path(), kUser, kPassword);
  startSmtp();

  Settings& s = form->settings();
  s.SnapFile = snapDir() + QStringLiteral("/door.jpg");
  s.DateTimeSnap = true;
  s.SnapshotHoldSeconds = 5;
  form->setTimerInterval(ConfigTimer::kAfterSnapDelay, 5'000);
  s.EmailTo = QStringLiteral("watch@example.com");
  s.EmailFrom = QStringLiteral("camera@example.com");
  s.EmailLogin = true;
  s.EmailUser = kUser;
  s.EmailPassword = kPassword;
  s.EmailAttach = true;
  s.EmailFirstOnly = false;
  s.EmailWait = true;
  s.EmailLimitDaily = false;
  // A mail at most every 15 s instead of every few minutes, so that pacing
  // shows within a short run.
  form->setTimerInterval(ConfigTimer::kEmailWait, 15'000);
  s.FtpEnabled = true;
  s.FtpServer = ftpServer->address();
  s.FtpUser = kUser;
  s.FtpPassword = kPassword;
  s.FtpDirectory = QStringLiteral("/pub/");
  s.FtpEvery = true;
  s.FtpInhibitSeconds = 5;
  form->setTimerInterval(ConfigTimer::kFtp, 5'000);
  s.UseSiren = true;
  s.LaunchProgramEnabled = true;
  s.LaunchProgramFile = launched;
  s.VideoCompression = true;

  openCamera(TestVideoDevices::movingName());
  ASSERT_TRUE(platform->video().isActive());
  form->toggleMotionSnapshots();
  form->toggleMotionEmail();
  form->toggleMotionAlarm();
  armVideo(videoDir());
  const RunState& state = form->runState();
  ASSERT_TRUE(state.SnapshotArmed && state.EmailArmed && state.AlarmArmed && state.VideoArmed)
      << ui.texts().join(QLatin1Char('|')).toStdString();

  // A message box stays open, its nested event loop running the timers, until
  // the user comes back: when the trouble that caused it is over.
  int phaseSerial = 0;
  QMap<QString, int> shown;
  QStringList order;
  ui.whileMessageShown = [&](const QString& text) {
    ++shown[text];
    order << text;
    if (ui.messages.last().buttons != MessageButtons::kOk) return;
    const int openedIn = phaseSerial;
    test::waitUntil([&] { return phaseSerial != openedIn; }, 60'000);
  };

  QElapsedTimer elapsed;
  elapsed.start();
  Phase phase = Phase::kNormal;  // as applied
  Phase scheduled = Phase::kNormal;
  int cycle = 0;
  long rssAfterFirstCycle = -1;
  Counts atCycleStart;
  std::vector<Counts> perCycle;
  int nextProgress = progressSeconds;
  const long rssAtStart = test::residentKiB();
  print("start", 0, rssAtStart, counts());

  // The trouble ends while its box is still open, as when the user fixes it
  // before pressing OK; otherwise the next try would open the box again.
  auto repair = [&](Phase leaving) {
    switch (leaving) {
      case Phase::kSmtpRefuses:
        startSmtp();
        break;
      case Phase::kFtpUnwritable:
        QFile::remove(uploadDir());
        QDir(ftpRoot.path()).rename(QStringLiteral("pub-away"), QStringLiteral("pub"));
        break;
      case Phase::kDiskFull:
        smallDisk.makeRoom();  // the recording goes on there for a moment
        break;
      default:
        break;
    }
  };
  // What the user does at the window once the boxes are closed.
  auto enter = [&](Phase next) {
    switch (phase) {
      case Phase::kCameraStops:
        openCamera(TestVideoDevices::movingName());
        break;
      case Phase::kDiskFull:
        disarmVideo();
        smallDisk.clear();
        armVideo(videoDir());
        break;
      default:
        break;
    }
    phase = next;
    switch (phase) {
      case Phase::kSmtpRefuses:
        stopSmtp();  // connections to its port are refused
        break;
      case Phase::kFtpUnwritable:
        // A file where the folder was: even root cannot store into it.
        QDir(ftpRoot.path()).rename(QStringLiteral("pub"), QStringLiteral("pub-away"));
        TempDir::writeBytes(uploadDir(), "not a folder");
        break;
      case Phase::kCameraStops:
        openCamera(TestVideoDevices::stopsName());
        break;
      case Phase::kDiskFull:
        if (smallDisk.mounted()) {
          disarmVideo();
          armVideo(smallDisk.dir());
          smallDisk.fill();
        }
        break;
      case Phase::kNormal:
        break;
    }
  };

  QEventLoop run;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    const double seconds = elapsed.elapsed() / 1000.0;
    const int nowCycle = static_cast<int>(seconds / cycleSeconds);
    if (nowCycle != cycle) {
      const Counts c = counts();
      perCycle.push_back({c.snapshots - atCycleStart.snapshots, c.frames - atCycleStart.frames,
                          c.mails - atCycleStart.mails, c.uploads - atCycleStart.uploads,
                          c.alarms - atCycleStart.alarms, c.launches - atCycleStart.launches});
      atCycleStart = c;
      if (cycle == 0) {
        rssAfterFirstCycle = test::residentKiB();
        print("after the first cycle", seconds, rssAfterFirstCycle, c);
      }
      cycle = nowCycle;
      if (cycle >= cycles) {
        ++phaseSerial;  // the user closes whatever is still open
        run.quit();
        return;
      }
    }
    if (seconds >= nextProgress) {
      print("progress", seconds, test::residentKiB(), counts());
      nextProgress += progressSeconds;
    }
    const Phase due = phaseAt((seconds - cycle * cycleSeconds) / cycleSeconds);
    if (due != scheduled) {
      std::printf("[whole program] t=%.0fs %s\n", seconds, phaseName(due));
      std::fflush(stdout);
      repair(scheduled);
      scheduled = due;
      // The user closes the boxes first; the change comes on its own timer,
      // so that a box it opens leaves this one running.
      ++phaseSerial;
      QTimer::singleShot(200, &run, [&enter, due] { enter(due); });
    }
  });
  driver.start(250);
  run.exec();
  driver.stop();

  const long rssAtEnd = test::residentKiB();
  const Counts total = counts();
  print("end", elapsed.elapsed() / 1000.0, rssAtEnd, total);
  std::printf(
      "[whole program] memory after the first cycle %ld KiB, at the end %ld KiB, "
      "growth %ld KiB over %d cycles\n",
      rssAfterFirstCycle, rssAtEnd, rssAtEnd - rssAfterFirstCycle, cycles - 1);
  for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
    std::printf("[whole program] message x%d: %s\n", it.value(), qPrintable(it.key()));
  }
  std::fflush(stdout);

  // Every reaction went on in every cycle, after the bad inputs too.
  ASSERT_EQ(perCycle.size(), static_cast<size_t>(cycles));
  for (size_t i = 0; i < perCycle.size(); ++i) {
    const Counts& c = perCycle[i];
    SCOPED_TRACE(testing::Message() << "cycle " << i + 1);
    EXPECT_GE(c.snapshots, 3);
    EXPECT_GE(c.frames, 100);
    EXPECT_GE(c.mails, 1);
    EXPECT_GE(c.uploads, 1);
    EXPECT_GE(c.alarms, 10);
  }
  EXPECT_EQ(total.launches, 1) << "the program is started on the first motion only";
  EXPECT_TRUE(sound.anyHeard());

  // Each bad input gave its message, once per cycle at most: a box that is
  // open is not stacked again.
  const QString mailFailed = QStringLiteral("Error connecting to remote mail server.");
  auto shownStartingWith = [&](const QString& start) {
    int n = 0;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
      if (it.key().startsWith(start)) n += it.value();
    }
    return n;
  };
  const std::vector<std::pair<QString, bool>> expected{
      {mailFailed, true},
      {QStringLiteral("FTP Error - unable to upload image file:"), true},
      {QStringLiteral("Unable to continue."), true},
      {QStringLiteral("Error during Write to AVI File."), smallDisk.mounted()},
  };
  for (const auto& [start, due] : expected) {
    if (!due) continue;
    EXPECT_GE(shownStartingWith(start), 1) << start.toStdString();
    EXPECT_LE(shownStartingWith(start), cycles) << start.toStdString();
  }
  EXPECT_EQ(ui.messages.size(), order.size());
  EXPECT_LE(order.size(), static_cast<qsizetype>(expected.size()) * cycles)
      << order.join(QLatin1Char('|')).toStdString();

  // Memory stays flat once everything has run once; a short run has too few
  // cycles for a tight bound.
  const long allowedKiB = soak ? 2048 : 16 * 1024;
  if (checkMemory) {
    EXPECT_LE(rssAtEnd - rssAfterFirstCycle, allowedKiB);
  }
}

}  // namespace
}  // namespace vigilor
