/*
 * Checks that each named button picture loads at the size asked for whatever the case of its name,
 * that an on picture differs from its off partner, and that an unknown name gives a null picture.
 */
#include "ButtonPictures.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

TEST(ButtonPicturesTest, NamesAreFoundWithoutRegardToCaseAndOnAndOffDiffer) {
  const char* const names[] = {"MOTION", "MOTIONOFF", "SNAPSHOT", "SNAPSHOTOFF",
                               "VIDEO",  "VIDEOOFF",  "EMAIL",    "EMAILOFF",
                               "ALARM",  "ALARMOFF",  "PLAY",     "PAUSE"};
  for (const char* name : names) {
    const QImage upper = ButtonPicture(QLatin1String(name), 32).toImage();
    // The same name turned into a QString and lowered: MOTIONOFF becomes motionoff.
    const QImage lower = ButtonPicture(QLatin1String(name).toString().toLower(), 32).toImage();
    ASSERT_FALSE(upper.isNull()) << name;
    EXPECT_EQ(upper.size(), QSize(32, 32));
    EXPECT_EQ(upper, lower) << name;
  }
  EXPECT_NE(ButtonPicture(QStringLiteral("alarm"), 32).toImage(),
            ButtonPicture(QStringLiteral("alarmoff"), 32).toImage());
  EXPECT_TRUE(ButtonPicture(QStringLiteral("no such picture"), 32).isNull());
}

}  // namespace
}  // namespace vigilor
