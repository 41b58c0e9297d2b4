#include "ExtrasPage.h"

#include <QStyle>

namespace vigilor {

ExtrasPage::ExtrasPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  QGroupBox* sounds = makeGroup(this, QStringLiteral("Sounds"), 6, 6, 320, 130);
  makeLabel(sounds, QStringLiteral("Select a sound to play when movement is detected"), 10, 20,
            300);
  sirenCheck = makeCheck(sounds, QStringLiteral("Use default 'siren' sound"), 10, 42, 260);
  userSoundCheck = makeCheck(sounds, QStringLiteral("User-defined sound"), 10, 66, 260);
  soundFileEdit = makeEdit(sounds, 10, 92, 196);
  soundFileEdit->setEnabled(false);
  browseSoundButton = makeButton(sounds, QStringLiteral("Browse..."), 210, 90, 70);
  browseSoundButton->setEnabled(false);
  playSoundButton = new QToolButton(sounds);
  playSoundButton->setGeometry(284, 90, 25, 25);
  playSoundButton->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));

  QGroupBox* app = makeGroup(this, QStringLiteral("Launch External Program "), 6, 142, 320, 100);
  launchProgramCheck = makeCheck(app, QStringLiteral("Enable"), 10, 20, 100);
  makeLabel(app, QStringLiteral("Filename"), 10, 50, 60);
  programFileEdit = makeEdit(app, 10, 66, 220);
  browseProgramButton = makeButton(app, QStringLiteral("Browse..."), 236, 64, 74);

  debugCheck = makeCheck(this, QStringLiteral("Debug (Disables e-mail and FTP)"), 12, 256, 300);

  const auto common = [this] { context_.commonChange(); };
  connect(soundFileEdit, &QLineEdit::textChanged, this, common);
  connect(programFileEdit, &QLineEdit::textChanged, this, common);
  connect(launchProgramCheck, &QCheckBox::toggled, this, common);
  connect(debugCheck, &QCheckBox::toggled, this, common);
  connect(sirenCheck, &QCheckBox::toggled, this, [this] { onSirenToggled(); });
  connect(userSoundCheck, &QCheckBox::toggled, this, [this] { onUserSoundToggled(); });
  connect(browseSoundButton, &QPushButton::clicked, this, [this] { browseForSound(); });
  connect(browseProgramButton, &QPushButton::clicked, this, [this] { browseForProgram(); });
}

void ExtrasPage::load(const Settings& settings) {
  soundFileEdit->setText(settings.SoundFile);
  programFileEdit->setText(settings.LaunchProgramFile);
  sirenCheck->setChecked(settings.UseSiren);
  userSoundCheck->setChecked(settings.UseUserSound);
  launchProgramCheck->setChecked(settings.LaunchProgramEnabled);
  debugCheck->setChecked(settings.DebugMode);
}

void ExtrasPage::takeOver(Settings& settings) const {
  settings.UseSiren = sirenCheck->isChecked();
  settings.UseUserSound = userSoundCheck->isChecked();
  settings.SoundFile = soundFileEdit->text();
  settings.LaunchProgramFile = programFileEdit->text();
  settings.LaunchProgramEnabled = launchProgramCheck->isChecked();
  settings.DebugMode = debugCheck->isChecked();
}

void ExtrasPage::onSirenToggled() {
  if (sirenCheck->isChecked()) {
    userSoundCheck->setChecked(false);
    soundFileEdit->setEnabled(false);
    browseSoundButton->setEnabled(false);
  }
  context_.enableApply();
}

void ExtrasPage::onUserSoundToggled() {
  const bool on = userSoundCheck->isChecked();
  if (on) {
    sirenCheck->setChecked(false);
  }
  soundFileEdit->setEnabled(on);
  browseSoundButton->setEnabled(on);
  context_.enableApply();
}

void ExtrasPage::browseForSound() {
  FileDialogOptions options;
  options.initialDir = context_.host.runState().ProgramDir;
  options.filter = QStringLiteral("WAVE Files (*.wav)|*.wav");
  options.defaultExtension = QStringLiteral(".wav");
  const std::optional<QString> chosen = context_.ui.askOpenFileName(options);
  if (!chosen) {
    return;
  }
  context_.host.settings().SoundFile = *chosen;
  soundFileEdit->setText(*chosen);
}

void ExtrasPage::browseForProgram() {
  FileDialogOptions options;
  options.initialDir = context_.host.runState().ProgramDir;
  // Programs here are executables and scripts; a Linux program has no
  // extension to filter on, so the first choice shows every file.
  options.filter = QStringLiteral("Programs and scripts (*)|*|Scripts (*.sh)|*.sh");
  const std::optional<QString> chosen = context_.ui.askOpenFileName(options);
  if (!chosen) {
    return;
  }
  context_.host.settings().LaunchProgramFile = *chosen;
  programFileEdit->setText(*chosen);
}

}  // namespace vigilor
