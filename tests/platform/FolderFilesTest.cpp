#include "ByteText.h"
#include "FileSizeLimit.h"
#include "FolderFiles.h"
#include "NativeFile.h"
#include "OtherFileSystemDir.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilor::test {
namespace {

// While set, every fsync in this process fails as on a disk that reports a
// write error only when its data is flushed (a failing USB stick, a network
// share). No local file system can be made to do that on demand.
std::atomic<bool> failingSyncs{false};

}  // namespace
}  // namespace vigilor::test

extern "C" int fsync(int fd) {
  if (vigilor::test::failingSyncs) {
    errno = EIO;
    return -1;
  }
  using Fsync = int (*)(int);
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace vigilor::test {
namespace {

QString systemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file;
  return openNativeFile(file, path, QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile file;
  return openNativeFile(file, path, QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool statFile(const QString& path, struct stat& info) {
  return ::stat(nativePath(path).constData(), &info) == 0;
}

// Several copy buffers' worth, so a copy cut short shows.
QByteArray pictureBytes() {
  QByteArray bytes(256 * 1024, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 7) % 251);
  }
  return bytes;
}

// What a failed move must leave: the source as it was, no copy, and the
// system's reason. 0 when all holds (the check may run in a child process,
// where gtest cannot report).
int checkFailedMove(const QString& source, const QString& target, const QByteArray& bytes,
                    const QString& reason) {
  QString error;
  if (moveByCopying(source, target, &error)) {
    return 1;
  }
  if (error != reason) {
    return 2;
  }
  if (readFile(source) != bytes) {
    return 3;
  }
  if (fileExists(target)) {
    return 4;
  }
  return 0;
}

// Moves on one file system through the copy path, so its failures can be
// made real; the folders are open to the unprivileged user that root's
// checks run as.
struct MoveByCopyingTest : testing::Test {
  TempDir dir;
  QString from;
  QString to;
  const QByteArray bytes = pictureBytes();

  void SetUp() override {
    const QByteArray odd = nativePath(dir.path()) + "/";
    from = textFromBytes(odd + "from/caf\xE9 #1.jpg");
    to = textFromBytes(odd + "to/caf\xE9 #1.jpg");
    ASSERT_TRUE(makeFolder(dir.path(QStringLiteral("from")), nullptr));
    ASSERT_TRUE(makeFolder(dir.path(QStringLiteral("to")), nullptr));
    ASSERT_TRUE(writeFile(from, bytes));
    for (const char* folder : {"", "from", "to"}) {
      ::chmod(QFile::encodeName(dir.path(QString::fromLatin1(folder))).constData(), 0777);
    }
    ::chmod(nativePath(from).constData(), 0644);
  }
  // Qt cannot remove names that are not UTF-8.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(nativePath(dir.path()).toStdString(), ignored);
  }
};

TEST_F(MoveByCopyingTest, KeepsBytesModeAndDateAndRemovesTheSource) {
  ::chmod(nativePath(from).constData(), 0640);
  const timespec date[2] = {{981'173'106, 0}, {981'173'106, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, nativePath(from).constData(), date, 0), 0);
  QString error;
  ASSERT_TRUE(moveByCopying(from, to, &error)) << error.toStdString();
  EXPECT_FALSE(fileExists(from));
  EXPECT_EQ(readFile(to), bytes);
  struct stat info {};
  ASSERT_TRUE(statFile(to, info));
  EXPECT_EQ(info.st_mode & 0777, 0640U);
  EXPECT_EQ(info.st_mtim.tv_sec, date[1].tv_sec);
  EXPECT_EQ(info.st_mtim.tv_nsec, date[1].tv_nsec);
}

TEST_F(MoveByCopyingTest, AnyFailureKeepsTheSourceAndLeavesNoCopy) {
  const QString target = to;
  struct Failure {
    const char* what;
    std::function<void()> arrange;
    int reason;
  };
  const Failure failures[] = {
      {"an existing file of that name", [&] { writeFile(target, "other"); }, EEXIST},
      {"a target folder that takes no new file",
       [&] { ::chmod(QFile::encodeName(dir.path(QStringLiteral("to"))).constData(), 0555); },
       EACCES},
      {"a disk that fills up while the copy is written", [] {}, EFBIG},
      {"a disk that fails when the copy is synced", [] { failingSyncs = true; }, EIO},
      {"a source that cannot be removed",
       [&] { ::chmod(QFile::encodeName(dir.path(QStringLiteral("from"))).constData(), 0555); },
       EACCES},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.what);
    failure.arrange();
    const bool existing = fileExists(target);
    // Root passes every permission check, so the move runs as nobody.
    const int outcome = runUnprivileged([&] {
      std::optional<FileSizeLimit> limit;
      if (failure.reason == EFBIG) {
        limit.emplace(64 * 1024);
      }
      return checkFailedMove(from, target, bytes, systemText(failure.reason));
    });
    failingSyncs = false;
    if (existing) {
      EXPECT_EQ(outcome, 4) << "the file that was there stays";
      EXPECT_EQ(readFile(target), QByteArray("other"));
    } else {
      EXPECT_EQ(outcome, 0) << "1 moved, 2 another reason, 3 source changed, 4 copy left";
    }
    // Each case starts from the same two folders.
    for (const char* folder : {"from", "to"}) {
      ::chmod(QFile::encodeName(dir.path(QString::fromLatin1(folder))).constData(), 0777);
    }
    ::unlink(nativePath(target).constData());
    ASSERT_TRUE(writeFile(from, bytes));
  }
}

// Between two file systems, as when a picture is cut on one disk and pasted
// on another.
TEST(MoveWithoutReplacingTest, BetweenFileSystemsCopiesThenRemovesOrKeepsTheSource) {
  TempDir here;
  OtherFileSystemDir there;
  if (!there.isApartFrom(here.path())) {
    GTEST_SKIP() << "no second file system for temporary files";
  }
  const QString from = there.path(QStringLiteral("door.jpg"));
  const QString to = here.path(QStringLiteral("door.jpg"));
  ASSERT_TRUE(writeFile(from, "door"));
  QString error;
  ASSERT_TRUE(moveWithoutReplacing(from, to, &error)) << error.toStdString();
  EXPECT_FALSE(fileExists(from));
  EXPECT_EQ(readFile(to), QByteArray("door"));

  // Back again, but the source cannot be removed: nothing changes.
  ::chmod(QFile::encodeName(here.path()).constData(), 0555);
  ::chmod(QFile::encodeName(there.path()).constData(), 0777);
  ::chmod(nativePath(to).constData(), 0644);
  const int outcome = runUnprivileged([&] {
    QString reason;
    if (moveWithoutReplacing(to, from, &reason)) {
      return 1;
    }
    return reason != systemText(EACCES) ? 2 : fileExists(from) ? 4 : readFile(to) != "door" ? 3 : 0;
  });
  EXPECT_EQ(outcome, 0) << "1 moved, 2 another reason, 3 source changed, 4 copy left";
  ::chmod(QFile::encodeName(here.path()).constData(), 0700);
}

}  // namespace
}  // namespace vigilor::test
