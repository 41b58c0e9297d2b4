/*
 * Checks that a snapshot watcher killed without a clean close does not renumber over the snapshots
 * it already took. `numberedSnapshots` reads every `door<n>.jpg` into a map keyed by its number,
 * holding the bytes and modification time. The test copies the program into a temporary folder,
 * starts a camera server that serves two different pictures, and writes settings that take a
 * numbered snapshot on motion. It runs the program once and kills it, runs it again and stops it
 * cleanly, then compares the two listings and the stored counter.
 */
#include "EventWait.h"
#include "LibJpegWriter.h"
#include "QStringPrinter.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace vigilor {
namespace {

using test::TempDir;

// One snapshot file as read at a moment; the modification time catches a file written again with
// the same bytes.
struct Snapshot {
  QByteArray bytes;
  qint64 modifiedMs = 0;
};

// The numbered snapshots "door<n>.jpg" in `folder`, by number.
std::map<int, Snapshot> numberedSnapshots(const QString& folder) {
  // Static, so the pattern is compiled once; the anchors skip names such as `door.jpg` or
  // `door3.jpg.tmp`.
  static const QRegularExpression numbered(QStringLiteral("^door(\\d+)\\.jpg$"));
  std::map<int, Snapshot> found;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
    if (const QRegularExpressionMatch match = numbered.match(file.fileName()); match.hasMatch()) {
      // Keyed by the parsed number rather than the file name, so the map orders `door10` after
      // `door9` and `rbegin()` is the highest number.
      found[match.captured(1).toInt()] = {TempDir::readBytes(file.filePath()),
                                          file.lastModified().toMSecsSinceEpoch()};
    }
  }
  return found;
}

// The snapshot counter is saved when the program closes. A watcher killed
// (kill -9, as a power cut ends it) after numbered snapshots must not have
// the next start number from the counter of the last close: every snapshot
// it took stays as it was, and the numbering goes on after them.
TEST(UncleanStopTest, ANewStartAfterAKillOverwritesNoNumberedSnapshot) {
  TempDir dir;
  const QString program = dir.path(QStringLiteral("vigilor"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILOR_PROGRAM), program));
  const QString files = dir.path(QStringLiteral("files"));
  const QString pictures = dir.path(QStringLiteral("camera"));
  ASSERT_TRUE(QDir().mkpath(files));
  ASSERT_TRUE(QDir().mkpath(pictures));

  // A camera whose picture changes every second: motion each second.
  LibJpegWriter jpeg;
  for (int n = 0; n < 2; ++n) {
    QImage picture(320, 240, QImage::Format_BGR888);
    picture.fill(n == 0 ? QColor(30, 40, 60) : QColor(230, 210, 90));
    ASSERT_EQ(jpeg.write(picture, QStringLiteral("%1/%2.jpg").arg(pictures).arg(n)), QString());
  }
  const test::ServerProcess camera(QStringLiteral("mjpeg_server.py"),
                                   {QStringLiteral("--frames"), pictures});
  ASSERT_GT(camera.port(), 0);
  const QString settings = dir.path(QStringLiteral("vigilor.ini"));
  // The stored counter starts at 0 and a killed run never rewrites it, so only the files on disk
  // can tell the second run where numbering left off.
  TempDir::writeBytes(settings, QStringLiteral("[Vigilor]\nSnapFile=%1/door.jpg\nSnapNumber=0\n"
                                               "[Motion]\nIncSnap=1\nAfterSnap=1\n"
                                               "[Source]\nAuto=1\n"
                                               "[Auto]\nSnap=1\n"
                                               "[Camera]\nName=Door\n"
                                               "[Network]\nCount=1\nName1=Door\n"
                                               "Address1=http://127.0.0.1:%2/\n")
                                    .arg(files)
                                    .arg(camera.port())
                                    .toUtf8());

  QProcess first;
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted());
  // Three snapshots give the second run a counter to get wrong.
  ASSERT_TRUE(test::waitUntil([&] { return numberedSnapshots(files).size() >= 3; }, 60'000));
  // `kill()` ends the process without a close, so the counter in `vigilor.ini` stays at 0.
  first.kill();
  ASSERT_TRUE(first.waitForFinished());
  const std::map<int, Snapshot> before = numberedSnapshots(files);
  const int lastBefore = before.rbegin()->first;

  QProcess second;
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(program, {});
  ASSERT_TRUE(second.waitForStarted());
  // Two new snapshots beyond those of the first run show that the second run is numbering.
  ASSERT_TRUE(test::waitUntil([&] { return numberedSnapshots(files).size() >= before.size() + 2; },
                              60'000));
  // `terminate()`, unlike `kill()`, lets the program close normally and save its counter.
  second.terminate();
  ASSERT_TRUE(second.waitForFinished(30'000));

  const std::map<int, Snapshot> after = numberedSnapshots(files);
  for (const auto& [number, snapshot] : before) {
    SCOPED_TRACE(number);
    ASSERT_EQ(after.count(number), 1u);
    EXPECT_EQ(after.at(number).bytes, snapshot.bytes);
    // The camera's two pictures repeat, so a rewritten snapshot can have identical bytes; only the
    // changed time shows it.
    EXPECT_EQ(after.at(number).modifiedMs, snapshot.modifiedMs) << "written again";
  }
  for (const auto& [number, snapshot] : after) {
    if (before.count(number) == 0) {
      EXPECT_GT(number, lastBefore) << "the second run numbers after the first";
    }
  }
  // After the clean close the counter equals the highest number on disk, e.g. `SnapNumber=7` when
  // `door7.jpg` is the last.
  EXPECT_TRUE(TempDir::readBytes(settings).contains(
      QStringLiteral("SnapNumber=%1\n").arg(after.rbegin()->first).toUtf8()))
      << "a clean close stores the counter as before";
}

}  // namespace
}  // namespace vigilor
