#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>

namespace vigilor {

// One watcher per settings file. The first start holds a lock beside the
// file, which the system lets go of however the process ends (a kill or a
// power cut never blocks the next start), and listens on a local socket
// named after the file; a later start with the same file asks that one to
// come to the front instead of watching too.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(const QString& settingsFile, QObject* parent = nullptr);

  // True when this process is now the watcher for the file; false when one
  // already runs, which was asked to show its window.
  bool claim();

  // Called when a later start asks this one to come to the front.
  std::function<void()> onRaiseRequested = [] {};

  // The local socket's name for a settings file.
  static QString socketName(const QString& settingsFile);

 private:
  void askRunningToRaise() const;

  QLockFile lock_;
  QLocalServer server_;
  QString socketName_;
};

}  // namespace vigilor
