#include "EventWait.h"
#include "SingleInstance.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::TempDir;
using test::waitUntil;

constexpr auto kReadAndRunByAll = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

TEST(SingleInstanceTest, ASecondClaimOnTheSameFileAsksTheFirstToComeToTheFront) {
  TempDir dir;
  const QString settings = dir.path(QStringLiteral("vigilor.ini"));
  SingleInstance first(settings, dir.path(QStringLiteral("runtime")));
  ASSERT_EQ(first.claim(), SingleInstance::Claim::kOurs);
  EXPECT_EQ(first.lockPath(), settings + QStringLiteral(".lock"));
  EXPECT_EQ(first.problem(), QString());
  int raised = 0;
  first.onRaiseRequested = [&raised] { ++raised; };

  SingleInstance second(settings, dir.path(QStringLiteral("runtime")));
  EXPECT_EQ(second.claim(), SingleInstance::Claim::kRaised);
  EXPECT_TRUE(waitUntil([&] { return raised == 1; }));

  SingleInstance otherFile(dir.path(QStringLiteral("porch.ini")));
  EXPECT_EQ(otherFile.claim(), SingleInstance::Claim::kOurs)
      << "another settings file is another watcher";
}

// Where no lock can be made beside the settings file, it is taken in the
// runtime folder under the file's own name, so a second start still finds it.
TEST(SingleInstanceTest, WithoutRoomBesideTheFileTheLockIsInTheRuntimeFolder) {
  TempDir dir;
  TempDir::writeBytes(dir.path(QStringLiteral("file")), "not a folder");
  const QString settings = dir.path(QStringLiteral("file/vigilor.ini"));
  const QString runtime = dir.path(QStringLiteral("runtime"));
  ASSERT_TRUE(QDir().mkpath(runtime));
  SingleInstance first(settings, runtime);
  ASSERT_EQ(first.claim(), SingleInstance::Claim::kOurs);
  EXPECT_EQ(first.lockPath(), runtime + QLatin1Char('/') + SingleInstance::socketName(settings) +
                                  QStringLiteral(".lock"));
  EXPECT_EQ(first.problem(), QString());
  SingleInstance second(settings, runtime);
  EXPECT_EQ(second.claim(), SingleInstance::Claim::kRaised);

  // With neither place it still runs, and says what it could not do.
  SingleInstance nowhere(settings, dir.path(QStringLiteral("file/runtime")));
  EXPECT_EQ(nowhere.claim(), SingleInstance::Claim::kOurs);
  EXPECT_EQ(nowhere.lockPath(), QString());
  EXPECT_TRUE(nowhere.problem().contains(settings)) << nowhere.problem().toStdString();
}

// A living holder of the lock that does not answer (no socket: another
// user's watcher, say) stops the start with a reason, never silently.
TEST(SingleInstanceTest, AHolderThatDoesNotAnswerIsNamedAsTheReason) {
  TempDir dir;
  const QString program = dir.path(QStringLiteral("vigilor"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILOR_PROGRAM), program));
  const QString settings = dir.path(QStringLiteral("vigilor.ini"));
  QLockFile held(settings + QStringLiteral(".lock"));
  ASSERT_TRUE(held.tryLock(0));

  SingleInstance start(settings, dir.path(QStringLiteral("runtime")));
  EXPECT_EQ(start.claim(), SingleInstance::Claim::kNotAnswering);
  EXPECT_TRUE(start.problem().contains(settings)) << start.problem().toStdString();

  QProcess stopped;
  stopped.start(program, {});
  ASSERT_TRUE(stopped.waitForFinished(30'000));
  EXPECT_EQ(stopped.exitCode(), 1);
  const QString said = QString::fromLocal8Bit(stopped.readAllStandardError());
  EXPECT_TRUE(said.contains(settings)) << said.toStdString();
}

// A program folder the user may not write, with a settings file the user
// may (beside the program, or in a configuration folder that is locked the
// same way): the lock goes to the user's runtime folder and the program
// watches; a second start still only raises the first.
TEST(SingleInstanceTest, AFolderTheUserMayNotWriteStillRunsOneWatcher) {
  const struct {
    const char* what;
    bool settingsBeside;
  } cases[] = {{"settings beside the program", true},
               {"settings in a configuration folder", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::openToEveryone(dir.path());
    const QString folder = dir.path(QStringLiteral("prog"));
    const QString config = dir.path(QStringLiteral("config"));
    const QString runtime = dir.path(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(config + QStringLiteral("/vigilor")) &&
                QDir().mkpath(runtime));
    const QString program = folder + QStringLiteral("/vigilor");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILOR_PROGRAM), program));
    const QString settingsFolder = c.settingsBeside ? folder : config + QStringLiteral("/vigilor");
    const QString settings = settingsFolder + QStringLiteral("/vigilor.ini");
    TempDir::writeBytes(settings, "[Vigilor]\n");
    QFile::setPermissions(program, kReadAndRunByAll);
    test::lockFolderAroundWritableFile(settingsFolder, settings);
    if (!c.settingsBeside) {
      QFile::setPermissions(folder, kReadAndRunByAll);
    }
    test::giveToUnprivileged(runtime);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("HOME"), runtime);
    const auto start = [&](QProcess& process) {
      process.setProcessEnvironment(environment);
      test::startUnprivileged(process, program, {});
      return process.waitForStarted();
    };
    const QString lock =
        runtime + QLatin1Char('/') + SingleInstance::socketName(settings) + QStringLiteral(".lock");

    QProcess first;
    ASSERT_TRUE(start(first));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(lock); }, 30'000))
        << QString::fromLocal8Bit(first.readAllStandardError()).toStdString();
    test::runEventsFor(2000);
    EXPECT_EQ(first.state(), QProcess::Running) << "the program watches";

    QProcess second;
    ASSERT_TRUE(start(second));
    ASSERT_TRUE(second.waitForFinished(30'000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(30'000));
    EXPECT_EQ(first.exitCode(), 0);
    test::unlockFolder(folder);
    test::unlockFolder(settingsFolder);
  }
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
