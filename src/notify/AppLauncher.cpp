#include "AppLauncher.h"

#include "RunState.h"
#include "Settings.h"
#include "Shell.h"

#include <QFileInfo>

namespace vigilor {

AppLauncher::AppLauncher(const Settings& settings, RunState& state, Shell& shell)
    : settings_(settings), state_(state), shell_(shell) {}

void AppLauncher::LaunchApp() {
  const QFileInfo file(settings_.AppFile);
  if (!settings_.AppFile.isEmpty() && file.exists()) {
    if (file.isFile() && file.isExecutable()) {
      shell_.startProgram(file.absoluteFilePath());
    } else {
      shell_.openDocument(file.absoluteFilePath());
    }
  }
  state_.AppLaunched = true;
}

}  // namespace vigilor
