#pragma once

#include "Settings.h"

namespace vigilor {

// What the configuration dialog's "Debug" check box shows right now; it may
// hold a change that is not applied yet.
class DebugModeSource {
 public:
  virtual ~DebugModeSource() = default;
  virtual bool debugModeChecked() const = 0;
};

// Whether e-mail and FTP only show what they would send. Asked at the moment
// of sending: the dialog's check box once a source is set, the setting until then.
class DebugMode {
 public:
  explicit DebugMode(const Settings& settings) : settings_(settings) {}
  void setSource(const DebugModeSource* source) { source_ = source; }
  bool on() const { return source_ ? source_->debugModeChecked() : settings_.DebugMode; }

 private:
  const Settings& settings_;
  const DebugModeSource* source_ = nullptr;
};

}  // namespace vigilor
