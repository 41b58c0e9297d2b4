#include "FolderFiles.h"

#include "ByteText.h"
#include "NativeFile.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilor {
namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

bool fail(QString* error, int code) {
  if (error != nullptr) {
    *error = systemError(code);
  }
  return false;
}

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

bool statPath(const QString& path, struct stat& info) {
  return ::stat(nativePath(path).constData(), &info) == 0;
}

// 0 or the error number.
int renameNoReplace(const QByteArray& source, const QByteArray& target) {
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  }
  // A file system without the no-replace flag: a hard link fails on an
  // existing name, then the old name goes.
  if (::link(source.constData(), target.constData()) != 0) {
    return errno;
  }
  if (::unlink(source.constData()) != 0) {
    const int code = errno;
    ::unlink(target.constData());
    return code;
  }
  return 0;
}

// Writes everything `in` holds to `out`; 0 or the error number.
int copyContents(int in, int out) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) {
      return 0;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) {
          continue;
        }
        return errno;
      }
      done += put;
    }
  }
}

// Makes a new entry in the folder of `path` last across a power cut; 0 or the
// error number. A file system that cannot sync folders has nothing to do.
int syncFolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder =
      slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : path.left(slash));
  const Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) {
    return errno;
  }
  if (::fsync(dir.fd) != 0 && errno != EINVAL) {
    return errno;
  }
  return 0;
}

enum class KeepTimes { kNo, kYes };

// Copies the regular file `source` to the new file `target` and makes sure the
// copy is on the disk: a full or failing disk may report an error only when
// the data is flushed, at fsync or close. 0 or the error number; on failure no
// part of the copy is left.
int copyToNewFile(const QByteArray& source, const QByteArray& target, KeepTimes keepTimes) {
  const Fd in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) {
    return errno;
  }
  struct stat info {};
  if (::fstat(in.fd, &info) != 0) {
    return errno;
  }
  const int out =
      ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
  if (out < 0) {
    return errno;
  }
  int code = copyContents(in.fd, out);
  if (code == 0 && keepTimes == KeepTimes::kYes) {
    // A moved picture keeps its date, as it does when renamed. Not every
    // file system can set it; the move does not depend on it.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(out, times);
  }
  if (code == 0 && ::fsync(out) != 0) {
    code = errno;
  }
  // Closed once whatever happens: on Linux the descriptor is gone even when
  // close reports an error.
  if (::close(out) != 0 && code == 0) {
    code = errno;
  }
  if (code == 0) {
    code = syncFolderOf(target);
  }
  if (code != 0) {
    ::unlink(target.constData());
  }
  return code;
}

}  // namespace

QStringList listFolder(const QString& folder, EntryKind kind) {
  QStringList names;
  const QByteArray base = nativePath(folder);
  const std::unique_ptr<DIR, DirClose> dir(::opendir(base.constData()));
  if (!dir) {
    return names;
  }
  const int dirFd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") {
      continue;
    }
    struct stat info {};
    // Links count as what they point to, as a file manager shows them.
    if (::fstatat(dirFd, entry->d_name, &info, 0) != 0) {
      continue;
    }
    const bool isFolder = S_ISDIR(info.st_mode);
    if ((kind == EntryKind::kFolders && isFolder) ||
        (kind == EntryKind::kFiles && S_ISREG(info.st_mode))) {
      names << textFromBytes(name);
    }
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(true);
  std::sort(names.begin(), names.end(), collator);
  return names;
}

bool folderExists(const QString& path) {
  struct stat info {};
  return !path.isEmpty() && statPath(path, info) && S_ISDIR(info.st_mode);
}

bool fileExists(const QString& path) {
  struct stat info {};
  return ::lstat(nativePath(path).constData(), &info) == 0;
}

bool isReadOnlyFile(const QString& path) {
  struct stat info {};
  return statPath(path, info) && (info.st_mode & S_IWUSR) == 0;
}

bool renameWithoutReplacing(const QString& from, const QString& to, QString* error) {
  const int code = renameNoReplace(nativePath(from), nativePath(to));
  return code == 0 || fail(error, code);
}

bool copyWithoutReplacing(const QString& from, const QString& to, QString* error) {
  const int code = copyToNewFile(nativePath(from), nativePath(to), KeepTimes::kNo);
  return code == 0 || fail(error, code);
}

bool moveByCopying(const QString& from, const QString& to, QString* error) {
  const QByteArray source = nativePath(from);
  const QByteArray target = nativePath(to);
  int code = copyToNewFile(source, target, KeepTimes::kYes);
  if (code == 0 && ::unlink(source.constData()) != 0) {
    // Two files would be worse than none moved: the copy goes, the source stays.
    code = errno;
    ::unlink(target.constData());
  }
  return code == 0 || fail(error, code);
}

bool moveWithoutReplacing(const QString& from, const QString& to, QString* error) {
  const int code = renameNoReplace(nativePath(from), nativePath(to));
  if (code == 0) {
    return true;
  }
  if (code != EXDEV) {
    return fail(error, code);
  }
  return moveByCopying(from, to, error);
}

bool makeFolder(const QString& path, QString* error) {
  return ::mkdir(nativePath(path).constData(), 0777) == 0 || fail(error, errno);
}

bool moveToTrash(const QString& path, QString* error) {
  // Qt's Trash takes names in its own encoding, which cannot hold bytes that
  // are not UTF-8; such a name would reach another file or none.
  if (QFile::encodeName(path) != nativePath(path)) {
    if (error != nullptr) {
      *error = QStringLiteral("The name is not valid UTF-8.");
    }
    return false;
  }
  // Qt's Trash does not create a missing data folder, and then moves the
  // file into a "files" folder below the working directory instead.
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
    if (error != nullptr) {
      *error = QStringLiteral("There is no folder for the Trash.");
    }
    return false;
  }
  QFile file(path);
  if (file.moveToTrash()) {
    return true;
  }
  if (error != nullptr) {
    *error = file.errorString();
  }
  return false;
}

}  // namespace vigilor
