// Records numbered frames into a video file until it is killed, printing the
// count after every frame, so a test can kill a recording half way.
// Usage: avi_write_helper FILE FPS {dib|mjpg|h264} (h264 for an .mp4 FILE)

#include "AviFrames.h"
#include "VideoFileWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char* argv[]) {
  using namespace vigilor;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE FPS {dib|mjpg|h264}\n", argv[0]);
    return 2;
  }
  const auto fps = static_cast<std::uint32_t>(std::atoi(argv[2]));
  const QByteArray codec(argv[3]);
  const CompressionChoice choice{codec == "mjpg"   ? VideoCodec::kMotionJpeg
                                 : codec == "h264" ? VideoCodec::kH264
                                                   : VideoCodec::kUncompressed,
                                 75};
  VideoFileWriter writer;
  QString error = test::StartAvi(writer, QString::fromLocal8Bit(argv[1]), fps, choice);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const auto period = std::chrono::milliseconds(1000 / fps);
  for (std::uint32_t position = 1;; ++position) {
    error = writer.writeFrame(position, test::NumberedFrame(position));
    if (!error.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(error));
      return 1;
    }
    std::printf("%u\n", position);
    std::fflush(stdout);
    std::this_thread::sleep_for(period);
  }
}
