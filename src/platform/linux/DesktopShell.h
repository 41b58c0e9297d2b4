#pragma once

#include "Shell.h"

namespace vigilor {

// The desktop's default programs through xdg-open; programs started directly.
class DesktopShell final : public Shell {
 public:
  bool openDocument(const QString& pathOrUrl) override;
  bool startProgram(const QString& path) override;
};

}  // namespace vigilor
