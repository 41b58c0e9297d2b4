#pragma once

namespace vigilor {

struct RunState;
struct Settings;
class Shell;

// Starts the program or document the user chose to run on motion.
class AppLauncher {
 public:
  AppLauncher(const Settings& settings, RunState& state, Shell& shell);

  // Starts `LaunchProgramFile`: an executable file (a program, or a script with its run
  // bit) directly, anything else with the desktop's default application. No
  // shell sees the path. Sets `AppLaunched` whatever happens, so a failed
  // launch is not retried in this run; a missing file starts nothing.
  void launch();

 private:
  const Settings& settings_;
  RunState& state_;
  Shell& shell_;
};

}  // namespace vigilor
