#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <ctime>

namespace vigilor::test {

// Local time in `zone` for the scope's life, then back to what it was.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      saved_ = old;
    }
    set(zone);
  }
  ~ScopedTimeZone() { set(saved_); }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  static void set(const QByteArray& zone) {
    if (zone.isEmpty()) {
      qunsetenv("TZ");
    } else {
      qputenv("TZ", zone);
    }
    tzset();
  }

  QByteArray saved_;
};

}  // namespace vigilor::test
