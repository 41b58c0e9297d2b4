#include "ExtrasPage.h"

#include <QStyle>

namespace vigilor {

ExtrasPage::ExtrasPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  QGroupBox* sounds = makeGroup(this, QStringLiteral("Sounds"), 6, 6, 320, 130);
  makeLabel(sounds, QStringLiteral("Select a sound to play when movement is detected"), 10, 20,
            300);
  cbSiren = makeCheck(sounds, QStringLiteral("Use default 'siren' sound"), 10, 42, 260);
  cbUserSound = makeCheck(sounds, QStringLiteral("User-defined sound"), 10, 66, 260);
  edSound = makeEdit(sounds, 10, 92, 196);
  edSound->setEnabled(false);
  btnBrowseSound = makeButton(sounds, QStringLiteral("Browse..."), 210, 90, 70);
  btnBrowseSound->setEnabled(false);
  btnSound = new QToolButton(sounds);
  btnSound->setGeometry(284, 90, 25, 25);
  btnSound->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));

  QGroupBox* app = makeGroup(this, QStringLiteral("Launch External Program "), 6, 142, 320, 100);
  cbEnableApp = makeCheck(app, QStringLiteral("Enable"), 10, 20, 100);
  makeLabel(app, QStringLiteral("Filename"), 10, 50, 60);
  edAppFile = makeEdit(app, 10, 66, 220);
  btnAppBrowse = makeButton(app, QStringLiteral("Browse..."), 236, 64, 74);

  cbDebug = makeCheck(this, QStringLiteral("Debug (Disables e-mail and FTP)"), 12, 256, 300);

  const auto common = [this] { context_.commonChange(); };
  connect(edSound, &QLineEdit::textChanged, this, common);
  connect(edAppFile, &QLineEdit::textChanged, this, common);
  connect(cbEnableApp, &QCheckBox::toggled, this, common);
  connect(cbDebug, &QCheckBox::toggled, this, common);
  connect(cbSiren, &QCheckBox::toggled, this, [this] { cbSirenClick(); });
  connect(cbUserSound, &QCheckBox::toggled, this, [this] { cbUserSoundClick(); });
  connect(btnBrowseSound, &QPushButton::clicked, this, [this] { btnBrowseSoundClick(); });
  connect(btnAppBrowse, &QPushButton::clicked, this, [this] { btnAppBrowseClick(); });
}

void ExtrasPage::load(const Settings& settings) {
  edSound->setText(settings.SoundFile);
  edAppFile->setText(settings.AppFile);
  cbSiren->setChecked(settings.UseSiren);
  cbUserSound->setChecked(settings.UseUserSound);
  cbEnableApp->setChecked(settings.AppEnabled);
  cbDebug->setChecked(settings.DebugMode);
}

void ExtrasPage::takeOver(Settings& settings) const {
  settings.UseSiren = cbSiren->isChecked();
  settings.UseUserSound = cbUserSound->isChecked();
  settings.SoundFile = edSound->text();
  settings.AppFile = edAppFile->text();
  settings.AppEnabled = cbEnableApp->isChecked();
  settings.DebugMode = cbDebug->isChecked();
}

void ExtrasPage::cbSirenClick() {
  if (cbSiren->isChecked()) {
    cbUserSound->setChecked(false);
    edSound->setEnabled(false);
    btnBrowseSound->setEnabled(false);
  }
  context_.enableApply();
}

void ExtrasPage::cbUserSoundClick() {
  const bool on = cbUserSound->isChecked();
  if (on) {
    cbSiren->setChecked(false);
  }
  edSound->setEnabled(on);
  btnBrowseSound->setEnabled(on);
  context_.enableApply();
}

void ExtrasPage::btnBrowseSoundClick() {
  FileDialogOptions options;
  options.initialDir = context_.host.runState().ProgramDir;
  options.filter = QStringLiteral("WAVE Files (*.wav)|*.wav");
  options.defaultExtension = QStringLiteral(".wav");
  const std::optional<QString> chosen = context_.ui.askOpenFileName(options);
  if (!chosen) {
    return;
  }
  context_.host.settings().SoundFile = *chosen;
  edSound->setText(*chosen);
}

void ExtrasPage::btnAppBrowseClick() {
  FileDialogOptions options;
  options.initialDir = context_.host.runState().ProgramDir;
  // Programs here are executables and scripts; a Linux program has no
  // extension to filter on, so the first choice shows every file.
  options.filter = QStringLiteral("Programs and scripts (*)|*|Scripts (*.sh)|*.sh");
  const std::optional<QString> chosen = context_.ui.askOpenFileName(options);
  if (!chosen) {
    return;
  }
  context_.host.settings().AppFile = *chosen;
  edAppFile->setText(*chosen);
}

}  // namespace vigilor
