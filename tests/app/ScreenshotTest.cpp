#include "MainWindowFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace vigilor {
namespace {

using test::TestVideoDevices;

// Runs under a real X server (Xvfb) and keeps a picture of the main window
// watching the moving test camera, so a person can look at it.
using ScreenshotTest = test::MainWindowFixture;

TEST_F(ScreenshotTest, MainWindowWithTheTestPicture) {
  const QString artifacts = qEnvironmentVariable("VIGILOR_ARTIFACTS");
  if (artifacts.isEmpty()) {
    GTEST_SKIP() << "VIGILOR_ARTIFACTS names the folder for the screenshot";
  }
  // A folder of the kind a user picks, shown in the status bar; nothing is saved.
  writeIni("[Vigilor]\nSnapFile=/home/user/Pictures/door.jpg\n");
  createAndShow();
  openDevice(TestVideoDevices::movingName());
  ASSERT_TRUE(video().isActive());
  form->toggleMotionDetection();
  form->toggleMotionDetection();
  QImage frame;
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(frame); }));
  test::runEventsFor(500);

  const QPixmap shot = form->screen()->grabWindow(form->winId());
  ASSERT_FALSE(shot.isNull());
  QDir().mkpath(artifacts);
  const QString file = QDir(artifacts).filePath(QStringLiteral("main-window.png"));
  ASSERT_TRUE(shot.save(file));

  // The preview area shows the picture (a ball on black), not an empty window.
  const QWidget* preview = form->widgets().preview;
  const QRect area(preview->mapTo(form.get(), QPoint(0, 0)), preview->size());
  const QImage image = shot.toImage();
  int lit = 0;
  for (int y = area.top(); y <= area.bottom(); y += 2) {
    for (int x = area.left(); x <= area.right(); x += 2) {
      lit += image.pixelColor(x, y).lightness() > 128 ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 50);
  std::printf("screenshot: %s\n", qPrintable(file));
}

}  // namespace
}  // namespace vigilor
