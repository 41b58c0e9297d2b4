#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vigilor {

// One watcher per settings file. The first start holds a lock beside the
// file, which the system lets go of however the process ends (a kill or a
// power cut never blocks the next start), and listens on a local socket
// named after the file; a later start with the same file asks that one to
// come to the front instead of watching too. Where no lock can be made
// beside the file (a folder the user may not write), the lock is taken in
// the user's runtime folder under the socket's name, so only a watcher that
// is alive ever stops a start.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Claim {
    kInvalid = 0,
    kOurs,          // this process watches (problem() says when without any lock)
    kRaised,        // another watcher runs and was asked to show its window
    kNotAnswering,  // another watcher holds the lock and did not answer
  };

  // `runtimeFolder`: the second place of the lock; empty for the user's
  // own, looked up only when it is needed.
  explicit SingleInstance(const QString& settingsFile, QString runtimeFolder = {},
                          QObject* parent = nullptr);

  Claim claim();

  // Why the start stops (kNotAnswering), or why it runs with no lock at all;
  // empty otherwise.
  QString problem() const { return problem_; }
  // The lock held, empty when none.
  QString lockPath() const;

  // Called when a later start asks this one to come to the front.
  std::function<void()> onRaiseRequested = [] {};

  // The local socket's name for a settings file.
  static QString socketName(const QString& settingsFile);
  // $XDG_RUNTIME_DIR, or a folder of the user's own under the temporary one.
  static QString userRuntimeFolder();

 private:
  enum class Attempt { kTaken, kHeldByLiving, kCannotLock };
  Attempt tryLock(const QString& path);
  bool askRunningToRaise() const;
  void listen();

  QString settingsFile_;
  QString runtimeFolder_;
  QString socketName_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
  QString problem_;
};

}  // namespace vigilor
