// The whole program watching one camera, for the side-by-side CPU benchmark
// (watch_mjpeg_cpu.py): the main window shown with its live preview, motion
// detection running, nothing armed. The camera is a GStreamer source
// description given on the command line, so the script can point it at a
// Motion-JPEG stream over HTTP, or the address of a network camera
// (watch_rtsp_cpu.py), opened as the program opens one the user added.
//
//   watch_camera "<source description>" | rtsp://... | http://... [seconds]
//
// Prints "ready" once the first frame has arrived, then runs for the given
// time (default: until it is terminated, which ends it at once).

#include "FakeUi.h"
#include "MainWindow.h"
#include "MallocArenas.h"
#include "MemorySecretStore.h"
#include "PlatformServices.h"
#include "RecordingShell.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
  vigilor::shareOneMallocArena();  // as the program does
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: watch_camera \"<source description>\" [seconds]\n");
    return 2;
  }
  QTemporaryDir dir;
  vigilor::test::FakeUi ui;
  vigilor::test::MemorySecretStore secrets;
  vigilor::test::RecordingShell shell;
  // The sound is silent: the alarm is not armed.
  vigilor::PlatformServices platform(vigilor::PlatformChoices{
      &ui,
      nullptr,
      &secrets,
      &shell,
      {{QStringLiteral("bench camera"), QString::fromLocal8Bit(argv[1]), nullptr}},
      {},
      {}});
  vigilor::GstVideoSource& video = platform.video();
  vigilor::MainWindow form(platform.mainWindowServices(dir.filePath(QStringLiteral("vigilor"))));
  const QString camera = QString::fromLocal8Bit(argv[1]);
  if (camera.contains(QLatin1String("://")) && !camera.contains(QLatin1Char(' '))) {
    form.settings().NetworkCameras = {
        {QStringLiteral("network camera"), camera, {}, {}, vigilor::CameraTransport::kTcp, {}}};
    form.listNetworkCameras(form.settings().NetworkCameras);
  }
  form.show();
  form.setSourceItem(static_cast<int>(video.deviceNames().size()) - 1);
  form.openSelectedSource();
  if (!video.isActive()) {
    std::fprintf(stderr, "the camera did not open: %s\n",
                 qPrintable(ui.texts().join(QLatin1Char(' '))));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  if (argc > 2)
    QTimer::singleShot(QString::fromLocal8Bit(argv[2]).toInt() * 1000, &app, &QApplication::quit);
  QApplication::exec();
  if (!ui.messages.isEmpty()) {
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(ui.texts().join(QLatin1Char(' '))));
    return 1;
  }
  return 0;
}
