// The MP4 writer, its files read back by ffprobe and GStreamer.

#include "AviFrames.h"
#include "AviReaders.h"
#include "FileSizeLimit.h"
#include "GstMp4Writer.h"
#include "TempDir.h"
#include "VideoFileWriter.h"
#include "WriteHelperProcess.h"

#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::NumberedFrame;
using test::StartAvi;

constexpr std::uint32_t kFps = 15;
const CompressionChoice kH264{VideoCodec::kH264, 75};

// Hands frames over at the camera's pace, as the frame timer does: a flood
// of them would be dropped (see below).
QString Record(VideoWriter& writer, const QString& path, std::uint32_t first, std::uint32_t last) {
  QString error = StartAvi(writer, path, kFps, kH264);
  for (std::uint32_t n = first; n <= last && error.isEmpty(); ++n) {
    error = writer.writeFrame(n, NumberedFrame(n));
    QThread::msleep(1000 / kFps);
  }
  const QString closeError = writer.close();
  return error.isEmpty() ? closeError : error;
}

struct Mp4WriterTest : testing::Test {
  test::TempDir dir;
};

TEST_F(Mp4WriterTest, AnMp4NameGivesFourTwoZeroH264ThatBothReadersPlayToTheEnd) {
  VideoFileWriter writer;
  const QString path = dir.path(QStringLiteral("door.MP4"));
  ASSERT_EQ(Record(writer, path, 1, 45), QString());

  const test::FfprobeStream probe = test::Ffprobe(path);
  ASSERT_TRUE(probe.ok) << probe.errors.toStdString();
  EXPECT_EQ(probe.codecName, QStringLiteral("h264"));
  EXPECT_EQ(probe.pixelFormat, QStringLiteral("yuv420p"));
  EXPECT_EQ(probe.width, test::kAviTestWidth);
  EXPECT_EQ(probe.height, test::kAviTestHeight);
  EXPECT_EQ(probe.readFrames, 45);
  EXPECT_NEAR(probe.duration, 45.0 / kFps, 1.0 / kFps);
  EXPECT_EQ(probe.errors, QString());

  QString error;
  const std::vector<test::DecodedFrame> frames = test::GstDecodeAll(path, &error);
  EXPECT_EQ(error, QString());
  ASSERT_EQ(frames.size(), 45U);
  for (int i = 0; i < 45; ++i) {
    EXPECT_EQ(frames[static_cast<std::size_t>(i)].number, i + 1) << "frame " << i;
  }
  // Other names stay AVI, which knows no H.264.
  EXPECT_EQ(StartAvi(writer, dir.path(QStringLiteral("door.avi")), kFps, kH264),
            QStringLiteral("The compression format is not supported."));
  ASSERT_EQ(StartAvi(writer, dir.path(QStringLiteral("door.avi")), kFps, {}), QString());
  ASSERT_EQ(writer.close(), QString());
  EXPECT_EQ(test::TopLevelChunks(dir.path(QStringLiteral("door.avi"))).value(0),
            QStringLiteral("RIFF AVI "));
}

TEST_F(Mp4WriterTest, SkippedPositionsKeepTheirTimeAsInAvi) {
  GstMp4Writer writer;
  const QString path = dir.path(QStringLiteral("gaps.mp4"));
  QString error = StartAvi(writer, path, kFps, kH264);
  for (const std::uint32_t n : {1U, 2U, 3U, 31U, 32U}) {
    if (error.isEmpty()) error = writer.writeFrame(n, NumberedFrame(n));
    QThread::msleep(1000 / kFps);
  }
  ASSERT_EQ(error, QString());
  ASSERT_EQ(writer.close(), QString());
  const std::vector<test::DecodedFrame> frames = test::GstDecodeAll(path);
  ASSERT_EQ(frames.size(), 5U);
  EXPECT_EQ(frames[3].number, 31);
  EXPECT_NEAR(static_cast<double>(frames[3].ptsNs - frames[0].ptsNs) / 1e9, 30.0 / kFps, 0.01);
}

TEST_F(Mp4WriterTest, FramesTheEncoderHasNoRoomForAreDroppedUnlessRoomIsWaitedFor) {
  GstMp4Writer writer;
  const QString path = dir.path(QStringLiteral("flood.mp4"));
  // Noise at the best quality keeps the encoder far slower than handing the
  // pictures over, on any machine and in any build. At 5 frames a second
  // the encoder takes up to 5 waiting frames.
  const CompressionChoice best{VideoCodec::kH264, 100};
  ASSERT_EQ(StartAvi(writer, path, 5, best, 1280, 720), QString());
  QImage pictures[2] = {QImage(1280, 720, QImage::Format_BGR888),
                        QImage(1280, 720, QImage::Format_BGR888)};
  QRandomGenerator noise(7);
  for (QImage& picture : pictures) {
    noise.fillRange(reinterpret_cast<quint32*>(picture.bits()),
                    static_cast<qsizetype>(picture.sizeInBytes() / 4));
  }
  constexpr std::uint32_t kFlood = 60;
  for (std::uint32_t n = 1; n <= kFlood; ++n) {
    ASSERT_EQ(writer.writeFrame(n, pictures[n % 2]), QString());
  }
  const std::uint64_t dropped = writer.droppedFrames();
  EXPECT_GT(dropped, 0U);
  ASSERT_EQ(writer.close(), QString());
  EXPECT_EQ(test::Ffprobe(path).readFrames, static_cast<int>(kFlood - dropped));

  // A burst that must be kept whole (the frames from before a motion) waits
  // for room instead.
  const QString burst = dir.path(QStringLiteral("burst.mp4"));
  ASSERT_EQ(StartAvi(writer, burst, kFps, kH264, 640, 480), QString());
  for (std::uint32_t n = 1; n <= 60; ++n) {
    writer.waitForRoom();
    ASSERT_EQ(writer.writeFrame(n, NumberedFrame(n, 640, 480)), QString());
  }
  EXPECT_EQ(writer.droppedFrames(), 0U);
  ASSERT_EQ(writer.close(), QString());
  const std::vector<test::DecodedFrame> frames = test::GstDecodeAll(burst);
  ASSERT_EQ(frames.size(), 60U);
  EXPECT_EQ(frames.back().number, 60);
}

