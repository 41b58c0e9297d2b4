#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

// One Qt application for every test; window tests run on the offscreen
// platform the test environment selects. Names of days and months are pinned
// to English so texts can be compared.
int main(int argc, char* argv[]) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vigilor"));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
