#include "EventWait.h"
#include "SingleInstance.h"
#include "TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::TempDir;
using test::waitUntil;

TEST(SingleInstanceTest, ASecondClaimOnTheSameFileAsksTheFirstToComeToTheFront) {
  TempDir dir;
  const QString settings = dir.path(QStringLiteral("vigilor.ini"));
  SingleInstance first(settings);
  ASSERT_TRUE(first.claim());
  int raised = 0;
  first.onRaiseRequested = [&raised] { ++raised; };

  SingleInstance second(settings);
  EXPECT_FALSE(second.claim());
  EXPECT_TRUE(waitUntil([&] { return raised == 1; }));

  SingleInstance otherFile(dir.path(QStringLiteral("porch.ini")));
  EXPECT_TRUE(otherFile.claim()) << "another settings file is another watcher";
}

// The program itself, copied into a folder of its own so its settings file
// is there: a second start ends at once, and a first one that was killed
// (its lock left behind) never blocks the next.
TEST(SingleInstanceTest, TheProgramRunsOncePerSettingsFileAndAKilledOneNeverBlocks) {
  TempDir dir;
  const QString program = dir.path(QStringLiteral("vigilor"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILOR_PROGRAM), program));
  const QString lock = dir.path(QStringLiteral("vigilor.ini.lock"));

  QProcess first;
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(lock); }, 30'000));

  QProcess second;
  second.start(program, {});
  ASSERT_TRUE(second.waitForFinished(30'000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);

  first.kill();  // SIGKILL: the lock stays on the disk
  first.waitForFinished();
  ASSERT_TRUE(QFileInfo::exists(lock));

  QProcess third;
  third.start(program, {});
  ASSERT_TRUE(third.waitForStarted());
  test::runEventsFor(3000);
  EXPECT_EQ(third.state(), QProcess::Running) << "the stale lock did not stop it";
  third.kill();
  third.waitForFinished();
}

// Two profiles are two watchers: both run at once, each with its own lock.
TEST(SingleInstanceTest, EachProfileIsAWatcherOfItsOwn) {
  TempDir dir;
  const QString program = dir.path(QStringLiteral("vigilor"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILOR_PROGRAM), program));
  QProcess plain;
  QProcess porch;
  plain.start(program, {});
  porch.start(program, {QStringLiteral("--profile"), QStringLiteral("porch")});
  ASSERT_TRUE(waitUntil(
      [&] {
        return QFileInfo::exists(dir.path(QStringLiteral("vigilor.ini.lock"))) &&
               QFileInfo::exists(dir.path(QStringLiteral("porch.ini.lock")));
      },
      30'000));
  test::runEventsFor(1000);
  EXPECT_EQ(plain.state(), QProcess::Running);
  EXPECT_EQ(porch.state(), QProcess::Running);
  plain.kill();
  porch.kill();
  plain.waitForFinished();
  porch.waitForFinished();
}

}  // namespace
}  // namespace vigilor
