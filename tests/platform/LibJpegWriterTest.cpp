/*
 * Exercises LibJpegWriter::write, which returns an empty string on success and otherwise "Unable
 * to write <path>: <reason>", together with standardQuantTables and readJpeg. Frames come from the
 * test builders, files are decoded back and compared with the frame, and after each write the
 * folder listing is checked so that no stray or partial file is left and a failed write keeps the
 * previous snapshot. Failure cases run as a parameterised suite, and one test runs writes through
 * test::runUnprivileged in a folder locked around the file, showing an existing file is rewritten
 * in place while a new one is refused.
 */
#include "LibJpegWriter.h"

#include "FrameBuilders.h"
#include "JpegChecks.h"
#include "LibJpegReader.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vigilor {
namespace {

using test::GradientFrame;
using test::IsSnapshotJpeg;
using test::MeanError;
using test::SolidFrame;
using test::TempDir;

// Hidden files are listed too, so a leftover hidden file fails the exact-listing checks; sorting
// by name keeps those comparisons stable.
QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(StandardQuantTables, QualityNinetyIsTheScaledBaseTable) {
  const auto q90 = standardQuantTables(90);
  // Base luminance 16 and chrominance 17 at scale 20 %, rounded.
  EXPECT_EQ(q90[0][0], 3);
  EXPECT_EQ(q90[1][0], 3);
  // Quality must actually change the tables, not merely be accepted.
  EXPECT_NE(q90, standardQuantTables(75));
}

TEST(LibJpegWriter, WritesABaselineColourFileOfTheFramesSize) {
  TempDir dir;
  LibJpegWriter writer;
  // 322 pixels make rows of 966 bytes padded to 968, as cameras deliver them.
  const QImage frame = GradientFrame(322, 241);
  // Each following row starts two bytes later than width times three, so only a writer that steps
  // by bytesPerLine reproduces the picture.
  ASSERT_EQ(frame.bytesPerLine(), 968);
  const QString path = dir.path(QStringLiteral("door.jpg"));

  ASSERT_EQ(writer.write(frame, path), QString());

  QImage decoded;
  ASSERT_TRUE(IsSnapshotJpeg(path, frame.size(), &decoded));
  // Compression is lossy, so the decoded picture is compared by mean error, which must stay below
  // 4.
  EXPECT_LT(MeanError(decoded, frame), 4.0);
  // Only the target exists afterwards, with no temporary file left beside it.
  EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("door.jpg")});
}

TEST(LibJpegWriter, KeepsColoursInTheirChannels) {
  TempDir dir;
  LibJpegWriter writer;
  struct Case {
    QImage frame;
    QColor expected;
  };
  // A Format_RGB32 frame, so a 32-bit layout is checked as well as the builders' frames.
  QImage rgb32(48, 32, QImage::Format_RGB32);
  rgb32.fill(QColor(0, 0, 255));
  for (const Case& c :
       {Case{SolidFrame(48, 32, 0, 0, 255), QColor(255, 0, 0)},
        Case{SolidFrame(48, 32, 255, 0, 0), QColor(0, 0, 255)}, Case{rgb32, QColor(0, 0, 255)}}) {
    const QString path = dir.path(QStringLiteral("colour.jpg"));
    ASSERT_EQ(writer.write(c.frame, path), QString());
    QImage decoded;
    ASSERT_TRUE(readJpeg(path, decoded));
    const QColor centre = decoded.pixelColor(24, 16);
    // A tolerance of 4 per channel allows for compression.
    EXPECT_NEAR(centre.red(), c.expected.red(), 4);
    EXPECT_NEAR(centre.green(), c.expected.green(), 4);
    EXPECT_NEAR(centre.blue(), c.expected.blue(), 4);
  }
}

TEST(LibJpegWriter, ReplacesAnExistingFile) {
  TempDir dir;
  LibJpegWriter writer;
  const QString path = dir.path(QStringLiteral("door.jpg"));
  // 100000 bytes, far more than a 16 by 16 JPEG, so old bytes left after the new data would show.
  TempDir::writeBytes(path, QByteArray(100000, 'x'));

  ASSERT_EQ(writer.write(SolidFrame(16, 16, 1, 2, 3), path), QString());

  EXPECT_TRUE(IsSnapshotJpeg(path, QSize(16, 16)));
  EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("door.jpg")});
}

// name becomes the test's suffix; reason is the system's error text expected after the path in the
// message.
struct FailureCase {
  const char* name;
  const char* relativePath;
  const char* reason;
};

class WriteFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailureTest, NamesTheFileAndTheReasonAndLeavesNothingBehind) {
  TempDir dir;
  // A plain file, so "file.txt/door.jpg" leads through something that is not a folder.
  TempDir::writeBytes(dir.path(QStringLiteral("file.txt")), "not a folder");
  const QString path = dir.path(QString::fromUtf8(GetParam().relativePath));
  LibJpegWriter writer;

  const QString message = writer.write(SolidFrame(8, 8, 0, 0, 0), path);

  EXPECT_EQ(
      message,
      QStringLiteral("Unable to write %1: %2").arg(path, QString::fromUtf8(GetParam().reason)));
  // Nothing is created beside the file that was already there, not even in part.
  EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("file.txt")});
}

INSTANTIATE_TEST_SUITE_P(
    LibJpegWriter, WriteFailureTest,
    testing::Values(FailureCase{"MissingFolder", "missing/door.jpg", "No such file or directory"},
                    FailureCase{"FolderIsAFile", "file.txt/door.jpg", "Not a directory"}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// A failed write must not cost the user the previous snapshot.
TEST(LibJpegWriter, FailedWriteKeepsThePreviousFile) {
  TempDir dir;
  LibJpegWriter writer;
  const QString path = dir.path(QStringLiteral("door.jpg"));
  ASSERT_EQ(writer.write(GradientFrame(64, 48), path), QString());
  const QByteArray previous = TempDir::readBytes(path);

  // Wider than the format allows: the codec gives up half way.
  const QString message = writer.write(QImage(70000, 1, QImage::Format_BGR888), path);

  EXPECT_TRUE(message.startsWith(QStringLiteral("Unable to write %1: ").arg(path)));
  // The reason after the prefix must not be empty.
  EXPECT_GT(message.size(), QStringLiteral("Unable to write %1: ").arg(path).size());
  // The earlier snapshot is intact byte for byte, so a codec that fails half way must not have
  // touched it.
  EXPECT_EQ(TempDir::readBytes(path), previous);
  EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("door.jpg")});
}

// A folder that takes no new files: an existing writable snapshot is still
// replaced, as anywhere else; a new one cannot be made and is reported.
TEST(LibJpegWriter, FolderTakingNoNewFilesReplacesAWritableFileInPlace) {
  TempDir dir;
  LibJpegWriter writer;
  const QString path = dir.path(QStringLiteral("door.jpg"));
  ASSERT_EQ(writer.write(GradientFrame(640, 480), path), QString());
  test::lockFolderAroundWritableFile(dir.path(), path);

  // runUnprivileged hands back an int, so each check reports 0 for pass and 1 for fail rather than
  // asserting inside.
  const int replaced = test::runUnprivileged(
      [&] { return writer.write(SolidFrame(32, 24, 0, 0, 255), path).isEmpty() ? 0 : 1; });
  const int refused = test::runUnprivileged([&] {
    const QString other = dir.path(QStringLiteral("new.jpg"));
    return writer.write(SolidFrame(8, 8, 0, 0, 0), other) ==
                   QStringLiteral("Unable to write %1: Permission denied").arg(other)
               ? 0
               : 1;
  });

  // Unlocked before the expectations, so the folder can be listed and the temporary folder removed
  // whatever they find.
  test::unlockFolder(dir.path());
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(refused, 0);
  QImage decoded;
  EXPECT_TRUE(IsSnapshotJpeg(path, QSize(32, 24), &decoded)) << "the longer old file is cut";
  EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("door.jpg")});
}

TEST(LibJpegWriter, RefusesAnEmptyFrame) {
  TempDir dir;
  LibJpegWriter writer;
  const QString path = dir.path(QStringLiteral("door.jpg"));

  const QString message = writer.write(QImage(), path);

  EXPECT_TRUE(message.startsWith(QStringLiteral("Unable to write %1: ").arg(path)));
  // No file is left behind, not even an empty one.
  EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(ReadJpeg, RefusesWhatIsNotAJpegFile) {
  TempDir dir;
  const QString path = dir.path(QStringLiteral("fake.jpg"));
  TempDir::writeBytes(path, "GIF89a and then some");
  // Preset to 4 by 4 so the check below shows that a failed read leaves the output as it was.
  QImage out(4, 4, QImage::Format_BGR888);
  QString error;

  EXPECT_FALSE(readJpeg(path, out, nullptr, &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Unable to read %1: ").arg(path)));
  EXPECT_EQ(out.size(), QSize(4, 4));
  // A missing file, with only the path and the image passed.
  EXPECT_FALSE(readJpeg(dir.path(QStringLiteral("missing.jpg")), out));
}

}  // namespace
}  // namespace vigilor
