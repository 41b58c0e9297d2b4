#include "AboutBox.h"

#include "RecordingShell.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

struct AboutBoxTest : testing::Test {
  test::RecordingShell shell;
  AboutBox about{shell, QStringLiteral("/opt/vigilor/vigilor.html")};
};

TEST_F(AboutBoxTest, ShowsNameVersionAndLinkWithoutTitleBarButtons) {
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
  EXPECT_EQ(about.frame->geometry(), QRect(4, 4, 329, 113));
  EXPECT_EQ(about.okButton->geometry(), QRect(132, 124, 75, 25));
  EXPECT_EQ(about.okButton->text(), QStringLiteral("OK"));
}

TEST_F(AboutBoxTest, LinkTurnsBlueUnderTheMouseAndOpensTheManual) {
  about.show();
  QTest::mouseMove(about.manualLink, QPoint(3, 3));
  EXPECT_EQ(textColour(about.manualLink), QColor(Qt::blue));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(about.manualLink, &leave);
  EXPECT_EQ(textColour(about.manualLink), QColor(Qt::black));

  QTest::mouseMove(about.manualLink, QPoint(4, 4));
  QTest::mouseClick(about.manualLink, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(shell.opened, QStringList{QStringLiteral("/opt/vigilor/vigilor.html")});
  EXPECT_EQ(textColour(about.manualLink), QColor(Qt::blue));
  EXPECT_TRUE(about.isVisible()) << "the box stays open after the link";
}

TEST_F(AboutBoxTest, EscapeDoesNothingAndOkCloses) {
  about.show();
  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_TRUE(about.isVisible());
  QTest::mouseClick(about.okButton, Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vigilor
