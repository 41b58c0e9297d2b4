/*
 * Tests the status-bar path shortener and the duration label. Paths of up to 44 characters are
 * kept; longer ones keep as much of the front as fits, then "..." and the last segment. Durations
 * are printed as hours:minutes:seconds.
 */
#include "DisplayText.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

TEST(StatusPathTextTest, ShortensPathsLongerThan44Characters) {
  const QString path44 = QStringLiteral("/home/user/cameras/front-door/untitled12.jpg");
  ASSERT_EQ(path44.size(), 44);
  EXPECT_EQ(StatusPathText(path44), path44);

  const QString path45 = QStringLiteral("/home/user/cameras/front-door/untitled123.jpg");
  ASSERT_EQ(path45.size(), 45);
  // The front part and the last segment with its slash fill 43 characters: "/untitled123.jpg" is
  // 16, so 27 characters of the front remain, and with "..." the result has 46.
  EXPECT_EQ(StatusPathText(path45),
            QStringLiteral("/home/user/cameras/front-do.../untitled123.jpg"));

  const QString path58 =
      QStringLiteral("/srv/surveillance/cameras/front-door/archive/untitled.jpg");
  // The literal has 57 characters; the extra "/" brings the path to 58.
  ASSERT_EQ(path58.size(), 58 - 1);
  const QString longer = QStringLiteral("/") + path58;
  ASSERT_EQ(longer.size(), 58);
  const QString shown = StatusPathText(longer);
  EXPECT_EQ(shown, longer.left(30) + QStringLiteral(".../untitled.jpg"));
  EXPECT_EQ(shown.size(), 46);
}

TEST(StatusPathTextTest, AVeryLongFileNameIsShownAlone) {
  const QString name = QString(43, QLatin1Char('n')) + QStringLiteral(".jpg");
  // "/" plus the 47-character name already exceeds 43, so no part of the front is kept.
  EXPECT_EQ(StatusPathText(QStringLiteral("/cam/") + name), QStringLiteral(".../") + name);
}

TEST(DurationLabelTextTest, FormatsHoursMinutesSeconds) {
  EXPECT_EQ(DurationLabelText(10), QStringLiteral("00:00:10"));
  EXPECT_EQ(DurationLabelText(3661), QStringLiteral("01:01:01"));
  // Hours are not limited to two digits: 99999999 seconds are 27777 hours with 2799 seconds left
  // over, which is 46 minutes and 39 seconds.
  EXPECT_EQ(DurationLabelText(99999999), QStringLiteral("27777:46:39"));
  EXPECT_EQ(DurationLabelText(0), QStringLiteral("00:00:00"));
}

}  // namespace
}  // namespace vigilor
