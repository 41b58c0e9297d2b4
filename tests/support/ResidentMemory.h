#pragma once

#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace vigilor::test {

// Resident memory in KiB, after handing freed heap back so that only what is
// still held counts; -1 when it cannot be read.
inline long residentKiB() {
  malloc_trim(0);
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return -1;
}

}  // namespace vigilor::test
