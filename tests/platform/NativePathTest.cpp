#include "ByteText.h"
#include "LibJpegReader.h"
#include "LibJpegWriter.h"
#include "NativeFile.h"
#include "TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

namespace vigilor {
namespace {

// Names the way the file system holds them, mapped to text.
QStringList ListFolder(const QString& folder) {
  QStringList names;
  DIR* dir = ::opendir(nativePath(folder).constData());
  if (dir == nullptr) {
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") {
      names << textFromBytes(name);
    }
  }
  ::closedir(dir);
  return names;
}

TEST(NativePathTest, EveryByteStringMapsToTextAndBackUnchanged) {
  const struct {
    const char* name;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"ascii", "/cam/door.jpg", QStringLiteral("/cam/door.jpg")},
      {"utf8", "/cam/caf\xC3\xA9.jpg", QStringLiteral("/cam/caf\u00E9.jpg")},
      {"latin1", "/cam/caf\xE9.jpg",
       QStringLiteral("/cam/caf") + QChar(0xDCE9) + QStringLiteral(".jpg")},
      {"cut utf8", "a\xE2\x82", QStringLiteral("a") + QChar(0xDCE2) + QChar(0xDC82)},
      {"overlong", "\xC0\xAF", QString(QChar(0xDCC0)) + QChar(0xDCAF)},
      {"surrogate bytes", "\xED\xB3\xA9", QString(QChar(0xDCED)) + QChar(0xDCB3) + QChar(0xDCA9)},
      {"four bytes", "\xF0\x9F\x93\xB7", QString::fromUtf8("\xF0\x9F\x93\xB7")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textFromBytes(c.bytes), c.text) << c.name;
    EXPECT_EQ(bytesFromText(c.text), c.bytes) << c.name;
    EXPECT_EQ(nativePath(c.text), c.bytes) << c.name;
  }
}

// A name from an older settings file, in Latin-1, reaches the disk as the
// very bytes the file held, reads back, and lists under the same text.
TEST(NativePathTest, ASnapshotNamedInLatin1IsWrittenReadAndListedUnderItsOwnName) {
  test::TempDir dir;
  const QString name = QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".jpg");
  const QString path = dir.path(name);
  LibJpegWriter writer;
  QImage frame(32, 24, QImage::Format_BGR888);
  frame.fill(Qt::blue);

  ASSERT_EQ(writer.write(frame, path), QString());

  EXPECT_EQ(::access((nativePath(dir.path()) + "/caf\xE9.jpg").constData(), F_OK), 0);
  EXPECT_EQ(ListFolder(dir.path()), QStringList{name});
  QImage decoded;
  EXPECT_TRUE(readJpeg(path, decoded));
  EXPECT_EQ(decoded.size(), frame.size());
}

}  // namespace
}  // namespace vigilor
