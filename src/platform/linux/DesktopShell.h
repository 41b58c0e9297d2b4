#pragma once

#include "Shell.h"

#include <QUrl>

namespace vigilor {

// The desktop's default programs through xdg-open; programs started directly.
class DesktopShell final : public Shell {
 public:
  bool openDocument(const QString& pathOrUrl) override;
  bool startProgram(const QString& path) override;

  // What openDocument() hands to the desktop: an existing file as a file URL
  // of its exact bytes, anything else read as a web address.
  static QUrl documentUrl(const QString& pathOrUrl);
};

}  // namespace vigilor
