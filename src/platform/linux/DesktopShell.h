#pragma once

#include "Shell.h"

#include <QObject>

namespace vigilor {

// The desktop's default programs through xdg-open, whose exit status tells
// whether a program took the document; programs started directly.
class DesktopShell final : public Shell {
 public:
  void openDocument(const QString& pathOrUrl, const QObject* context,
                    WhenOpenFails whenFails) override;
  bool startProgram(const QString& path) override;

 private:
  // Parent of the openers still running; one left at exit ends with the
  // shell (the program it started stays).
  QObject openers_;
};

}  // namespace vigilor
