#pragma once

#include "Shell.h"

#include <QObject>
#include <QUrl>

namespace vigilor {

// The desktop's default programs through xdg-open, whose exit status tells
// whether a program took the document; programs started directly.
class DesktopShell final : public Shell {
 public:
  void openDocument(const QString& pathOrUrl, const QObject* context,
                    WhenOpenFails whenFails) override;
  bool startProgram(const QString& path) override;

  // What openDocument() hands to the desktop: an existing file as a file URL
  // of its exact bytes, anything else read as a web address.
  static QUrl documentUrl(const QString& pathOrUrl);

 private:
  // Parent of the openers still running; one left at exit ends with the
  // shell (the program it started stays).
  QObject openers_;
};

}  // namespace vigilor
