#include "AppLauncher.h"

#include "RunState.h"
#include "Settings.h"
#include "Shell.h"

#include <QFileInfo>

namespace vigilor {

AppLauncher::AppLauncher(const Settings& settings, RunState& state, Shell& shell)
    : settings_(settings), state_(state), shell_(shell) {}

void AppLauncher::launch() {
  const QFileInfo file(settings_.LaunchProgramFile);
  if (!settings_.LaunchProgramFile.isEmpty() && file.exists()) {
    if (file.isFile() && file.isExecutable()) {
      shell_.startProgram(file.absoluteFilePath());
    } else {
      shell_.openDocument(file.absoluteFilePath());
    }
  }
  state_.AppLaunched = true;
}

}  // namespace vigilor
