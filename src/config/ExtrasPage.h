#pragma once

#include "PageContext.h"
#include "PageWidgets.h"

#include <QToolButton>
#include <QWidget>

namespace vigilor {

// "Extras": the alarm sound, the external program, debug mode, the storage
// limits and starting at login.
class ExtrasPage : public QWidget {
  Q_OBJECT

 public:
  ExtrasPage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;

  void onSirenToggled();
  void onUserSoundToggled();
  void browseForSound();
  void browseForProgram();

  QCheckBox* sirenCheck;
  QCheckBox* userSoundCheck;
  QLineEdit* soundFileEdit;
  QPushButton* browseSoundButton;
  QToolButton* playSoundButton;
  QCheckBox* launchProgramCheck;
  QLineEdit* programFileEdit;
  QPushButton* browseProgramButton;
  QCheckBox* debugCheck;
  QCheckBox* storageGuardCheck;
  SpinEdit* keepFreeSpin;
  SpinEdit* maxTotalSpin;
  SpinEdit* maxAgeSpin;
  QLabel* storageUseLabel;  // the free space and what our files take
  QCheckBox* startAtLoginCheck;

  // Shows what the storage check last measured.
  void showStorageUse();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  PageContext& context_;
};

}  // namespace vigilor
