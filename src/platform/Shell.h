#pragma once

#include <QString>

#include <functional>

class QObject;

namespace vigilor {

// Why the desktop could not show a document.
enum class OpenFailure {
  kNoProgram = 1,  // no program for the document, or no opener at all
  kProgramFailed,  // the program chosen for it reported an error
};

// Hands documents and web addresses to the desktop's default programs, and
// starts programs. Paths are text of the byte mapping (ByteText.h) and reach
// the system as their exact bytes.
class Shell {
 public:
  virtual ~Shell() = default;
  using WhenOpenFails = std::function<void(OpenFailure)>;
  // Opens a file or URL with its default program, without waiting for it.
  // Whether a program could show it is known only later: when none could,
  // `whenFails` is called on the UI thread, unless `context` is gone by then.
  virtual void openDocument(const QString& pathOrUrl, const QObject* context = nullptr,
                            WhenOpenFails whenFails = {}) = 0;
  // Starts an executable file with no arguments, as its own process and with
  // no shell in between; false when it could not be started.
  virtual bool startProgram(const QString& path) = 0;
};

}  // namespace vigilor
