#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace vigilor::test {

// Runs the event loop for `ms`, so queued calls and timers are delivered.
inline void runEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until `done` holds, at most `timeoutMs`; returns
// whether it came true.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > timeoutMs) return false;
    runEventsFor(10);
  }
  return true;
}

// Calls `rescue` once if it is still alive after `ms`: ends a wait that
// nothing else ends, so a test fails instead of hanging. Stopped with it.
class Watchdog {
 public:
  Watchdog(int ms, const std::function<void()>& rescue) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, rescue);
    timer_.start(ms);
  }

 private:
  QTimer timer_;
};

}  // namespace vigilor::test
