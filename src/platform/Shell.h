#pragma once

#include <QString>

namespace vigilor {

// Hands documents and web addresses to the desktop's default programs.
class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a file or URL with its default program; false when none could be started.
  virtual bool openDocument(const QString& pathOrUrl) = 0;
};

class DesktopShell final : public Shell {
 public:
  bool openDocument(const QString& pathOrUrl) override;
};

}  // namespace vigilor
