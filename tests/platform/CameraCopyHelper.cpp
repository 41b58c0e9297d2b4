// Records a network camera's own stream into an MP4 file until it is killed,
// printing the number of pictures in the file every 100 ms.
// Usage: camera_copy_helper <rtsp address> <file>

#include "GstCameraStreamRecorder.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: camera_copy_helper <address> <file>\n");
    return 2;
  }
  vigilor::GstCameraStreamRecorder recorder;
  recorder.watch({QStringLiteral("Test"),
                  QString::fromUtf8(argv[1]),
                  {},
                  {},
                  vigilor::CameraTransport::kTcp,
                  {}},
                 0);
  if (const QString error = recorder.openFile(QString::fromUtf8(argv[2])); !error.isEmpty()) {
    std::fprintf(stderr, "%s\n", error.toUtf8().constData());
    return 1;
  }
  recorder.startWriting();
  QTimer report;
  QObject::connect(&report, &QTimer::timeout, [&] {
    std::printf("%llu\n", static_cast<unsigned long long>(recorder.progress().packets));
    std::fflush(stdout);
  });
  report.start(100);
  return QCoreApplication::exec();
}
