/*
 * Tests of the About box. AboutBoxTest uses a fake Ui and a recording shell; ManualLinkTest uses
 * the real DesktopShell with a scripted xdg-open. Each fixture writes a small HTML manual in
 * SetUp, after the box was built with its path, so the file only has to exist when the link is
 * used. The tests check the title, fonts, colours and geometry, and the link's hover colour. They
 * also check that Escape is ignored while OK accepts, and which messages appear when the manual is
 * missing or cannot be shown, including a failure that arrives after the box is gone.
 */
#include "AboutBox.h"

#include "DesktopShell.h"
#include "EventWait.h"
#include "FakeUi.h"
#include "RecordingShell.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// The tests read text colour from the WindowText role of the label's palette.
QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

struct AboutBoxTest : testing::Test {
  test::TempDir dir;
  const QString manual = dir.path(QStringLiteral("vigilor.html"));
  test::FakeUi ui;
  test::RecordingShell shell;
  // Members initialise in declaration order, so dir, manual, ui and shell all exist before the box
  // that takes them.
  AboutBox about{shell, ui, manual};

  void SetUp() override { test::TempDir::writeBytes(manual, "<html></html>"); }
};

TEST_F(AboutBoxTest, ShowsNameVersionLinkAndLicenceWithoutTitleBarButtons) {
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Vigilor - About"));
  EXPECT_EQ(about.size(), QSize(337, 161));
  const Qt::WindowFlags flags = about.windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));

  EXPECT_EQ(about.titleLabel->text(), QStringLiteral("Vigilor Motion Capture"));
  EXPECT_EQ(about.titleLabel->font().pixelSize(), 19);
  EXPECT_TRUE(about.titleLabel->font().bold());
  EXPECT_EQ(textColour(about.titleLabel), QColor(Qt::blue));
  EXPECT_TRUE(about.versionLabel->text().startsWith(QStringLiteral("Version ")));
  EXPECT_TRUE(about.versionLabel->text().contains(QStringLiteral(" - ")));
  EXPECT_EQ(about.versionLabel->font().pixelSize(), 16);
  EXPECT_EQ(about.manualLink->font().pixelSize(), 11);
  EXPECT_TRUE(about.manualLink->font().underline());
  EXPECT_EQ(textColour(about.manualLink), QColor(Qt::black));
  EXPECT_EQ(about.licenceLabel->text(),
            QStringLiteral("Free software under the GNU GPL, version 3 or later"));
  EXPECT_TRUE(about.frame->rect().contains(about.licenceLabel->geometry()))
      << "the licence fits inside the frame";
  EXPECT_FALSE(about.licenceLabel->geometry().intersects(about.manualLink->geometry()));
  EXPECT_EQ(about.frame->geometry(), QRect(4, 4, 329, 113));
  EXPECT_EQ(about.okButton->geometry(), QRect(132, 124, 75, 25));
  EXPECT_EQ(about.okButton->text(), QStringLiteral("OK"));
}

TEST_F(AboutBoxTest, LinkTurnsBlueUnderTheMouseAndOpensTheManual) {
  about.show();
  // Hovering turns the link blue. A Leave event sent straight to the label must turn it back to
  // black.
  QTest::mouseMove(about.manualLink, QPoint(3, 3));
  EXPECT_EQ(textColour(about.manualLink), QColor(Qt::blue));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(about.manualLink, &leave);
  EXPECT_EQ(textColour(about.manualLink), QColor(Qt::black));

  QTest::mouseMove(about.manualLink, QPoint(4, 4));
  // One click hands the manual path to the shell exactly once and leaves the box open.
  QTest::mouseClick(about.manualLink, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(shell.opened, QStringList{manual});
  EXPECT_EQ(textColour(about.manualLink), QColor(Qt::blue));
  EXPECT_TRUE(about.isVisible()) << "the box stays open after the link";
  EXPECT_TRUE(ui.messages.isEmpty());

  // A manual removed meanwhile (by another copy of the program closing).
  QFile::remove(manual);
  // With the file gone, openManual does not call the shell again (still one call) and shows a
  // single message that starts with the restart advice.
  about.openManual();
  EXPECT_EQ(shell.opened.size(), 1);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral(
      "The help file cannot be located. Please shut down Vigilor and restart.\n\n")));
}

