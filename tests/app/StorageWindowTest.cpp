/*
 * Tests of the storage guard as seen from the main window. Each test starts from an INI file that
 * numbers snapshots from door.jpg, records door2.jpg as the last saved file, and deletes files
 * older than one day. Three numbered snapshots are backdated ten days against the fixture's clock.
 * The tests check when deletion happens: on the minute timer, or before a new snapshot. They also
 * check that the last saved file is kept and that nothing is deleted with the guard off.
 */
#include "MainWindowFixture.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace vigilor {
namespace {

using test::TestVideoDevices;

// The main window with the storage limits on: every numbered snapshot
// older than a day is to go.
struct StorageWindowTest : test::MainWindowFixture {
  void SetUp() override {
    writeIni(QStringLiteral("[Vigilor]\nSnapFile=%1\nSnapNumber=10\nLastSaved=%2\n"
                            "[Motion]\nIncSnap=1\n"
                            "[Storage]\nGuard=1\nKeepFreeMB=0\nMaxAgeDays=1\n")
                 .arg(dir.path(QStringLiteral("door.jpg")), dir.path(QStringLiteral("door2.jpg")))
                 .toUtf8());
    for (const char* name : {"door1.jpg", "door2.jpg", "door3.jpg"}) {
      writeOld(QString::fromLatin1(name));
    }
  }
  // A file ten days older than the program's clock.
  void writeOld(const QString& name) const {
    const QString path = dir.path(name);
    test::TempDir::writeBytes(path, "old");
    const timespec when{
        .tv_sec = static_cast<time_t>(clock.localNow().toSecsSinceEpoch() - 10 * 86'400),
        .tv_nsec = 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
  }
  bool exists(const char* name) const {
    return QFileInfo::exists(dir.path(QString::fromLatin1(name)));
  }
};

TEST_F(StorageWindowTest, TheMinuteCheckDeletesOldSnapshotsButNotTheLastOne) {
  createAndShow();
  // After 59 s nothing has been deleted; the check runs once a full 60 s have passed.
  clock.advance(59'000);
  test::runEventsFor(50);
  EXPECT_TRUE(exists("door1.jpg")) << "not before the minute is up";
  clock.advance(1'000);
  EXPECT_TRUE(test::waitUntil([&] { return !exists("door1.jpg") && !exists("door3.jpg"); }));
  // door2.jpg is the LastSaved file, so it stays even though it is old.
  EXPECT_TRUE(exists("door2.jpg")) << "the last snapshot may still be sent";
  EXPECT_TRUE(QFileInfo::exists(dir.path(QStringLiteral("vigilor-storage.log"))));
}

TEST_F(StorageWindowTest, ASnapshotAsksForACheckFirst) {
  createAndShow();
  openDevice(TestVideoDevices::fedName());
  ASSERT_TRUE(video().isActive());
  tickWith(picture(10));
  form->takeManualSnapshot();
  EXPECT_TRUE(test::waitUntil([&] { return !exists("door1.jpg"); }));
  EXPECT_TRUE(exists("door2.jpg"));
  // SnapNumber was 10 and IncSnap is on, so the manual snapshot is numbered 11.
  EXPECT_TRUE(exists("door11.jpg")) << "the new snapshot";
}

TEST_F(StorageWindowTest, WithTheSwitchOffNothingIsDeleted) {
  // The INI already written by SetUp is edited in place to turn the guard off.
  QByteArray ini = test::TempDir::readBytes(iniPath());
  writeIni(ini.replace("Guard=1", "Guard=0"));
  createAndShow();
  clock.advance(60'000);
  test::runEventsFor(200);
  EXPECT_TRUE(exists("door1.jpg"));
  EXPECT_TRUE(exists("door3.jpg"));
  EXPECT_TRUE(form->storageUse().measured) << "the Extras page still shows the use";
}

}  // namespace
}  // namespace vigilor
