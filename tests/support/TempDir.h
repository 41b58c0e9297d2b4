#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

#include <ftw.h>

namespace vigilor::test {

// A scratch folder removed after the test, with small helpers for file bytes.
class TempDir {
 public:
  TempDir() = default;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // Qt cannot name an entry whose name is not UTF-8, so its own clean-up
    // would leave such entries, and the folders holding them, behind.
    nftw(
        QFile::encodeName(dir_.path()).constData(),
        [](const char* entry, const struct stat*, int, FTW*) { return std::remove(entry); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }

  QString path(const QString& name = {}) const {
    return name.isEmpty() ? dir_.path() : dir_.filePath(name);
  }
  // The folder's own bytes followed by `name` as bytes, for names that are
  // not UTF-8 (Qt's file classes cannot reach those).
  QByteArray nativePath(const QByteArray& name) const {
    return QFile::encodeName(dir_.path()) + '/' + name;
  }
  static QByteArray readNativeBytes(const QByteArray& file) {
    QByteArray bytes;
    if (std::FILE* f = std::fopen(file.constData(), "rb")) {
      char chunk[4096];
      size_t got = 0;
      while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.append(chunk, static_cast<qsizetype>(got));
      }
      std::fclose(f);
    }
    return bytes;
  }
  static bool writeNativeBytes(const QByteArray& file, const QByteArray& bytes) {
    std::FILE* f = std::fopen(file.constData(), "wb");
    if (f == nullptr) {
      return false;
    }
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f) ==
                         static_cast<size_t>(bytes.size());
    return std::fclose(f) == 0 && written;
  }
  static QByteArray readBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      f.write(bytes);
    }
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace vigilor::test
