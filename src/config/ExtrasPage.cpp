/*
 * Builds the Extras page: the alarm sound (the default siren or a chosen file), an external
 * program to launch, debug mode, the storage guard limits and start at login. load copies Settings
 * into the widgets and takeOver copies them back. The start-at-login state is read from and
 * written to the host rather than Settings. The storage line shows the host's last measurement and
 * asks for a fresh one each time the page is shown. The two sound boxes exclude each other through
 * their toggle handlers, which only enable Apply, while the other controls report a common change.
 */
#include "ExtrasPage.h"

#include <QLocale>
#include <QStyle>

#include <limits>

namespace vigilor {

ExtrasPage::ExtrasPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  QGroupBox* sounds = makeGroup(this, QStringLiteral("Sounds"), 6, 6, 320, 124);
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

  QGroupBox* app = makeGroup(this, QStringLiteral("Launch External Program "), 6, 134, 320, 96);
  launchProgramCheck = makeCheck(app, QStringLiteral("Enable"), 10, 20, 100);
  makeLabel(app, QStringLiteral("Filename"), 10, 50, 60);
  programFileEdit = makeEdit(app, 10, 66, 220);
  browseProgramButton = makeButton(app, QStringLiteral("Browse..."), 236, 64, 74);

  debugCheck = makeCheck(this, QStringLiteral("Debug (Disables e-mail and FTP)"), 12, 236, 300);

  // The largest value a signed 32-bit spin can hold, so the limits are effectively unbounded
  // above.
  constexpr int kMost = std::numeric_limits<std::int32_t>::max();
  QGroupBox* storage = makeGroup(this, QStringLiteral("Storage"), 6, 258, 320, 126);
  storageGuardCheck =
      makeCheck(storage, QStringLiteral("Delete our oldest snapshots and clips to stay within:"),
                10, 18, 300);
  makeLabel(storage, QStringLiteral("Keep free on each disk (MB)"), 10, 44, 190);
  keepFreeSpin = new SpinEdit(storage, 0, kMost, 2048, 210, 40, 100);
  makeLabel(storage, QStringLiteral("Our files at most (MB, 0: no cap)"), 10, 68, 190);
  maxTotalSpin = new SpinEdit(storage, 0, kMost, 0, 210, 64, 100);
  makeLabel(storage, QStringLiteral("Delete after (days, 0: never)"), 10, 92, 190);
  maxAgeSpin = new SpinEdit(storage, 0, kMost, 0, 210, 88, 100);
  storageUseLabel = makeLabel(storage, QString(), 10, 110, 300);
  startAtLoginCheck = makeCheck(this, QStringLiteral("Start Vigilor when I log in"), 12, 388, 300);

  const auto common = [this] { context_.commonChange(); };
  connect(soundFileEdit, &QLineEdit::textChanged, this, common);
  connect(programFileEdit, &QLineEdit::textChanged, this, common);
  connect(launchProgramCheck, &QCheckBox::toggled, this, common);
  connect(debugCheck, &QCheckBox::toggled, this, common);
  connect(storageGuardCheck, &QCheckBox::toggled, this, common);
  for (SpinEdit* spin : {keepFreeSpin, maxTotalSpin, maxAgeSpin}) {
    connect(spin, &QSpinBox::valueChanged, this, common);
  }
  // The sound boxes are not common changes; their handlers keep them exclusive and only enable
  // Apply.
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
  storageGuardCheck->setChecked(settings.StorageGuard);
  keepFreeSpin->setClampedValue(settings.KeepFreeMB);
  maxTotalSpin->setClampedValue(settings.MaxTotalMB);
  maxAgeSpin->setClampedValue(settings.MaxAgeDays);
  // Shows the host's last figures, or the not-measured text, on every load.
  showStorageUse();
  // Read from the host, not Settings, since the desktop keeps the entry.
  startAtLoginCheck->setChecked(context_.host.startsAtLogin());
}

void ExtrasPage::takeOver(Settings& settings) const {
  settings.UseSiren = sirenCheck->isChecked();
  settings.UseUserSound = userSoundCheck->isChecked();
  settings.SoundFile = soundFileEdit->text();
  settings.LaunchProgramFile = programFileEdit->text();
  settings.LaunchProgramEnabled = launchProgramCheck->isChecked();
  settings.DebugMode = debugCheck->isChecked();
  settings.StorageGuard = storageGuardCheck->isChecked();
  settings.KeepFreeMB = keepFreeSpin->takeOverValue();
  settings.MaxTotalMB = maxTotalSpin->takeOverValue();
  settings.MaxAgeDays = maxAgeSpin->takeOverValue();
  // Kept by the desktop, not in the settings: only a change is written.
  if (startAtLoginCheck->isChecked() != context_.host.startsAtLogin()) {
    context_.host.setStartAtLogin(startAtLoginCheck->isChecked());
  }
}

void ExtrasPage::showStorageUse() {
  const StorageUse use = context_.host.storageUse();
  // Before the host's first check, only a placeholder is shown.
  if (!use.measured) {
    storageUseLabel->setText(QStringLiteral("Free space: not measured yet"));
    return;
  }
  const QLocale locale;
  storageUseLabel->setText(
      QStringLiteral("Free: %1    Our files take: %2")
          .arg(locale.formattedDataSize(use.freeBytes), locale.formattedDataSize(use.ownBytes)));
}

void ExtrasPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The label shows the old figures at once. The check asked for below reports back later through
  // the dialog's showStorageUse().
  showStorageUse();
  // Fresh figures for the page, rather than those of the last minute's check.
  context_.host.measureStorage();
}

void ExtrasPage::onSirenToggled() {
  // Only turning the siren on clears the user sound; turning it off leaves the other box as it is.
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
    // Unchecking the siren re-enters onSirenToggled, which, with the siren now off, only enables
    // Apply.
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
  // A cancelled dialog changes nothing.
  if (!chosen) {
    return;
  }
  // Written into the live settings as well, so the choice holds even before Apply; setText then
  // fires textChanged, a common change.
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
  // As with the sound, the file goes into the live settings at once and the edit's textChanged
  // enables Apply.
  context_.host.settings().LaunchProgramFile = *chosen;
  programFileEdit->setText(*chosen);
}

}  // namespace vigilor
