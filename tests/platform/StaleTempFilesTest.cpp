#include "FrameBuilders.h"
#include "LibJpegWriter.h"
#include "TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::GradientFrame;
using test::TempDir;

void makeFile(const QString& path, qint64 ageSeconds) {
  TempDir::writeBytes(path, QByteArrayLiteral("partial"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                               QFileDevice::FileModificationTime));
}

// Temporary files a crash left beside the snapshots go with the next
// snapshot written to that folder; anything else, and a temporary file that
// a write under way may still own, stays.
TEST(StaleTempFiles, NextSnapshotRemovesOnlyOldTemporaryFilesOfItsFolder) {
  TempDir dir;
  TempDir otherDir;
  const QString crashed = dir.path(QStringLiteral(".vigilor-0123456789abcdef.tmp"));
  const QString fresh = dir.path(QStringLiteral(".vigilor-fedcba9876543210.tmp"));
  const QString elsewhere = otherDir.path(QStringLiteral(".vigilor-0000000000000001.tmp"));
  const QStringList unrelated{
      dir.path(QStringLiteral("vigilor-1.tmp")), dir.path(QStringLiteral(".vigilor-1.tmp.jpg")),
      dir.path(QStringLiteral(".other-1.tmp")), dir.path(QStringLiteral("old.jpg"))};
  makeFile(crashed, 3600);
  makeFile(fresh, 5);
  makeFile(elsewhere, 3600);
  for (const QString& path : unrelated) makeFile(path, 3600);
  // A folder of that name is not a temporary file.
  const QString folderLike = dir.path(QStringLiteral(".vigilor-dir.tmp"));
  ASSERT_TRUE(QDir().mkdir(folderLike));
  makeFile(folderLike + QStringLiteral("/inside"), 3600);

  LibJpegWriter writer;
  ASSERT_EQ(writer.write(GradientFrame(32, 24), dir.path(QStringLiteral("new.jpg"))), QString());

  EXPECT_FALSE(QFile::exists(crashed));
  EXPECT_TRUE(QFile::exists(fresh));
  EXPECT_TRUE(QFile::exists(elsewhere)) << "only the folder written to is cleaned";
  for (const QString& path : unrelated) EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
  EXPECT_TRUE(QFile::exists(folderLike + QStringLiteral("/inside")));
  EXPECT_TRUE(QFile::exists(dir.path(QStringLiteral("new.jpg"))));
}

}  // namespace
}  // namespace vigilor
