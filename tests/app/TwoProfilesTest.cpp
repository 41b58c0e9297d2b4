#include "AviReaders.h"
#include "EventWait.h"
#include "LibJpegWriter.h"
#include "QStringPrinter.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace vigilor {
namespace {

using test::TempDir;

// How long both watch; VIGILOR_PROFILES_SECONDS changes it.
int watchSeconds() {
  bool ok = false;
  const int seconds = qEnvironmentVariableIntValue("VIGILOR_PROFILES_SECONDS", &ok);
  return ok && seconds > 0 ? seconds : 60;
}

bool isNear(QColor seen, QColor expected) {
  return std::abs(seen.red() - expected.red()) < 24 &&
         std::abs(seen.green() - expected.green()) < 24 &&
         std::abs(seen.blue() - expected.blue()) < 24;
}

// One profile with its camera: the camera shows `still` for seven seconds
// and `moving` for one, round and round, so each turn is one motion event.
struct Watcher {
  QString profile;
  QColor still;
  QColor moving;
  std::unique_ptr<test::ServerProcess> camera;
  QProcess program;

  bool showsOwnCamera(const QImage& picture) const {
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return isNear(centre, still) || isNear(centre, moving);
  }
};

void startCamera(Watcher& watcher, const TempDir& dir) {
  const QString pictures = dir.path(QStringLiteral("camera-") + watcher.profile);
  ASSERT_TRUE(QDir().mkpath(pictures));
  LibJpegWriter jpeg;
  for (int n = 0; n < 8; ++n) {
    QImage picture(320, 240, QImage::Format_BGR888);
    picture.fill(n == 0 ? watcher.moving : watcher.still);
    ASSERT_EQ(jpeg.write(picture, QStringLiteral("%1/%2.jpg").arg(pictures).arg(n)), QString());
  }
  watcher.camera = std::make_unique<test::ServerProcess>(
      QStringLiteral("mjpeg_server.py"), QStringList{QStringLiteral("--frames"), pictures});
  ASSERT_GT(watcher.camera->port(), 0);
}

// NAME.ini beside the program: its camera opened at start, snapshots and a
// clip per event armed, both into the shared folder under the profile's own
// base name, and a storage guard small enough to delete while they watch.
void writeSettings(const Watcher& watcher, const TempDir& dir, const QString& files) {
  const QString camera = QStringLiteral("Camera ") + watcher.profile;
  TempDir::writeBytes(dir.path(watcher.profile + QStringLiteral(".ini")),
                      QStringLiteral("[Vigilor]\nSnapFile=%1/%2.jpg\n"
                                     "[Motion]\nIncSnap=1\nAfterSnap=1\n"
                                     "[Video]\nVidFile=%1/%2.avi\nDelay=2\nFps=2\n"
                                     "[Source]\nAuto=1\n"
                                     "[Auto]\nSnap=1\nVideo=1\n"
                                     "[Camera]\nReconnect=1\nName=%3\n"
                                     "[Recording]\nClipPerEvent=1\n"
                                     "[Storage]\nGuard=1\nMaxTotalMB=3\n"
                                     "[Network]\nCount=1\nName1=%3\n"
                                     "Address1=http://127.0.0.1:%4/\n")
                          .arg(files, watcher.profile, camera)
                          .arg(watcher.camera->port())
                          .toUtf8());
}

// The files the profile's storage guard says it deleted.
QStringList deletedBy(const TempDir& dir, const QString& profile) {
  QFile log(dir.path(profile + QStringLiteral("-storage.log")));
  QStringList deleted;
  if (log.open(QIODevice::ReadOnly)) {
    static const QRegularExpression line(QStringLiteral(" deleted (.*) \\(\\d+"));
    for (const QByteArray& text : log.readAll().split('\n')) {
      const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
      if (match.hasMatch()) {
        deleted << QFileInfo(match.captured(1)).fileName();
      }
    }
  }
  return deleted;
}

// Two copies of the program, one per profile, watching two cameras for a
// minute with snapshots and clips going into the same folder, then ended as
// a shutdown ends them. Each profile's snapshots are numbered 1, 2, 3... with
// none written twice, every file in the folder shows its own profile's
// camera, and each storage guard deleted only its own profile's files.
TEST(TwoProfilesTest, TwoWatchersShareAFolderWithoutTouchingEachOthersFiles) {
  TempDir dir;
  const QString program = dir.path(QStringLiteral("vigilor"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILOR_PROGRAM), program));
  const QString files = dir.path(QStringLiteral("files"));
  ASSERT_TRUE(QDir().mkpath(files));

