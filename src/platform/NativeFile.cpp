#include "NativeFile.h"

#include "ByteText.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vigilor {

QByteArray nativePath(const QString& path) { return bytesFromText(path); }

bool openNativeFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error) {
  int flags = O_CLOEXEC;
  if (mode.testFlag(QIODevice::WriteOnly)) {
    flags |= (mode.testFlag(QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT;
    if (mode.testFlag(QIODevice::Truncate)) {
      flags |= O_TRUNC;
    }
    if (mode.testFlag(QIODevice::Append)) {
      flags |= O_APPEND;
    }
  } else {
    flags |= O_RDONLY;
  }
  const int fd = ::open(nativePath(path).constData(), flags, 0666);
  if (fd < 0) {
    if (error != nullptr) {
      *error = QString::fromLocal8Bit(std::strerror(errno));
    }
    return false;
  }
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (error != nullptr) {
      *error = file.errorString();
    }
    return false;
  }
  return true;
}

}  // namespace vigilor
