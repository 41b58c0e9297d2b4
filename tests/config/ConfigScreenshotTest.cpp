#include "ConfigDialogFixture.h"

#include <QDir>
#include <QScreen>

namespace vigilor {
namespace {

using test::TestVideoDevices;

// Runs under a real X server (Xvfb) and keeps a picture of every page of the
// configuration dialog, the Motion page showing the moving test camera with
// the overlay and the detection area, so a person can look at them.
using ConfigScreenshotTest = test::ConfigDialogFixture;

TEST_F(ConfigScreenshotTest, EveryPage) {
  const QString artifacts = qEnvironmentVariable("VIGILOR_ARTIFACTS");
  if (artifacts.isEmpty()) {
    GTEST_SKIP() << "VIGILOR_ARTIFACTS names the folder for the screenshots";
  }
  createDialog(
      "[Vigilor]\nSnapFile=/home/user/Pictures/door.jpg\n[Video]\nVidFile=/home/user/Videos/"
      "door.avi\n[Motion]\nUseOv=1\nX1=40\nY1=30\nX2=280\nY2=200\nOvX=8\nOvY=210\n"
      "[Email]\nWait=1\n1st=0\nLogin=1\nServer=mail.example.com:587\nUser=me\n"
      "To=me@example.com\nFrom=door@example.com\nSubject=Motion at the door\nAttach=1\n"
      "[FTP]\nEvery=1\nServer=ftp.example.com\nUser=me\nDirectory=/door/\n"
      "[Extras]\nSiren=1\nDebug=1\n"
      "[Schedule]\nEnabled=1\nMon=22:00-07:00\nTue=22:00-07:00\nWed=22:00-07:00\n"
      "Thu=22:00-07:00\nFri=22:00-07:00\nSat=00:00-24:00\nSun=00:00-07:00,12:00-14:00\n"
      "[MQTT]\nEnabled=1\nServer=homeassistant.local\nUser=vigilor\nTopic=vigilor/front\n");
  openDevice(TestVideoDevices::movingName());
  ASSERT_TRUE(video().isActive());
  QImage frame;
  ASSERT_TRUE(test::waitUntil([&] { return form->grabFrame(frame); }));
  QDir().mkpath(artifacts);

  const struct {
    ConfigPage page;
    const char* name;
  } pages[] = {{ConfigPage::kMotion, "motion"},
               {ConfigPage::kSnapshot, "snapshot"},
               {ConfigPage::kVideo, "video"},
               {ConfigPage::kOverlays, "overlays"},
               {ConfigPage::kMessage, "e-mail-message"},
               {ConfigPage::kServer, "e-mail-server"},
               {ConfigPage::kFtp, "ftp"},
               {ConfigPage::kPhone, "phone"},
               {ConfigPage::kExtras, "extras"},
               {ConfigPage::kHome, "home"}};
  dialog->move(form->pos() + QPoint(90, 5));
  dialog->show();
  for (const auto& page : pages) {
    dialog->selectPage(page.page);
    test::runEventsFor(300);
    const QPixmap shot = dialog->screen()->grabWindow(dialog->winId());
    ASSERT_FALSE(shot.isNull());
    const QString file =
        QDir(artifacts).filePath(QStringLiteral("config-%1.png").arg(QLatin1String(page.name)));
    ASSERT_TRUE(shot.save(file));
    std::printf("screenshot: %s\n", qPrintable(file));
  }

  // The Motion page's preview shows the camera (a ball on black) with the
  // overlay's blue band, not an empty picture.
  const QImage preview = dialog->motionPage->preview->picture();
  ASSERT_EQ(preview.size(), QSize(320, 240));
  EXPECT_EQ(preview.pixelColor(9, 212), QColor(0, 0, 255));
  dialog->hide();
}

}  // namespace
}  // namespace vigilor
