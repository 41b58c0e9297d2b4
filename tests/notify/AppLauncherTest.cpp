#include "AppLauncher.h"
#include "DesktopShell.h"
#include "EventWait.h"
#include "QStringPrinter.h"
#include "RecordingShell.h"
#include "RunState.h"
#include "Settings.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::TempDir;

// A script that notes each run in "ran.txt" beside itself.
void writeScript(const QString& path) {
  TempDir::writeBytes(path, "#!/bin/sh\necho run >> \"$(dirname \"$0\")/ran.txt\"\n");
  QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

struct AppLauncherTest : testing::Test {
  TempDir dir;
  Settings settings;
  RunState state;
  test::RecordingShell shell;
  AppLauncher launcher{settings, state, shell};
};

TEST_F(AppLauncherTest, ProgramsStartDirectlyAndEverythingElseOpensWithItsApplication) {
  writeScript(dir.path(QStringLiteral("alarm.sh")));
  TempDir::writeBytes(dir.path(QStringLiteral("notes.txt")), "a document\n");
  TempDir::writeBytes(dir.path(QStringLiteral("plain.sh")), "#!/bin/sh\n");  // no run bit
  QDir(dir.path()).mkdir(QStringLiteral("pictures"));

  const struct {
    QString file;
    QStringList started;
    QStringList opened;
  } cases[] = {
      {dir.path(QStringLiteral("alarm.sh")), {dir.path(QStringLiteral("alarm.sh"))}, {}},
      {dir.path(QStringLiteral("notes.txt")), {}, {dir.path(QStringLiteral("notes.txt"))}},
      {dir.path(QStringLiteral("plain.sh")), {}, {dir.path(QStringLiteral("plain.sh"))}},
      {dir.path(QStringLiteral("pictures")), {}, {dir.path(QStringLiteral("pictures"))}},
      {dir.path(QStringLiteral("missing.exe")), {}, {}},
      {QString(), {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    shell.started.clear();
    shell.opened.clear();
    state.AppLaunched = false;
    settings.LaunchProgramFile = c.file;
    launcher.launch();
    EXPECT_EQ(shell.started, c.started);
    EXPECT_EQ(shell.opened, c.opened);
    EXPECT_TRUE(state.AppLaunched) << "set whatever happened, so it is not retried";
  }
}

TEST_F(AppLauncherTest, ARelativeNameIsTakenFromTheWorkingFolder) {
  writeScript(dir.path(QStringLiteral("alarm.sh")));
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  settings.LaunchProgramFile = QStringLiteral("alarm.sh");
  launcher.launch();
  QDir::setCurrent(before);
  EXPECT_EQ(shell.started, QStringList{dir.path(QStringLiteral("alarm.sh"))});
}

// The real desktop shell: the script runs once, and nothing in its name
// reaches a command line.
TEST(DesktopShellTest, AScriptWithBlanksQuotesAndSemicolonsRunsAsItself) {
  TempDir dir;
  const QString script = dir.path(QStringLiteral("my alarm; touch pwned 'x' $(id).sh"));
  writeScript(script);
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());

  Settings settings;
  RunState state;
  DesktopShell shell;
  AppLauncher launcher(settings, state, shell);
  settings.LaunchProgramFile = script;
  launcher.launch();
  const bool ran = test::waitUntil(
      [&] { return TempDir::readBytes(dir.path(QStringLiteral("ran.txt"))) == "run\n"; });
  test::runEventsFor(200);  // room for a second run that must not come
  QDir::setCurrent(before);

  EXPECT_TRUE(ran);
  EXPECT_EQ(TempDir::readBytes(dir.path(QStringLiteral("ran.txt"))), "run\n");
  EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("pwned"))));
  EXPECT_TRUE(state.AppLaunched);
}

}  // namespace
}  // namespace vigilor
