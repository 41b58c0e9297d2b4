#pragma once

#include "DebugModeSource.h"
#include "Settings.h"

namespace vigilor {

// Whether e-mail, FTP and phone notifications only show what they would
// send. Asked at the moment of sending: the dialog's check box once a source
// is set, the setting until then.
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
