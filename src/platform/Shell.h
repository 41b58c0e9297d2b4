#pragma once

#include <QString>

namespace vigilor {

// Hands documents and web addresses to the desktop's default programs, and
// starts programs. Paths are text of the byte mapping (ByteText.h) and reach
// the system as their exact bytes.
class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a file or URL with its default program; false when none could be started.
  virtual bool openDocument(const QString& pathOrUrl) = 0;
  // Starts an executable file with no arguments, as its own process and with
  // no shell in between; false when it could not be started.
  virtual bool startProgram(const QString& path) = 0;
};

}  // namespace vigilor