  Watcher watchers[2];
  watchers[0].profile = QStringLiteral("front");
  watchers[0].still = QColor(30, 40, 60);
  watchers[0].moving = QColor(230, 210, 90);
  watchers[1].profile = QStringLiteral("back");
  watchers[1].still = QColor(40, 160, 60);
  watchers[1].moving = QColor(200, 40, 200);
  for (Watcher& watcher : watchers) {
    startCamera(watcher, dir);
    writeSettings(watcher, dir, files);
    watcher.program.setProcessChannelMode(QProcess::ForwardedChannels);
    watcher.program.start(program, {QStringLiteral("--profile"), watcher.profile});
    ASSERT_TRUE(watcher.program.waitForStarted());
  }

  test::runEventsFor(watchSeconds() * 1000);
  for (Watcher& watcher : watchers) {
    EXPECT_EQ(watcher.program.state(), QProcess::Running) << watcher.profile.toStdString();
    watcher.program.terminate();  // SIGTERM, as at a shutdown
  }
  for (Watcher& watcher : watchers) {
    ASSERT_TRUE(watcher.program.waitForFinished(30'000)) << watcher.profile.toStdString();
    EXPECT_EQ(watcher.program.exitStatus(), QProcess::NormalExit) << watcher.profile.toStdString();
    EXPECT_EQ(watcher.program.exitCode(), 0) << watcher.profile.toStdString();
  }

  const QStringList present = QDir(files).entryList(QDir::Files, QDir::Name);
  for (const Watcher& watcher : watchers) {
    SCOPED_TRACE(watcher.profile.toStdString());
    const QSettings saved(dir.path(watcher.profile + QStringLiteral(".ini")), QSettings::IniFormat);
    const int lastNumber = saved.value(QStringLiteral("Vigilor/SnapNumber")).toInt();
    // The camera turns every 8 s; each turn is motion.
    EXPECT_GE(lastNumber, watchSeconds() / 16) << "snapshots of each turn";

    const QStringList deleted = deletedBy(dir, watcher.profile);
    const QRegularExpression snapshot(
        QStringLiteral("^%1(\\d+)\\.jpg$").arg(QRegularExpression::escape(watcher.profile)));
    const QRegularExpression clip(
        QStringLiteral("^%1 [-\\d ()]+\\.avi$").arg(QRegularExpression::escape(watcher.profile)));
    std::multiset<int> numbers;
    int clips = 0;
    for (const QString& name : present + deleted) {
      if (const QRegularExpressionMatch match = snapshot.match(name); match.hasMatch()) {
        numbers.insert(match.captured(1).toInt());
      } else if (clip.match(name).hasMatch()) {
        ++clips;
      }
    }
    std::multiset<int> expected;
    for (int n = 1; n <= lastNumber; ++n) {
      expected.insert(n);
    }
    EXPECT_EQ(numbers, expected) << "each number written once, none skipped";
    EXPECT_GE(clips, 3) << "a clip per event";
    EXPECT_GT(deleted.size(), 0) << "the guard had to make room";
    for (const QString& name : deleted) {
      EXPECT_TRUE(name.startsWith(watcher.profile))
          << "deleted another's file " << name.toStdString();
    }
  }

  // Every file there belongs to one profile and shows that profile's camera;
  // the clip being recorded at the end was finished as a whole file.
  for (const QString& name : present) {
    SCOPED_TRACE(name.toStdString());
    const Watcher* owner = nullptr;
    for (const Watcher& watcher : watchers) {
      if (name.startsWith(watcher.profile)) {
        owner = &watcher;
      }
    }
    ASSERT_NE(owner, nullptr) << "a file of neither profile";
    const QString path = QDir(files).filePath(name);
    if (name.endsWith(QStringLiteral(".jpg"))) {
      EXPECT_TRUE(owner->showsOwnCamera(QImage(path)));
    } else if (name.endsWith(QStringLiteral(".avi"))) {
      EXPECT_GT(test::Ffprobe(path).readFrames, 0);
      QString error;
      const std::vector<test::DecodedFrame> frames = test::GstDecodeAll(path, &error);
      ASSERT_FALSE(frames.empty()) << error.toStdString();
      for (const test::DecodedFrame& frame : frames) {
        EXPECT_TRUE(owner->showsOwnCamera(frame.picture));
      }
    } else {
      ADD_FAILURE() << "neither a snapshot nor a clip";
    }
  }
}

}  // namespace
}  // namespace vigilor
