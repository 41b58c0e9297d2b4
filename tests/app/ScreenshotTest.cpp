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

// What a first start shows before any camera is open.
TEST_F(ScreenshotTest, MainWindowWithNoCameraOpen) {
  const QString artifacts = qEnvironmentVariable("VIGILOR_ARTIFACTS");
  if (artifacts.isEmpty()) {
    GTEST_SKIP() << "VIGILOR_ARTIFACTS names the folder for the screenshot";
  }
  createAndShow();
  test::runEventsFor(300);
  const QPixmap shot = form->screen()->grabWindow(form->winId());
  ASSERT_FALSE(shot.isNull());
  QDir().mkpath(artifacts);
  const QString file = QDir(artifacts).filePath(QStringLiteral("main-window-no-camera.png"));
  ASSERT_TRUE(shot.save(file));
  std::printf("screenshot: %s\n", qPrintable(file));
}

// The source panel with a network camera beside the devices, and the camera
// dialog after a successful Try, for the manual.
TEST_F(ScreenshotTest, SourcePanelAndNetworkCameraDialog) {
  const QString artifacts = qEnvironmentVariable("VIGILOR_ARTIFACTS");
  if (artifacts.isEmpty()) {
    GTEST_SKIP() << "VIGILOR_ARTIFACTS names the folder for the screenshots";
  }
  QDir().mkpath(artifacts);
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
  const QPixmap panel = form->screen()->grabWindow(form->winId());
  const QString panelFile = QDir(artifacts).filePath(QStringLiteral("source-panel.png"));
  ASSERT_TRUE(panel.save(panelFile));
  std::printf("screenshot: %s\n", qPrintable(panelFile));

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
  const QPixmap shot = dialog.screen()->grabWindow(dialog.winId());
  const QString dialogFile = QDir(artifacts).filePath(QStringLiteral("network-camera.png"));
  ASSERT_TRUE(shot.save(dialogFile));
  std::printf("screenshot: %s\n", qPrintable(dialogFile));
}

}  // namespace
}  // namespace vigilor
