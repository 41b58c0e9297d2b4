#include "MainWindowFixture.h"
#include "NetworkCameraDialog.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace vigilor {
namespace {

using test::TestVideoDevices;

// Runs under a real X server (Xvfb) and keeps a picture of the main window
// watching the moving test camera, so a person can look at it.
using ScreenshotTest = test::MainWindowFixture;

// Grabs `window` from the screen into the folder `artifacts` as `name`; the
// picture, or a null one when it could not be grabbed or saved.
QImage saveScreenshot(const QWidget& window, const QString& artifacts, const QString& name) {
  const QPixmap shot = window.screen()->grabWindow(window.winId());
  QDir().mkpath(artifacts);
  const QString file = QDir(artifacts).filePath(name);
  if (shot.isNull() || !shot.save(file)) {
    return {};
  }
  std::printf("screenshot: %s\n", qPrintable(file));
  return shot.toImage();
}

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

  const QImage image = saveScreenshot(*form, artifacts, QStringLiteral("main-window.png"));
  ASSERT_FALSE(image.isNull());

  // The preview area shows the picture (a ball on black), not an empty window.
  const QWidget* preview = form->widgets().preview;
  const QRect area(preview->mapTo(form.get(), QPoint(0, 0)), preview->size());
  int lit = 0;
  for (int y = area.top(); y <= area.bottom(); y += 2) {
    for (int x = area.left(); x <= area.right(); x += 2) {
      lit += image.pixelColor(x, y).lightness() > 128 ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 50);
}

// What a first start shows before any camera is open.
TEST_F(ScreenshotTest, MainWindowWithNoCameraOpen) {
  const QString artifacts = qEnvironmentVariable("VIGILOR_ARTIFACTS");
  if (artifacts.isEmpty()) {
    GTEST_SKIP() << "VIGILOR_ARTIFACTS names the folder for the screenshot";
  }
  createAndShow();
  test::runEventsFor(300);
  ASSERT_FALSE(
      saveScreenshot(*form, artifacts, QStringLiteral("main-window-no-camera.png")).isNull());
}

// The source panel with a network camera beside the devices, and the camera
// dialog after a successful Try, for the manual.
TEST_F(ScreenshotTest, SourcePanelAndNetworkCameraDialog) {
  const QString artifacts = qEnvironmentVariable("VIGILOR_ARTIFACTS");
  if (artifacts.isEmpty()) {
    GTEST_SKIP() << "VIGILOR_ARTIFACTS names the folder for the screenshots";
  }
  writeIni(
      "[Network]\nCount=1\nName1=Front door\nAddress1=rtsp://192.168.1.20:554/stream1\n"
      "User1=admin\nTransport1=tcp\n[Camera]\nName=Front door\n");
  createAndShow();
  openDevice(TestVideoDevices::movingName());
  QImage picture;
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(picture); }));
  form->widgets().sourceList->setCurrentRow(form->widgets().sourceList->count() - 1);
  form->showSourcePanel();
  test::runEventsFor(300);
  ASSERT_FALSE(saveScreenshot(*form, artifacts, QStringLiteral("source-panel.png")).isNull());

  NetworkCameraEdit edit;
  edit.title = QStringLiteral("Edit network camera");
  edit.camera = form->settings().NetworkCameras.at(0);
  edit.camera.password = QStringLiteral("secret");
  edit.tryCamera = [&](const NetworkCamera&,
                       const std::function<void(const VideoSource::CameraTrial&)>& done) {
    done({picture, QStringLiteral("H.264"), {}});
  };
  NetworkCameraDialog dialog(edit, form.get());
  dialog.show();
  dialog.tryButton()->click();
  test::runEventsFor(300);
  EXPECT_EQ(dialog.resultLabel()->text(), QStringLiteral("320 x 240, H.264"));
  ASSERT_FALSE(saveScreenshot(dialog, artifacts, QStringLiteral("network-camera.png")).isNull());
}

}  // namespace
}  // namespace vigilor