// ffprobe reads every fragment; GStreamer's players take the length from
// the header and find fragments through the index at the end, which names
// each fragment that begins with a key frame (at least one every 2 s).
TEST_F(Mp4WriterTest, AFinishedClipTellsItsLengthAndIndexesItsKeyFrames) {
  GstMp4Writer writer;
  const QString path = dir.path(QStringLiteral("length.mp4"));
  ASSERT_EQ(Record(writer, path, 1, 75), QString());

  const test::FfprobeStream probe = test::Ffprobe(path);
  ASSERT_TRUE(probe.ok) << probe.errors.toStdString();
  EXPECT_EQ(probe.readFrames, 75);
  EXPECT_NEAR(probe.duration, 75.0 / kFps, 1.0 / kFps);
  EXPECT_NEAR(test::GstDiscoveredSeconds(path), probe.duration, 1.0 / kFps);
  EXPECT_GE(probe.keyPacketPts.size(), 3U);
  EXPECT_EQ(test::FfmpegIndexedFragmentTimes(path), probe.keyPacketPts);
  EXPECT_EQ(probe.errors, QString());
}

TEST(Mp4Quality, MapsOneToHundredOntoTheEncodersScale) {
  EXPECT_EQ(GstMp4Writer::quantizerFor(1), 51);
  EXPECT_EQ(GstMp4Writer::quantizerFor(75), 23);
  EXPECT_EQ(GstMp4Writer::quantizerFor(100), 13);
  EXPECT_EQ(GstMp4Writer::quantizerFor(-5), 51);
  EXPECT_LT(GstMp4Writer::quantizerFor(90), GstMp4Writer::quantizerFor(60));
}

TEST_F(Mp4WriterTest, AKilledRecordingKeepsEveryFrameOlderThanTwoSeconds) {
  const QString path = dir.path(QStringLiteral("killed.mp4"));
  test::WriteHelperProcess helper;
  ASSERT_TRUE(helper.start(path, kFps, QStringLiteral("h264")));
  ASSERT_GE(helper.waitForFrames(30), 30);
  const int safe = helper.reported();
  ASSERT_GT(helper.waitForFrames(safe + 2 * static_cast<int>(kFps)), safe);
  helper.kill();

  const test::FfprobeStream probe = test::Ffprobe(path);
  ASSERT_TRUE(probe.ok) << probe.errors.toStdString();
  EXPECT_GE(probe.readFrames, safe);
  QString error;
  const std::vector<test::DecodedFrame> frames = test::GstDecodeAll(path, &error);
  ASSERT_GE(static_cast<int>(frames.size()), safe) << error.toStdString();
  for (int i = 0; i < safe; ++i) {
    EXPECT_EQ(frames[static_cast<std::size_t>(i)].number, i + 1) << "frame " << i;
  }
}

TEST_F(Mp4WriterTest, AFullDiskFailsAWriteAndKeepsTheFilePlayable) {
  GstMp4Writer writer;
  const QString path = dir.path(QStringLiteral("full.mp4"));
  ASSERT_EQ(StartAvi(writer, path, kFps, kH264), QString());
  QString error;
  {
    const test::FileSizeLimit limit(20'000);
    for (std::uint32_t n = 1; n <= 600 && error.isEmpty(); ++n) {
      // Frames that differ everywhere, so the fragments are large.
      QImage frame = NumberedFrame(n, test::kAviTestWidth, test::kAviTestHeight);
      for (int y = 0; y < frame.height(); y += 2) {
        frame.scanLine(y)[(n * 7) % (frame.width() * 3)] ^= 0xFF;
      }
      error = writer.writeFrame(n, frame);
      if (error.isEmpty() && n % 15 == 0) QThread::msleep(50);  // let fragments reach the file
    }
  }
  EXPECT_TRUE(error.contains(QStringLiteral("full.mp4"))) << error.toStdString();
  writer.close();
  const test::FfprobeStream probe = test::Ffprobe(path);
  ASSERT_TRUE(probe.ok) << probe.errors.toStdString();
  EXPECT_GT(probe.readFrames, 0);
}

}  // namespace
}  // namespace vigilor
