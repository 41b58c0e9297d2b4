#include "TForm3.h"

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
  TForm3 about{shell, QStringLiteral("/opt/vigilor/vigilor.html")};
};

TEST_F(AboutBoxTest, ShowsNameVersionAndLinkWithoutTitleBarButtons) {
  EXPECT_EQ(about.windowTitle(), QStringLiteral("Vigilor - About"));
  EXPECT_EQ(about.size(), QSize(337, 161));
  const Qt::WindowFlags flags = about.windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));

  EXPECT_EQ(about.Label1->text(), QStringLiteral("Vigilor Motion Capture"));
  EXPECT_EQ(about.Label1->font().pixelSize(), 19);
  EXPECT_TRUE(about.Label1->font().bold());
  EXPECT_EQ(textColour(about.Label1), QColor(Qt::blue));
  EXPECT_TRUE(about.Label2->text().startsWith(QStringLiteral("Version ")));
  EXPECT_TRUE(about.Label2->text().contains(QStringLiteral(" - ")));
  EXPECT_EQ(about.Label2->font().pixelSize(), 16);
  EXPECT_EQ(about.Label3->font().pixelSize(), 11);
  EXPECT_TRUE(about.Label3->font().underline());
  EXPECT_EQ(textColour(about.Label3), QColor(Qt::black));
  EXPECT_EQ(about.Panel1->geometry(), QRect(4, 4, 329, 113));
  EXPECT_EQ(about.Button1->geometry(), QRect(132, 124, 75, 25));
  EXPECT_EQ(about.Button1->text(), QStringLiteral("OK"));
}

TEST_F(AboutBoxTest, LinkTurnsBlueUnderTheMouseAndOpensTheManual) {
  about.show();
  QTest::mouseMove(about.Label3, QPoint(3, 3));
  EXPECT_EQ(textColour(about.Label3), QColor(Qt::blue));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(about.Label3, &leave);
  EXPECT_EQ(textColour(about.Label3), QColor(Qt::black));

  QTest::mouseMove(about.Label3, QPoint(4, 4));
  QTest::mouseClick(about.Label3, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(shell.opened, QStringList{QStringLiteral("/opt/vigilor/vigilor.html")});
  EXPECT_EQ(textColour(about.Label3), QColor(Qt::blue));
  EXPECT_TRUE(about.isVisible()) << "the box stays open after the link";
}

TEST_F(AboutBoxTest, EscapeDoesNothingAndOkCloses) {
  about.show();
  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_TRUE(about.isVisible());
  QTest::mouseClick(about.Button1, Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vigilor