TEST_F(AboutBoxTest, EscapeDoesNothingAndOkCloses) {
  about.show();
  // Escape leaves the box visible; only OK closes it, with an Accepted result.
  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_TRUE(about.isVisible());
  QTest::mouseClick(about.okButton, Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

// The real desktop shell, with an xdg-open of the test's own on PATH that
// notes what it was asked to open and ends with the given status.
struct ManualLinkTest : testing::Test {
  test::TempDir dir;
  // The folder name holds a space and '#', which the opener must receive encoded in a file URL.
  const QString manual = dir.path(QStringLiteral("help #1/vigilor.html"));
  const QString openers = dir.path(QStringLiteral("bin"));
  const QString asked = dir.path(QStringLiteral("asked"));
  // PATH is captured when the fixture is built, before SetUp replaces it; TearDown puts it back.
  const QByteArray oldPath = qgetenv("PATH");
  test::FakeUi ui;
  DesktopShell shell;
  AboutBox about{shell, ui, manual};

  void SetUp() override {
    QDir().mkpath(openers);
    QDir().mkpath(dir.path(QStringLiteral("help #1")));
    test::TempDir::writeBytes(manual, "<html></html>");
    // PATH then holds only the openers folder, so the only xdg-open that can be found is the
    // test's script, or none at all.
    qputenv("PATH", QFile::encodeName(openers));
  }
  void TearDown() override { qputenv("PATH", oldPath); }
  // Writes a script that appends its first argument as one line to `asked` and exits with the
  // given status. Owner read, write and execute permissions let the shell run it.
  void installOpener(int exitStatus) const {
    const QString script = openers + QStringLiteral("/xdg-open");
    test::TempDir::writeBytes(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n"
                                                     "exit %2\n")
                                          .arg(asked)
                                          .arg(exitStatus)
                                          .toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
};

TEST_F(ManualLinkTest, SaysWhyTheManualCannotBeShownWithItsPath) {
  const QString noProgram =
      QStringLiteral("The help file could not be opened: no program to show it was found.\n\n") +
      manual;
  // Status -1 installs no script. Status 3 gives the same no-program message as a missing opener,
  // and status 4 gives the error message. Each message ends with the manual's path after a blank
  // line.
  const struct {
    const char* what;
    int exitStatus;  // -1: no xdg-open on PATH
    QString message;
  } cases[] = {
      {"no xdg-open at all", -1, noProgram},
      {"no program for the document", 3, noProgram},
      {"the program fails", 4,
       QStringLiteral(
           "The help file could not be opened: the program to show it reported an error.\n\n") +
           manual},
  };
  about.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.messages.clear();
    // The script is removed on every round, so one left by the previous case cannot be found.
    QFile::remove(openers + QStringLiteral("/xdg-open"));
    if (c.exitStatus >= 0) {
      installOpener(c.exitStatus);
    }
    QTest::mouseClick(about.manualLink, Qt::LeftButton, {}, QPoint(4, 4));
    // The click returns while the opener still runs, so the message is awaited rather than checked
    // at once.
    EXPECT_TRUE(about.isVisible()) << "the click returns at once";
    ASSERT_TRUE(test::waitUntil([&] { return !ui.messages.isEmpty(); }));
    EXPECT_EQ(ui.texts(), QStringList{c.message});
  }
}

TEST_F(ManualLinkTest, AManualShownSaysNothing) {
  installOpener(0);
  about.openManual();
  // The shell makes the file before it writes the line into it.
  ASSERT_TRUE(test::waitUntil([&] { return test::TempDir::readBytes(asked).endsWith('\n'); }));
  // The opener received the manual as an encoded file URL. For this path the space and '#' arrive
  // percent-encoded.
  EXPECT_EQ(test::TempDir::readBytes(asked).trimmed(), QUrl::fromLocalFile(manual).toEncoded());
  // Events run 200 ms longer so that a late failure report would still be caught.
  test::runEventsFor(200);
  EXPECT_TRUE(ui.messages.isEmpty());
}

// A failure told after the box has gone is dropped, not shown for a window
// that no longer exists.
TEST_F(ManualLinkTest, AFailureAfterTheBoxIsGoneIsNotTold) {
  installOpener(3);
  {
    // The box is destroyed right after it starts an opener that exits with status 3.
    AboutBox shortLived(shell, ui, manual);
    shortLived.openManual();
  }
  // The test first waits for the script to have run, then gives its report 300 ms to arrive and be
  // dropped.
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(asked); }));
  test::runEventsFor(300);
  EXPECT_EQ(ui.texts(), QStringList{}) << "only the box still open could be told";
}

}  // namespace
}  // namespace vigilor
