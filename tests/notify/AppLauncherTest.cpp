/*
 * Tests how AppLauncher picks between starting a file as a program and handing it to the desktop
 * to open. It does so first through RecordingShell, which only records the calls, then through the
 * real DesktopShell, which runs scripts and builds the URL it opens. Scripts made by writeScript
 * append a line to ran.txt beside themselves, so a test can count their runs. Paths travel as text
 * through bytesFromText and textFromBytes, so names that are not UTF-8 reach the file system with
 * their bytes unchanged.
 */
#include "AppLauncher.h"
#include "ByteText.h"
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

#include <sys/stat.h>

namespace vigilor {
namespace {

using test::TempDir;

// A script that notes each run in "ran.txt" beside itself. The path is text
// of the byte mapping, so its name need not be UTF-8.
void writeScript(const QString& path) {
  // The same mapping turns the text back into the exact bytes of the name.
  const QByteArray bytes = bytesFromText(path);
  TempDir::writeNativeBytes(bytes, "#!/bin/sh\necho run >> \"$(dirname \"$0\")/ran.txt\"\n");
  ::chmod(bytes.constData(), 0755);
}

// The launcher is declared last because it takes the other three members.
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
  // Latin-1 names: found by their bytes, handed on as the same text.
  const QString latin1Script = textFromBytes(dir.nativePath("d\xe9part.sh"));
  writeScript(latin1Script);
  const QString latin1Notes = textFromBytes(dir.nativePath("r\xe9sum\xe9.txt"));
  TempDir::writeNativeBytes(bytesFromText(latin1Notes), "a document\n");

  // Only an executable file goes to startProgram. A document, a file without the run bit and a
  // folder go to openDocument, and a missing file or an empty name reaches neither.
  const struct {
    QString file;
    QStringList started;
    QStringList opened;
  } cases[] = {
      {dir.path(QStringLiteral("alarm.sh")), {dir.path(QStringLiteral("alarm.sh"))}, {}},
      {dir.path(QStringLiteral("notes.txt")), {}, {dir.path(QStringLiteral("notes.txt"))}},
      {dir.path(QStringLiteral("plain.sh")), {}, {dir.path(QStringLiteral("plain.sh"))}},
      {dir.path(QStringLiteral("pictures")), {}, {dir.path(QStringLiteral("pictures"))}},
      {latin1Script, {latin1Script}, {}},
      {latin1Notes, {}, {latin1Notes}},
      {dir.path(QStringLiteral("missing.exe")), {}, {}},
      {QString(), {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    shell.started.clear();
    shell.opened.clear();
    // Cleared for each case, so every case shows that it set the flag itself.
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
  // The relative name is resolved against the current folder, which is put back before any check
  // is made.
  QDir::setCurrent(dir.path());
  settings.LaunchProgramFile = QStringLiteral("alarm.sh");
  launcher.launch();
  QDir::setCurrent(before);
  EXPECT_EQ(shell.started, QStringList{dir.path(QStringLiteral("alarm.sh"))});
}

// The real desktop shell: the script runs once, and nothing in its name
// reaches a command line; a name that is not UTF-8 runs too.
TEST(DesktopShellTest, AScriptWithBlanksQuotesAndSemicolonsRunsAsItself) {
  // The first name is full of shell syntax: if it reached a shell, its touch command would create
  // the file the test looks for.
  for (const QByteArray& name : {QByteArray("my alarm; touch pwned 'x' $(id).sh"),
                                 QByteArray("d\xe9part \xab alarme \xbb.sh")}) {
    SCOPED_TRACE(name.toStdString());
    TempDir dir;
    const QString script = textFromBytes(dir.nativePath(name));
    writeScript(script);
    const QString before = QDir::currentPath();
    // Run from the script's folder, so a command leaking out of the name would create pwned where
    // the test checks for it.
    QDir::setCurrent(dir.path());

    Settings settings;
    RunState state;
    DesktopShell shell;
    AppLauncher launcher(settings, state, shell);
    settings.LaunchProgramFile = script;
    launcher.launch();
    const bool ran = test::waitUntil(
        [&] { return TempDir::readBytes(dir.path(QStringLiteral("ran.txt"))) == "run\n"; });
    // 200 ms more, so a second run would have had time to append a second line.
    test::runEventsFor(200);  // room for a second run that must not come
    QDir::setCurrent(before);

    EXPECT_TRUE(ran);
    EXPECT_EQ(TempDir::readBytes(dir.path(QStringLiteral("ran.txt"))), "run\n");
    EXPECT_FALSE(QFile::exists(dir.path(QStringLiteral("pwned"))));
    EXPECT_TRUE(state.AppLaunched);
  }
}

TEST(DesktopShellTest, AProgramThatCannotStartIsReported) {
  TempDir dir;
  // The interpreter named on the first line does not exist, so starting fails even though the file
  // exists and is executable.
  TempDir::writeBytes(dir.path(QStringLiteral("no-interpreter.sh")), "#!/nowhere/sh\n");
  ::chmod(QFile::encodeName(dir.path(QStringLiteral("no-interpreter.sh"))).constData(), 0755);
  DesktopShell shell;
  EXPECT_FALSE(shell.startProgram(dir.path(QStringLiteral("no-interpreter.sh"))));
  EXPECT_FALSE(shell.startProgram(dir.path(QStringLiteral("missing"))));
}

// What the desktop is asked to open: a file by the exact bytes of its name.
TEST(DesktopShellTest, AFileOpensByAUrlOfItsExactBytes) {
  TempDir dir;
  const QByteArray name = "r\xe9sum\xe9 #1.txt";
  TempDir::writeNativeBytes(dir.nativePath(name), "a document\n");
  const QUrl url = DesktopShell::documentUrl(textFromBytes(dir.nativePath(name)));
  // Each byte outside the plain set is percent-encoded as itself, the blank as %20 and # as %23,
  // so the URL names the file's exact bytes rather than a UTF-8 rendering of its name.
  EXPECT_EQ(url.toEncoded(), "file://" + QFile::encodeName(dir.path()).toPercentEncoding("/") +
                                 "/r%E9sum%E9%20%231.txt");
  EXPECT_TRUE(url.isLocalFile());
  // A text that is already a URL is passed through unchanged.
  EXPECT_EQ(DesktopShell::documentUrl(QStringLiteral("https://example.com/help")).toEncoded(),
            "https://example.com/help");
}

}  // namespace
}  // namespace vigilor
