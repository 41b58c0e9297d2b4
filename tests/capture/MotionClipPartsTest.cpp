/*
 * Tests two helpers used around motion clips. ClipFileName builds a clip's path by putting a
 * fixed-format start time between the video file's base name and its extension, and adds a number
 * when a callback reports the name as taken. PreMotionBuffer holds frames, oldest first, under
 * both a frame-count limit and a byte cap. The buffer tests use frames that only report a size, so
 * the byte accounting is checked without allocating images.
 */
#include "ClipNaming.h"
#include "PreMotionBuffer.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Each test frame's timestamp is this start plus 100 ms per frame number.
const QDateTime kStart(QDate(2026, 12, 5), QTime(9, 2, 7));

TEST(ClipFileName, PutsTheStartBetweenNameAndExtensionAndCountsTakenNames) {
  // The third case shows that only the last dot of the file name splits off the extension; a dot
  // in a directory name does not.
  const struct {
    const char* videoFile;
    QStringList taken;
    const char* expected;
  } cases[] = {
      {"/cam/door.avi", {}, "/cam/door 2026-12-05 09-02-07.avi"},
      {"/cam/door", {}, "/cam/door 2026-12-05 09-02-07"},
      {"/my.cam/door.old.avi", {}, "/my.cam/door.old 2026-12-05 09-02-07.avi"},
      {"/cam/door.avi",
       {QStringLiteral("/cam/door 2026-12-05 09-02-07.avi")},
       "/cam/door 2026-12-05 09-02-07 (2).avi"},
      {"/cam/door.avi",
       {QStringLiteral("/cam/door 2026-12-05 09-02-07.avi"),
        QStringLiteral("/cam/door 2026-12-05 09-02-07 (2).avi")},
       "/cam/door 2026-12-05 09-02-07 (3).avi"},
  };
  for (const auto& c : cases) {
    // The callback answers from this set, so the (2) or (3) suffix follows from how many of the
    // numbered names are already taken.
    const QSet<QString> taken(c.taken.begin(), c.taken.end());
    EXPECT_EQ(ClipFileName(QString::fromUtf8(c.videoFile), kStart,
                           [&](const QString& name) { return taken.contains(name); }),
              QString::fromUtf8(c.expected))
        << c.videoFile;
  }
}

TEST(ClipFileName, IgnoresTheLocaleAndUsesTwentyFourHours) {
  // The default locale is saved and restored so the Arabic locale set here does not reach later
  // tests.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  const QString name =
      ClipFileName(QStringLiteral("/cam/door.avi"), QDateTime(QDate(2026, 1, 2), QTime(23, 4, 5)),
                   [](const QString&) { return false; });
  QLocale::setDefault(saved);
  EXPECT_EQ(name, QStringLiteral("/cam/door 2026-01-02 23-04-05.avi"));
}

// A frame that only claims a size, so the cap is tested without the memory.
struct SizedFrame final : DeliveredFrame {
  SizedFrame(std::size_t size, int n) : bytes(size), number(n) {}
  std::size_t byteSize() const override { return bytes; }
  std::size_t bytes;
  int number;
};

// A frame numbered n is stamped n * 100 ms after kStart, so frame 3 is at 300 ms, which
// KeepsTheNewestFramesOldestFirst checks.
KeptFrame Frame(std::size_t bytes, int number) {
  return {std::make_shared<SizedFrame>(bytes, number), kStart.addMSecs(number * 100)};
}

std::vector<int> Numbers(const std::vector<KeptFrame>& frames) {
  std::vector<int> numbers;
  for (const KeptFrame& kept : frames) {
    // The cast holds because every frame in these tests is built by Frame as a SizedFrame.
    numbers.push_back(dynamic_cast<const SizedFrame&>(*kept.frame).number);
  }
  return numbers;
}

TEST(PreMotionBuffer, KeepsTheNewestFramesOldestFirst) {
  // The constructor argument acts as the byte cap. Five 10-byte frames never reach 1000, so only
  // the frame limit of 3 applies.
  PreMotionBuffer buffer(1000);
  buffer.setFrameLimit(3);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(buffer.keep(Frame(10, n)), PreMotionBuffer::Kept::kKept);
  }
  EXPECT_EQ(buffer.bytes(), 30U);
  const std::vector<KeptFrame> frames = buffer.takeAll();
  // Five frames were kept under a limit of three, so frames 1 and 2 were pushed out and the rest
  // come back oldest first.
  EXPECT_EQ(Numbers(frames), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(frames.front().taken, kStart.addMSecs(300));
  EXPECT_EQ(buffer.size(), 0U);
  EXPECT_EQ(buffer.bytes(), 0U);

  buffer.keep(Frame(10, 6));
  EXPECT_EQ(Numbers(buffer.takeAll()), std::vector<int>{6}) << "taking all starts afresh";
}

TEST(PreMotionBuffer, TheMemoryCapPushesOutTheOldestAndSaysSo) {
  PreMotionBuffer buffer(100);
  buffer.setFrameLimit(50);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(buffer.keep(Frame(30, n)), PreMotionBuffer::Kept::kKept);
  }
  // Three 30-byte frames make 90 bytes. A fourth would make 120, so the oldest frame goes and the
  // call reports kCapped instead of kKept.
  EXPECT_EQ(buffer.keep(Frame(30, 4)), PreMotionBuffer::Kept::kCapped);
  EXPECT_LE(buffer.bytes(), 100U);
  // A frame exactly the size of the cap leaves room for nothing else, so the total ends at exactly
  // 100.
  EXPECT_EQ(buffer.keep(Frame(100, 5)), PreMotionBuffer::Kept::kCapped);
  EXPECT_EQ(buffer.bytes(), 100U);
  EXPECT_EQ(buffer.keep(Frame(101, 6)), PreMotionBuffer::Kept::kCapped)
      << "a frame over the whole cap";
  EXPECT_LE(buffer.bytes(), 100U);
}

TEST(PreMotionBuffer, ALimitOfNoFramesKeepsNothingAndALowerLimitDropsTheOldest) {
  // The first keep on a default-built buffer holds nothing, which shows the frame limit starts at
  // zero until setFrameLimit is called.
  PreMotionBuffer buffer;
  buffer.keep(Frame(10, 1));
  EXPECT_EQ(buffer.size(), 0U);
  buffer.setFrameLimit(4);
  for (int n = 1; n <= 4; ++n) buffer.keep(Frame(10, n));
  // Lowering the limit trims the buffer at once, dropping frames 1 and 2 and leaving 20 bytes.
  buffer.setFrameLimit(2);
  EXPECT_EQ(buffer.bytes(), 20U);
  EXPECT_EQ(Numbers(buffer.takeAll()), (std::vector<int>{3, 4}));
}

}  // namespace
}  // namespace vigilor
