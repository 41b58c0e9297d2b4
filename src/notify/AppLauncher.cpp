#include "AppLauncher.h"

#include "NativeFile.h"
#include "RunState.h"
#include "Settings.h"
#include "Shell.h"

namespace vigilor {

AppLauncher::AppLauncher(const Settings& settings, RunState& state, Shell& shell)
    : settings_(settings), state_(state), shell_(shell) {}

void AppLauncher::launch() {
  // Looked up by the name's exact bytes, so a name that is not UTF-8 is found.
  const QString& file = settings_.LaunchProgramFile;
  if (!file.isEmpty() && nativeEntryExists(file)) {
    if (nativeIsExecutableFile(file)) {
      shell_.startProgram(nativeAbsolutePath(file));
    } else {
      shell_.openDocument(nativeAbsolutePath(file));
    }
  }
  state_.AppLaunched = true;
}

}  // namespace vigilor
