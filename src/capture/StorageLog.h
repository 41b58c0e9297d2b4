#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vigilor {

// The storage guard's record of what it deleted and why, one line a file.
// It never grows past its limit: when the next line would not fit, the
// older half of the lines is dropped first. Used from one thread at a time.
class StorageLog {
 public:
  static constexpr std::int64_t kDefaultLimitBytes = std::int64_t{1024} * 1024;

  explicit StorageLog(QString path, std::int64_t limitBytes = kDefaultLimitBytes);

  // Appends `line` and a line feed; false when the file cannot be written.
  bool append(const QByteArray& line);

 private:
  bool dropOlderHalf();

  QString path_;
  std::int64_t limitBytes_;
};

}  // namespace vigilor
