#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace vigilor::test {

// A scratch folder on the RAM disk, which is another file system than the
// usual temporary folder: a move from one to the other cannot be a rename.
class OtherFileSystemDir {
 public:
  QString path(const QString& name = {}) const {
    return name.isEmpty() ? dir_.path() : dir_.filePath(name);
  }
  // Whether the folder exists on a file system other than that of `folder`.
  bool isApartFrom(const QString& folder) const {
    struct stat mine {};
    struct stat theirs {};
    return dir_.isValid() && ::stat(dir_.path().toLocal8Bit().constData(), &mine) == 0 &&
           ::stat(folder.toLocal8Bit().constData(), &theirs) == 0 && mine.st_dev != theirs.st_dev;
  }

 private:
  QTemporaryDir dir_{QStringLiteral("/dev/shm/vigilor-XXXXXX")};
};

}  // namespace vigilor::test
