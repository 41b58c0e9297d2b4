#pragma once

#include "Shell.h"

#include <QStringList>

#include <functional>

namespace vigilor::test {

// Records what the program asked the desktop to open or start.
class RecordingShell final : public Shell {
 public:
  void openDocument(const QString& pathOrUrl, const QObject* /*context*/,
                    WhenOpenFails /*whenFails*/) override {
    opened << pathOrUrl;
    if (whenCalled) whenCalled();
  }
  bool startProgram(const QString& path) override {
    started << path;
    if (whenCalled) whenCalled();
    return true;
  }
  QStringList opened;
  QStringList started;
  std::function<void()> whenCalled;  // lets a test look at the moment of the call
};

}  // namespace vigilor::test
