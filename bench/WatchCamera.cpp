// The whole program watching one camera, for the side-by-side CPU benchmarks
// (watch_mjpeg_cpu.py): the main window shown with its live preview, motion
// detection running, nothing armed. The camera is a GStreamer source
// description given on the command line, so the script can point it at a
// Motion-JPEG stream over HTTP, or the address of a network camera
// (watch_rtsp_cpu.py), opened as the program opens one the user added.
//
//   watch_camera [--detect ADDRESS] [--record FILE.mp4 --codec copy|h264]
//                "<source description>" | rtsp://... | http://... [seconds]
//
// --detect gives the network camera a detection stream. --record arms
// motion video into the file, as the video switch does: with "copy" the
// camera's own stream is kept as it arrives, with "h264" the pictures are
// encoded again (record_rtsp_cpu.py). The test picture never stops moving
// and the whole picture is watched, so the armed recording writes all the
// time.
//
// Prints "ready" once the first frame has arrived (and the recording is
// armed), then runs for the given time (default: until it is terminated,
// which ends it at once). Ending on time finishes the recording's file.

#include "FakeUi.h"
#include "MainWindow.h"
#include "MallocArenas.h"
#include "MemorySecretStore.h"
#include "PlatformServices.h"
#include "RecordingShell.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

struct Options {
  QString camera;
  QString detect;
  QString record;
  QString codec = QStringLiteral("copy");
  int seconds = 0;
};

int usage() {
  std::fprintf(stderr,
               "usage: watch_camera [--detect ADDRESS] [--record FILE.mp4 --codec copy|h264] "
               "\"<source description>\" [seconds]\n");
  return 2;
}

bool parse(const QStringList& arguments, Options& options) {
  QStringList positional;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const bool takesValue = argument == QLatin1String("--detect") ||
                            argument == QLatin1String("--record") ||
                            argument == QLatin1String("--codec");
    if (!takesValue) {
      positional.append(argument);
      continue;
    }
    if (++i == arguments.size()) {
      return false;
    }
    if (argument == QLatin1String("--detect")) {
      options.detect = arguments[i];
    } else if (argument == QLatin1String("--record")) {
      options.record = QFileInfo(arguments[i]).absoluteFilePath();
    } else {
      options.codec = arguments[i];
    }
  }
  if (positional.isEmpty() || positional.size() > 2 ||
      (options.codec != QLatin1String("copy") && options.codec != QLatin1String("h264"))) {
    return false;
  }
  options.camera = positional[0];
  if (positional.size() == 2) {
    options.seconds = positional[1].toInt();
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  vigilor::shareOneMallocArena();  // as the program does
  QApplication app(argc, argv);
  Options options;
  if (!parse(QCoreApplication::arguments(), options)) {
    return usage();
  }
  QTemporaryDir dir;
  vigilor::test::FakeUi ui;
  vigilor::test::MemorySecretStore secrets;
  vigilor::test::RecordingShell shell;
  // The sound is silent: the alarm is not armed.
  vigilor::PlatformServices platform(
      vigilor::PlatformChoices{&ui,
                               nullptr,
                               &secrets,
                               &shell,
                               {{QStringLiteral("bench camera"), options.camera, nullptr}},
                               {},
                               {}});
  vigilor::GstVideoSource& video = platform.video();
  vigilor::MainWindow form(platform.mainWindowServices(dir.filePath(QStringLiteral("vigilor"))));
  vigilor::Settings& settings = form.settings();
  if (options.camera.contains(QLatin1String("://")) && !options.camera.contains(QLatin1Char(' '))) {
    settings.NetworkCameras = {{QStringLiteral("network camera"),
                                options.camera,
                                {},
                                {},
                                vigilor::CameraTransport::kTcp,
                                options.detect}};
    form.listNetworkCameras(settings.NetworkCameras);
  }
  form.show();
  form.setSourceItem(static_cast<int>(video.deviceNames().size()) - 1);
  form.openSelectedSource();
  if (!video.isActive()) {
    std::fprintf(stderr, "the camera did not open: %s\n",
                 qPrintable(ui.texts().join(QLatin1Char(' '))));
    return 1;
  }

  if (!options.record.isEmpty()) {
    // As the user would leave them: the file on the Video page, compression
    // asked for, and the dialog (answered OK by the fake) opening on the
    // last choice. The frame rate is the camera's, for the encoded pictures.
    // A file left by an earlier run would bring the replace question.
    QFile::remove(options.record);
    settings.VideoFile = options.record;
    settings.VideoCompression = true;
    settings.VideoCodecChoice =
        options.codec == QLatin1String("copy") ? QStringLiteral("COPY") : QStringLiteral("H264");
    settings.Fps = 30;
    // The whole picture is watched, not the top-left 320x240 the area starts
    // as: on a 1920x1080 picture the ball seldom passes there.
    settings.AreaX1 = 0;
    settings.AreaY1 = 0;
    settings.AreaX2 = 1919;
    settings.AreaY2 = 1079;
    form.toggleMotionVideo();
    const vigilor::VideoCodec wanted = options.codec == QLatin1String("copy")
                                           ? vigilor::VideoCodec::kCameraStream
                                           : vigilor::VideoCodec::kH264;
    if (!ui.messages.isEmpty() || ui.compressionDialogs.size() != 1 ||
        ui.compressionDialogs.front().codec != wanted) {
      std::fprintf(stderr, "motion video was not armed: %s\n",
                   qPrintable(ui.texts().join(QLatin1Char(' '))));
      return 1;
    }
  }
  std::printf("ready\n");
  std::fflush(stdout);

  if (options.seconds > 0) {
    QTimer::singleShot(options.seconds * 1000, &app, &QApplication::quit);
  }
  QApplication::exec();
  form.stopRecording();  // the file finished, as on closing the program
  if (!ui.messages.isEmpty()) {
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(ui.texts().join(QLatin1Char(' '))));
    return 1;
  }
  return 0;
}
