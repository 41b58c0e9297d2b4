#include "StorageLog.h"

#include "NativeFile.h"

#include <QFile>
#include <cstdio>

#include <utility>

namespace vigilor {

StorageLog::StorageLog(QString path, std::int64_t limitBytes)
    : path_(std::move(path)), limitBytes_(limitBytes) {}

bool StorageLog::append(const QByteArray& line) {
  QFile file;
  if (openNativeFile(file, path_, QIODevice::ReadOnly) &&
      file.size() + line.size() + 1 > limitBytes_) {
    file.close();
    if (!dropOlderHalf()) {
      return false;
    }
  }
  file.close();
  if (!openNativeFile(file, path_, QIODevice::WriteOnly | QIODevice::Append)) {
    return false;
  }
  return file.write(line + '\n') == line.size() + 1;
}

// Keeps the lines after the middle of the file, written whole through a
// temporary file so a crash leaves either the old log or the new one.
bool StorageLog::dropOlderHalf() {
  QFile file;
  if (!openNativeFile(file, path_, QIODevice::ReadOnly)) {
    return false;
  }
  const QByteArray all = file.readAll();
  file.close();
  const qsizetype lineEnd = all.indexOf('\n', all.size() / 2);
  const QByteArray newer = lineEnd < 0 ? QByteArray() : all.mid(lineEnd + 1);
  const QString temporary = path_ + QStringLiteral(".new");
  QFile out;
  if (!openNativeFile(out, temporary, QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(newer) != newer.size()) {
    return false;
  }
  out.close();
  return std::rename(nativePath(temporary).constData(), nativePath(path_).constData()) == 0;
}

}  // namespace vigilor
