/*
 * Checks that an autostart desktop entry for the program is placed in the autostart folder under
 * the config folder, written, passed by the desktop-file-validate tool, and removed again. It also
 * checks that a program path and a profile name with blanks, quotes and reserved characters are
 * quoted in the Exec line. foldersIn keeps every folder inside a temporary directory, and validate
 * turns the tool's verdict into a string that is empty on success.
 */
#include "AutostartEntry.h"
#include "QStringPrinter.h"
#include "TempDir.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Config and cache are subfolders of the temporary directory, and its root is passed as the home
// folder.
UserFolders foldersIn(const test::TempDir& dir) {
  return {dir.path(QStringLiteral("config")), dir.path(QStringLiteral("cache")), dir.path()};
}

// Joins the tool's standard output and standard error and adds " (failed)" on a non-zero exit
// code, so a clean pass equals an empty QString and any warning appears in the failure message.
QString validate(const QString& path) {
  QProcess validator;
  validator.start(QStringLiteral("desktop-file-validate"), {path});
  validator.waitForFinished(30'000);
  return QString::fromUtf8(validator.readAllStandardOutput() + validator.readAllStandardError()) +
         (validator.exitCode() == 0 ? QString() : QStringLiteral(" (failed)"));
}

TEST(AutostartEntryTest, IsWrittenReadBackAndRemoved) {
  test::TempDir dir;
  // An empty profile gives the plain file name vigilor.desktop.
  const AutostartEntry entry(foldersIn(dir), QStringLiteral("/opt/vigilor/vigilor"), {});
  EXPECT_EQ(entry.path(), dir.path(QStringLiteral("config/autostart/vigilor.desktop")));
  EXPECT_FALSE(entry.exists());
  // write and remove report failure as text; an empty string means success.
  ASSERT_EQ(entry.write(), QString());
  EXPECT_TRUE(entry.exists());
  EXPECT_EQ(validate(entry.path()), QString());
  // A path with no blanks or reserved characters goes into Exec unquoted.
  EXPECT_TRUE(test::TempDir::readBytes(entry.path()).contains("\nExec=/opt/vigilor/vigilor\n"));
  EXPECT_EQ(entry.remove(), QString());
  EXPECT_FALSE(entry.exists());
  EXPECT_EQ(entry.remove(), QString()) << "removing what is gone is no failure";
}

// A path and a profile with blanks, quotes and the characters the Exec line
// reserves still start the same program as the same profile.
TEST(AutostartEntryTest, AProfileAndAnOddPathAreQuotedAsTheRulesAsk) {
  test::TempDir dir;
  const AutostartEntry entry(foldersIn(dir), QStringLiteral("/home/u/my apps/50%/vigilor"),
                             QStringLiteral("back \"door\" $1"));
  EXPECT_EQ(entry.path(),
            dir.path(QStringLiteral("config/autostart/vigilor-back \"door\" $1.desktop")));
  ASSERT_EQ(entry.write(), QString());
  EXPECT_EQ(validate(entry.path()), QString());
  const QByteArray text = test::TempDir::readBytes(entry.path());
  EXPECT_TRUE(text.contains("\nName=Vigilor - back \"door\" $1\n")) << text.constData();
  // The path is double-quoted for its blank and % becomes %%; inside the quoted profile each quote
  // and the dollar sign get a backslash, which the file's string escaping then doubles, so the
  // file holds two backslashes and this C++ literal holds four.
  EXPECT_TRUE(text.contains(
      "\nExec=\"/home/u/my apps/50%%/vigilor\" --profile \"back \\\\\"door\\\\\" \\\\$1\"\n"))
      << text.constData();
}

}  // namespace
}  // namespace vigilor
