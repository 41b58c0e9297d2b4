#pragma once

namespace vigilor {

// Which sounds the alarm plays, read at the moment it sounds: the
// configuration dialog's "Extras" check boxes, so that while the dialog is
// open alarms follow what the boxes show.
class SoundChoice {
 public:
  virtual ~SoundChoice() = default;
  virtual bool sirenChecked() const = 0;
  virtual bool userSoundChecked() const = 0;
};

}  // namespace vigilor
