#include "FakeUi.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Timers tick inside an open box, so a failing timer path asks for the same
// box again and again while the first is still up.
TEST(UiMessageTest, AnOkBoxIsNotStackedOnTopOfTheSameOpenBox) {
  test::FakeUi ui;
  ui.whileMessageShown = [&](const QString& text) {
    if (text == QStringLiteral("disk full")) {
      for (int tick = 0; tick < 3; ++tick) {
        EXPECT_EQ(ui.showMessage(QStringLiteral("disk full")), MessageAnswer::kOk);
      }
      ui.showMessage(QStringLiteral("no camera"));  // another text still shows
    }
  };

  ui.showMessage(QStringLiteral("disk full"));

  EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("disk full"), QStringLiteral("no camera")}));

  ui.whileMessageShown = nullptr;
  ui.showMessage(QStringLiteral("disk full"));
  EXPECT_EQ(ui.texts().count(QStringLiteral("disk full")), 2) << "shown again once closed";
}

// A failure that names its file reads differently every time; the kind
// decides whether its box is already open.
TEST(UiMessageTest, AFailureBoxIsNotStackedOnAnOpenBoxOfItsKind) {
  test::FakeUi ui;
  ui.whileMessageShown = [&](const QString& text) {
    if (text == QStringLiteral("Unable to write door1.jpg")) {
      ui.showFailure(FailureKind::kSnapshotWrite, QStringLiteral("Unable to write door2.jpg"));
      ui.showFailure(FailureKind::kSnapshotWrite, QStringLiteral("Unable to write door3.jpg"));
      ui.showFailure(FailureKind::kFtp, QStringLiteral("FTP Error"));  // another kind shows
    }
  };

  ui.showFailure(FailureKind::kSnapshotWrite, QStringLiteral("Unable to write door1.jpg"));

  EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("Unable to write door1.jpg"),
                                     QStringLiteral("FTP Error")}));
  ui.showFailure(FailureKind::kSnapshotWrite, QStringLiteral("Unable to write door4.jpg"));
  EXPECT_EQ(ui.texts().size(), 3) << "shown again once closed";
}

TEST(UiMessageTest, QuestionsAreAlwaysAsked) {
  test::FakeUi ui;
  ui.answers = {MessageAnswer::kYes, MessageAnswer::kNo};
  MessageAnswer inner = MessageAnswer::kOk;
  ui.whileMessageShown = [&](const QString&) {
    if (ui.messages.size() == 1) {
      inner = ui.showMessage(QStringLiteral("Replace?"), MessageButtons::kYesNo);
    }
  };

  EXPECT_EQ(ui.showMessage(QStringLiteral("Replace?"), MessageButtons::kYesNo), MessageAnswer::kNo);
  EXPECT_EQ(inner, MessageAnswer::kYes);
  EXPECT_EQ(ui.messages.size(), 2);
}

}  // namespace
}  // namespace vigilor
