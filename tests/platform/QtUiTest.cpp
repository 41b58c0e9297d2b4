#include "QtUi.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

TEST(QtUiTest, TranslatesStoredFiltersIntoQtFilters) {
  EXPECT_EQ(QtUi::toQtFilter(QStringLiteral("JPEG (*.jpg)|*.jpg")), QStringLiteral("JPEG (*.jpg)"));
  EXPECT_EQ(QtUi::toQtFilter(QStringLiteral("Sounds|*.wav;*.mp3|All files|*")),
            QStringLiteral("Sounds (*.wav *.mp3);;All files (*)"));
  EXPECT_EQ(QtUi::toQtFilter(QString()), QString());
}

TEST(QtUiTest, AddsTheDefaultExtensionOnlyWhenNoneWasTyped) {
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"/cam/door", "/cam/door.jpg"},
      {"/cam/door.jpg", "/cam/door.jpg"},
      {"/cam/door.jpeg", "/cam/door.jpeg"},
      {"/my.cam/door", "/my.cam/door.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QtUi::withDefaultExtension(QLatin1String(c.typed), QStringLiteral(".jpg")),
              QLatin1String(c.expected))
        << c.typed;
  }
}

}  // namespace
}  // namespace vigilor
