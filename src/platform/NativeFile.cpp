/*
 * Works on files by the exact bytes of their names, passed through nativePath straight to POSIX
 * calls rather than through Qt's name encoding. openNativeFile opens the descriptor itself and
 * gives it to a QFile. Every check follows symbolic links except nativeIsSymLink, and nativeRename
 * never replaces an existing target.
 */
#include "NativeFile.h"

#include "ByteText.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilor {

QByteArray nativePath(const QString& path) { return bytesFromText(path); }

bool openNativeFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error) {
  int flags = O_CLOEXEC;
  if (mode.testFlag(QIODevice::WriteOnly)) {
    // ReadWrite becomes O_RDWR; any write mode creates a missing file with mode 0666, less the
    // umask.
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
  // Once open, the QFile owns the descriptor and closes it; if its open fails, the descriptor is
  // closed here.
  if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    if (error != nullptr) {
      *error = file.errorString();
    }
    return false;
  }
  return true;
}

bool nativeFileExists(const QString& path) {
  struct stat info {};
  return ::stat(nativePath(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool nativeEntryExists(const QString& path) {
  struct stat info {};
  return ::stat(nativePath(path).constData(), &info) == 0;
}

bool nativeIsFolder(const QString& path) {
  struct stat info {};
  return ::stat(nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool nativeIsSymLink(const QString& path) {
  struct stat info {};
  return ::lstat(nativePath(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool nativeRename(const QString& from, const QString& to) {
  const QByteArray source = nativePath(from);
  const QByteArray target = nativePath(to);
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
      0) {
    return true;
  }
  // EINVAL or ENOSYS means the flag is unsupported; any other error, such as EEXIST, fails.
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  // A file system without the no-replace rename: look first.
  struct stat info {};
  // lstat fails only when no entry, not even a dangling link, has the target name.
  return ::lstat(target.constData(), &info) != 0 &&
         ::rename(source.constData(), target.constData()) == 0;
}

bool nativeRemove(const QString& path) { return ::unlink(nativePath(path).constData()) == 0; }

bool nativeIsExecutableFile(const QString& path) {
  const QByteArray bytes = nativePath(path);
  struct stat info {};
  return ::stat(bytes.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(bytes.constData(), X_OK) == 0;
}

QString nativeAbsolutePath(const QString& path) {
  if (path.startsWith(QLatin1Char('/'))) {
    return QDir::cleanPath(path);
  }
  // getcwd with a null buffer allocates the path, freed here; if it fails, Qt's current path is
  // used.
  const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  const QString base = folder ? textFromBytes(QByteArray(folder.get())) : QDir::currentPath();
  // "../b" from "/home/x" gives "/home/b".
  return QDir::cleanPath(base + QLatin1Char('/') + path);
}

}  // namespace vigilor
