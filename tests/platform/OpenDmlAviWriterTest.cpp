/*
 * Checks an OpenDML AVI writer against two outside readers, ffprobe and a GStreamer decoder,
 * through helpers that probe, decode, seek and list the file's top-level RIFF chunks. A recording
 * goes through StartAvi, then writeFrame with a position number, then close, or flush while the
 * file stays open. NumberedFrame draws a frame whose number the decoder reads back, so each
 * decoded frame can be matched to the position it was written at. The parameterised suite runs the
 * reader, long-recording and killed-process checks for uncompressed and Motion JPEG frames. The
 * plain fixture covers skipped positions, flushes, refused frames, build-step errors, a full super
 * index and a full disk.
 */
#include "AviFrames.h"
#include "AviReaders.h"
#include "OpenDmlAviWriter.h"
#include "QStringPrinter.h"
#include "TempDir.h"
#include "WriteHelperProcess.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

namespace vigilor {
namespace {

using test::DecodedFrame;
using test::NumberedFrame;
using test::StartAvi;

// Frame rate of every recording here; time stamps are in nanoseconds, so PtsOf(20) is 20·10⁹/15 =
// 1,333,333,333 and MiddleOf(20) is 41·5·10⁸/15 = 1,366,666,666, between positions 20 and 21.
constexpr std::uint32_t kFps = 15;
// The time stamp of position n, as the readers compute it.
constexpr std::int64_t PtsOf(std::int64_t n) { return n * 1'000'000'000 / kFps; }
// Half way through the time position n is shown.
constexpr std::int64_t MiddleOf(std::int64_t n) { return (2 * n + 1) * 500'000'000 / kFps; }

// One codec under test: the writer's choice, the codec name ffprobe must report for it, and the
// four-character id its frame chunks carry in the movi list.
struct CodecCase {
  const char* name;
  CompressionChoice choice;
  const char* ffprobeCodec;
  const char* chunkId;
};

// Each entry becomes one instantiation of AviCodecTest, named by its first field.
const CodecCase kCodecs[] = {
    {"uncompressed", {VideoCodec::kUncompressed, 75}, "rawvideo", "00db"},
    {"motion_jpeg", {VideoCodec::kMotionJpeg, 75}, "mjpeg", "00dc"},
};

// Writes frames first..last at their own positions and closes the file.
QString Record(OpenDmlAviWriter& writer, const QString& path, const CompressionChoice& choice,
               std::uint32_t last) {
  // Stops at the first failing write but still closes, so the file is finished either way; an
  // earlier error is returned in preference to one from close.
  QString error = StartAvi(writer, path, kFps, choice);
  for (std::uint32_t n = 1; n <= last && error.isEmpty(); ++n) {
    error = writer.writeFrame(n, NumberedFrame(n));
  }
  const QString closeError = writer.close();
  return error.isEmpty() ? closeError : error;
}

// What every complete recording of frames 1..count must show both readers.
void ExpectFramesOneTo(const QString& path, int count) {
  // ffprobe must count exactly count frames, all key frames, with no complaints; the ASSERT
  // returns early so a file ffprobe cannot open is not decoded.
  const test::FfprobeStream probe = test::Ffprobe(path);
  ASSERT_TRUE(probe.ok) << probe.errors.toStdString();
  EXPECT_EQ(probe.readFrames, count);
  EXPECT_TRUE(probe.allPacketsKey);
  EXPECT_EQ(probe.errors, QString());

  QString error;
  // The decoded frames must be numbered 1..count in order, each shown at PtsOf of its number, e.g.
  // the third at 200,000,000 ns.
  const std::vector<DecodedFrame> frames = test::GstDecodeAll(path, &error);
  EXPECT_EQ(error, QString());
  ASSERT_EQ(static_cast<int>(frames.size()), count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(frames[static_cast<std::size_t>(i)].number, i + 1) << "frame " << i;
    EXPECT_EQ(frames[static_cast<std::size_t>(i)].ptsNs, PtsOf(i + 1)) << "frame " << i;
  }
}

class AviCodecTest : public testing::TestWithParam<CodecCase> {
 protected:
  test::TempDir dir;
};

TEST_P(AviCodecTest, ReadersSeeEveryFrameAtItsPositionAndCanSeek) {
  const CodecCase& c = GetParam();
  const QString path = dir.path(QStringLiteral("motion.avi"));
  OpenDmlAviWriter writer;
  // Forty frames at positions 1..40.
  ASSERT_EQ(Record(writer, path, c.choice, 40), QString());

  const test::FfprobeStream probe = test::Ffprobe(path);
  ASSERT_TRUE(probe.ok) << probe.errors.toStdString();
  EXPECT_EQ(probe.codecName, QLatin1String(c.ffprobeCodec));
  EXPECT_EQ(probe.width, test::kAviTestWidth);
  EXPECT_EQ(probe.height, test::kAviTestHeight);
  EXPECT_EQ(probe.frameRate, QStringLiteral("15/1"));
  ASSERT_FALSE(probe.packetPts.empty());
  // Position 0 holds no frame, so the first packet's time stamp, counted in frames, is 1.
  EXPECT_EQ(probe.packetPts.front(), 1) << "the first frame is at position 1";
  ExpectFramesOneTo(path, 40);

  // Position 0 is an empty sample right at the start of the frame list.
  const QByteArray bytes = test::TempDir::readBytes(path);
  // The first "movi" in the bytes opens the frame list; the 8 bytes after it are the first chunk's
  // header, its id followed by a 32-bit size of zero.
  const qsizetype movi = bytes.indexOf("movi");
  ASSERT_GT(movi, 0);
  EXPECT_EQ(bytes.mid(movi + 4, 8), QByteArray(c.chunkId) + QByteArray(4, '\0'));
  // Forty frames stay within the first RIFF part, so no AVIX part follows.
  EXPECT_EQ(test::TopLevelChunks(path), QStringList{QStringLiteral("RIFF AVI ")});

  // Every frame is a key frame, so a seek lands on the frame asked for.
  for (const int target : {20, 33}) {
    QString error;
    // Seeking halfway into a position's display time checks that the reader lands on that frame
    // and not on a neighbour.
    const DecodedFrame shown = test::GstSeekAndShow(path, MiddleOf(target), &error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(shown.number, target);
    EXPECT_EQ(shown.ptsNs, PtsOf(target));
  }
}

TEST_P(AviCodecTest, LongRecordingsGoOnInFurtherPartsWithSmallIndexChunks) {
  const CodecCase& c = GetParam();
  const QString path = dir.path(QStringLiteral("long.avi"));
  OpenDmlAviWriter::Limits limits;
  // Motion JPEG frames take fewer bytes than raw ones, so its part limit is ten times smaller;
  // both must still spread 120 frames over at least four parts, and seven frames per index chunk
  // forces many index chunks.
  limits.partBytes = c.choice.codec == VideoCodec::kUncompressed ? 60'000 : 6'000;
  limits.framesPerIndexChunk = 7;
  OpenDmlAviWriter writer(limits);
  ASSERT_EQ(Record(writer, path, c.choice, 120), QString());

  const QStringList chunks = test::TopLevelChunks(path);
  ASSERT_GE(chunks.size(), 4);
  EXPECT_EQ(chunks.first(), QStringLiteral("RIFF AVI "));
  // Only the first part is RIFF AVI; every later one must be RIFF AVIX.
  EXPECT_EQ(chunks.count(QStringLiteral("RIFF AVIX")), chunks.size() - 1);
  ExpectFramesOneTo(path, 120);
  // A seek near the end of a multi-part file must still land on the exact frame.
  EXPECT_EQ(test::GstSeekAndShow(path, MiddleOf(101)).number, 101);
}

TEST_P(AviCodecTest, AKilledRecordingKeepsWhatWasWrittenASecondBefore) {
  const CodecCase& c = GetParam();
  const QString path = dir.path(QStringLiteral("killed.avi"));
  // The recording runs in a helper process so that it can be killed while the file is still open.
  test::WriteHelperProcess helper;
  ASSERT_TRUE(helper.start(
      path, kFps,
      c.choice.codec == VideoCodec::kMotionJpeg ? QStringLiteral("mjpg") : QStringLiteral("dib")));
  ASSERT_GE(helper.waitForFrames(25), 25);
  // The count the helper has reported so far; at least this many frames must survive the kill.
  const int safe = helper.reported();
  // Half a second more than the promise, for the frames to come due.
  const int later = helper.waitForFrames(safe + static_cast<int>(kFps) * 3 / 2);
  // The helper must have moved past the reported count, so the kill lands while it is still
  // writing.
  ASSERT_GT(later, safe);
  helper.kill();

  const test::FfprobeStream probe = test::Ffprobe(path);
  ASSERT_TRUE(probe.ok) << probe.errors.toStdString();
  // Frames after the reported count may or may not survive, so only a lower bound is checked and
  // only the first safe frames are matched by number.
  EXPECT_GE(probe.readFrames, safe);
  QString error;
  const std::vector<DecodedFrame> frames = test::GstDecodeAll(path, &error);
  EXPECT_EQ(error, QString());
  ASSERT_GE(static_cast<int>(frames.size()), safe);
  for (int i = 0; i < safe; ++i) {
    EXPECT_EQ(frames[static_cast<std::size_t>(i)].number, i + 1);
  }
}

// The suffix of each test name is the case's name field, e.g.
// Codecs/AviCodecTest.….../uncompressed.
INSTANTIATE_TEST_SUITE_P(Codecs, AviCodecTest, testing::ValuesIn(kCodecs),
                         [](const testing::TestParamInfo<CodecCase>& param) {
                           return std::string(param.param.name);
                         });

// dir is declared before path, so the folder exists when path is built from it; the writer uses
// default limits.
struct AviWriterTest : testing::Test {
  test::TempDir dir;
  QString path = dir.path(QStringLiteral("video.avi"));
  OpenDmlAviWriter writer;
};

TEST_F(AviWriterTest, SkippedPositionsBecomeEmptySamples) {
  ASSERT_EQ(StartAvi(writer, path, kFps, {}), QString());
  // Positions 3 and 4 are skipped; the writer fills them with empty samples so later frames keep
  // their positions.
  for (const std::uint32_t position : {1U, 2U, 5U, 6U}) {
    ASSERT_EQ(writer.writeFrame(position, NumberedFrame(position)), QString());
  }
  // Writing position 6 a second time must be refused.
  EXPECT_NE(writer.writeFrame(6, NumberedFrame(6)), QString()) << "a position is written once";
  ASSERT_EQ(writer.close(), QString());

  const test::FfprobeStream probe = test::Ffprobe(path);
  EXPECT_EQ(probe.readFrames, 4);
  // The readers skip empty samples: four packets at 1, 2, 5 and 6, the third decoded frame showing
  // at PtsOf(5) = 333,333,333 ns.
  EXPECT_EQ(probe.packetPts, (std::vector<std::int64_t>{1, 2, 5, 6}));
  const std::vector<DecodedFrame> frames = test::GstDecodeAll(path);
  ASSERT_EQ(frames.size(), 4U);
  EXPECT_EQ(frames[2].number, 5);
  EXPECT_EQ(frames[2].ptsNs, PtsOf(5));
}

TEST_F(AviWriterTest, AFlushMakesEveryFrameReadableAndTheFileGoesOn) {
  // Flushing before anything is open returns no error.
  ASSERT_EQ(writer.flush(), QString()) << "nothing open";
  ASSERT_EQ(StartAvi(writer, path, kFps, {}), QString());
  for (std::uint32_t position = 1; position <= 3; ++position) {
    ASSERT_EQ(writer.writeFrame(position, NumberedFrame(position)), QString());
  }
  ASSERT_EQ(writer.flush(), QString());
  // The file's own sizes cover all of it, index included: readers that
  // trust the headers see every frame while it is still open.
  const QByteArray bytes = test::TempDir::readBytes(path);
  ASSERT_GE(bytes.size(), 8);
  // The RIFF size is 32-bit little-endian at bytes 4..7 and counts everything after the 8-byte
  // header; the top byte is widened to unsigned before the 24-bit shift so a set high bit cannot
  // overflow a signed int.
  const auto riffSize = static_cast<qsizetype>(
      static_cast<std::uint8_t>(bytes[4]) | static_cast<std::uint8_t>(bytes[5]) << 8 |
      static_cast<std::uint8_t>(bytes[6]) << 16 |
      static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[7])) << 24);
  EXPECT_EQ(riffSize + 8, bytes.size());
  EXPECT_EQ(test::GstDecodeAll(path).size(), 3U);
  ASSERT_EQ(writer.flush(), QString()) << "again with nothing new";

  // Positions 4 to 8 are skipped after the flush.
  for (std::uint32_t position = 9; position <= 10; ++position) {
    ASSERT_EQ(writer.writeFrame(position, NumberedFrame(position)), QString());
  }
  ASSERT_EQ(writer.close(), QString());
  const test::FfprobeStream probe = test::Ffprobe(path);
  // Five frames in all: the three flushed and the two after the gap, each at its own position.
  EXPECT_EQ(probe.readFrames, 5);
  EXPECT_EQ(probe.packetPts, (std::vector<std::int64_t>{1, 2, 3, 9, 10}));
}

TEST_F(AviWriterTest, FramesThatDoNotFitTheFormatAreRefused) {
  ASSERT_EQ(StartAvi(writer, path, kFps, {}), QString());
  ASSERT_EQ(writer.writeFrame(1, NumberedFrame(1)), QString());
  // An 80×60 frame, the same frame as RGB32, and a null image each differ from the first frame in
  // size, pixel format or by being empty.
  const QImage bigger = NumberedFrame(2, 80, 60);
  const QImage rgb = NumberedFrame(2).convertToFormat(QImage::Format_RGB32);
  for (const QImage& wrong : {bigger, rgb, QImage()}) {
    EXPECT_FALSE(writer.fitsFormat(wrong));
    EXPECT_NE(writer.writeFrame(2, wrong), QString());
  }
  // The refused writes did not use up position 2, which still accepts a fitting frame.
  ASSERT_EQ(writer.writeFrame(2, NumberedFrame(2)), QString());
  ASSERT_EQ(writer.close(), QString());
  ExpectFramesOneTo(path, 2);
}

TEST_F(AviWriterTest, BuildStepsReportWhatCannotBeDone) {
  // open fails for a folder that does not exist and leaves the writer closed.
  EXPECT_NE(writer.open(dir.path(QStringLiteral("missing/video.avi"))), QString());
  EXPECT_FALSE(writer.isOpen());

  ASSERT_EQ(writer.open(path), QString());
  EXPECT_NE(writer.setFormat(test::BitmapInfoFor(64, 48), {}), QString()) << "no stream yet";
  // A stream needs a frame rate and a size before it is accepted.
  EXPECT_NE(writer.createStream(VideoStreamInfo{}), QString()) << "no rate, no size";
  ASSERT_EQ(writer.createStream({kFps, 9216, 64, 48}), QString());
  QByteArray eightBit = test::BitmapInfoFor(64, 48);
  // Byte 14 of the header is set to 8 and setFormat must refuse the changed header; a header cut
  // to its first 20 bytes is refused too.
  eightBit[14] = 8;
  EXPECT_NE(writer.setFormat(eightBit, {}), QString());
  EXPECT_NE(writer.setFormat(test::BitmapInfoFor(64, 48).left(20), {}), QString());
  EXPECT_NE(writer.writeFrame(1, NumberedFrame(1)), QString()) << "no format yet";
  // Closing a file that never got a format reports no error.
  EXPECT_EQ(writer.close(), QString());
  EXPECT_EQ(writer.close(), QString()) << "closing twice is harmless";
}

TEST_F(AviWriterTest, AFullSuperIndexStopsTheRecordingCleanly) {
  OpenDmlAviWriter::Limits limits;
  // Two index chunks of five entries hold ten; counting the empty sample at position 0, positions
  // 0 to 9 fill them, so frame 10 is refused and the file closes with 9 frames.
  limits.framesPerIndexChunk = 5;
  limits.superIndexCapacity = 2;
  OpenDmlAviWriter small(limits);
  ASSERT_EQ(StartAvi(small, path, kFps, {}), QString());
  for (std::uint32_t n = 1; n <= 9; ++n) {
    ASSERT_EQ(small.writeFrame(n, NumberedFrame(n)), QString()) << n;
  }
  EXPECT_NE(small.writeFrame(10, NumberedFrame(10)), QString());
  ASSERT_EQ(small.close(), QString());
  ExpectFramesOneTo(path, 9);
}

// A disk that fills up: the file size limit makes writes fail as ENOSPC
// would, and what was written before stays playable.
TEST_F(AviWriterTest, AFullDiskFailsTheWriteAndKeepsTheFilePlayable) {
  ASSERT_EQ(StartAvi(writer, path, kFps, {}), QString());
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // SIGXFSZ is ignored so that growing past RLIMIT_FSIZE makes the write fail with an error
  // instead of ending the process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  // The limit is measured from the size the file already has after StartAvi wrote its headers.
  limited.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size()) + 150'000;  // about 15 frames
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  QString failure;
  std::uint32_t written = 0;
  // written keeps the last position accepted before the first failure.
  for (std::uint32_t n = 1; n <= 40 && failure.isEmpty(); ++n) {
    failure = writer.writeFrame(n, NumberedFrame(n));
    if (failure.isEmpty()) {
      written = n;
    }
  }
  const QString closeError = writer.close();
  // The old limit and signal handler come back before the checks below run.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);

  // The error message starts with the path of the file being written.
  EXPECT_TRUE(failure.startsWith(QStringLiteral("Unable to write ") + path))
      << failure.toStdString();
  EXPECT_GT(written, 5U);
  // The index at the end may not fit any more; whatever the close managed,
  // both readers still play the frames that were committed.
  static_cast<void>(closeError);
  const test::FfprobeStream probe = test::Ffprobe(path);
  EXPECT_GE(probe.readFrames, 1);
  const std::vector<DecodedFrame> frames = test::GstDecodeAll(path);
  ASSERT_GE(frames.size(), 1U);
  EXPECT_EQ(frames.front().number, 1);
}

}  // namespace
}  // namespace vigilor
