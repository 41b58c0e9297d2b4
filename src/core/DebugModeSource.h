#pragma once

namespace vigilor {

// What the configuration dialog's "Debug" check box shows right now; it may
// hold a change that is not applied yet.
class DebugModeSource {
 public:
  virtual ~DebugModeSource() = default;
  virtual bool debugModeChecked() const = 0;
};

}  // namespace vigilor
