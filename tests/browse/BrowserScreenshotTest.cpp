/*
 * Screenshot tests under a real X server. Each saves a picture of a window into the folder named
 * by VIGILOR_ARTIFACTS, and the tests are skipped when that is unset. Each test fills a temporary
 * folder with content, opens an image browser, video browser or About box on it, and waits until
 * the window is exposed. Where there is a list, it clicks an entry. keep then grabs the window,
 * and coloured checks what share of the display area differs from its background.
 */
#include "AboutBox.h"
#include "BrowserFiles.h"
#include "BrowserWindows.h"
#include "EventWait.h"
#include "FakeUi.h"
#include "FileListView.h"
#include "GstMediaPlayer.h"
#include "LibJpegReader.h"
#include "MediaView.h"
#include "RecordingShell.h"
#include "Settings.h"
#include "TempDir.h"
#include "TestRecordings.h"

#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Runs under a real X server (Xvfb) and keeps a picture of each browser with
// content, so a person can look at them.
struct BrowserScreenshotTest : testing::Test {
  test::TempDir dir;
  test::FakeUi ui;
  Settings settings;
  QString artifacts = qEnvironmentVariable("VIGILOR_ARTIFACTS");

  void SetUp() override {
    if (artifacts.isEmpty()) GTEST_SKIP() << "VIGILOR_ARTIFACTS names the folder for the pictures";
  }
  // Saves the window and returns the picture.
  QImage keep(QWidget& window, const QString& name) {
    // Raising the window and running events for 300 ms puts it on top and painted before
    // grabWindow copies it from the screen.
    window.raise();
    test::runEventsFor(300);
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    EXPECT_FALSE(shot.isNull());
    QDir().mkpath(artifacts);
    const QString file = QDir(artifacts).filePath(name);
    EXPECT_TRUE(shot.save(file));
    std::printf("screenshot: %s\n", qPrintable(file));
    return shot.toImage();
  }
  // Share of the pixels of `area` that differ from `background`.
  static double coloured(const QImage& image, const QRect& area, QColor background) {
    // Samples every second pixel in each direction: a 320x240 area gives 160 by 120, or 19200
    // samples. A sample counts when its summed RGB distance from the background exceeds 60;
    // (30,90,200) against black sums to 320. An empty area returns 0 instead of dividing by zero.
    int hits = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
      for (int x = area.left(); x <= area.right(); x += 2) {
        ++all;
        const QColor c = image.pixelColor(x, y);
        hits += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                            std::abs(c.blue() - background.blue()) >
                        60
                    ? 1
                    : 0;
      }
    }
    return all == 0 ? 0.0 : static_cast<double>(hits) / all;
  }
};

TEST_F(BrowserScreenshotTest, ImageBrowserShowingASnapshot) {
  const QString folder = dir.path(QStringLiteral("snapshots"));
  QDir().mkpath(folder);
  // The gradient and white circle make nearly every pixel of the picture differ from a plain
  // background.
  QImage picture(320, 240, QImage::Format_BGR888);
  {
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 320, 240);
    sky.setColorAt(0, QColor(30, 90, 200));
    sky.setColorAt(1, QColor(240, 180, 40));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(160, 120), 50, 50);
  }
  // Three snapshots whose names contain a space and an '@'.
  for (const char* name : {"door 0001.jpg", "door 0002.jpg", "yard@120530.jpg"}) {
    ASSERT_TRUE(LibJpegWriter()
                    .write(picture, folder + QLatin1Char('/') + QString::fromLatin1(name))
                    .isEmpty());
  }
  // The snapshot file path places the browser's snapshots in this folder.
  settings.SnapFile = folder + QStringLiteral("/door.jpg");
  const LibJpegReader jpeg;
  ImageBrowser form(settings, ui, jpeg);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(test::clickEntry(form.fileList, QStringLiteral("door 0002.jpg")));
  const QImage shot = keep(form, QStringLiteral("image-browser.png"));
  const QRect area(form.picture->mapTo(&form, QPoint(0, 0)), form.picture->size());
  EXPECT_EQ(area.size(), QSize(320, 240));
  // Intersecting with the shot keeps every pixel read inside the image. More than 80% of the
  // picture area must differ from the palette's Mid colour.
  EXPECT_GT(coloured(shot, area.intersected(shot.rect()), form.palette().color(QPalette::Mid)),
            0.8);
}

TEST_F(BrowserScreenshotTest, VideoBrowserPlayingARecording) {
  const QString folder = dir.path(QStringLiteral("videos"));
  QDir().mkpath(folder);
  ASSERT_TRUE(
      test::makeRecording(test::kRecordings[1], 60, folder + QStringLiteral("/motion.avi")));
  ASSERT_TRUE(
      test::makeRecording(test::kRecordings[0], 10, folder + QStringLiteral("/manual.avi")));
  settings.VideoFile = folder + QStringLiteral("/motion.avi");
  GstMediaPlayer player;
  VideoBrowser form(settings, ui, player);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(test::clickEntry(form.fileList, QStringLiteral("motion.avi")));
  // The test waits until playback passes 1.5 s, then pauses so that the grabbed frame stays still.
  ASSERT_TRUE(test::waitUntil([&] { return player.positionMs() > 1500; }));
  form.pausePlayback();
  const QImage shot = keep(form, QStringLiteral("video-browser.png"));
  const QRect area(form.videoView->mapTo(&form, QPoint(0, 0)), form.videoView->size());
  // More than half of the video view must differ from black, which shows that a picture is drawn.
  EXPECT_GT(coloured(shot, area.intersected(shot.rect()), Qt::black), 0.5);
  form.close();
}

TEST_F(BrowserScreenshotTest, AboutBox) {
  test::RecordingShell shell;
  AboutBox about(shell, ui, dir.path(QStringLiteral("vigilor.html")));
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  const QImage shot = keep(about, QStringLiteral("about-box.png"));
  // The grab covers exactly the box's fixed 337x161 size.
  EXPECT_EQ(shot.size(), QSize(337, 161));
  about.close();
}

}  // namespace
}  // namespace vigilor
