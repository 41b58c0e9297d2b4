#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>

namespace vigilor {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread. A computer
// that shuts down or a session that ends sends SIGTERM; a watcher that simply
// died then would leave its recording without an index and its snapshot
// counter unsaved, so the next start would number over the last snapshots.
// The handler only writes a byte to a socket; the call comes from the event
// loop. One instance a process; later signals while the first is handled are
// ignored.
class TerminationSignal : public QObject {
 public:
  // The signals are caught from here on; `onSignal` runs only once
  // startAnswering() was called, from the event loop.
  explicit TerminationSignal(std::function<void()> onSignal);
  ~TerminationSignal() override;
  TerminationSignal(const TerminationSignal&) = delete;
  TerminationSignal& operator=(const TerminationSignal&) = delete;

  // A signal caught before is answered as soon as an event loop runs. Called
  // just before the main loop: quitting from an event loop of start-up's
  // own, before the main one runs, would be lost.
  void startAnswering();

 private:
  void readSignal();

  std::function<void()> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
  bool handled_ = false;
};

}  // namespace vigilor
