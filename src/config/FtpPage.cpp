/*
 * Builds and runs the FTP page of the settings dialog. The constructor lays out the controls at
 * fixed positions and wires them up, load copies the settings into them, and takeOver and
 * takeOverOverwrite copy them back. Most edits only call the dialog's common change handler. The
 * enable box, the inhibit spin box and leaving the directory field each have their own handler.
 * load sets the enable box last, because ticking it checks the server fields.
 */
#include "FtpPage.h"

#include <QEvent>

namespace vigilor {

FtpPage::FtpPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  QGroupBox* group = makeGroup(this, QStringLiteral("FTP "), 6, 6, 320, 304);
  enableCheck = makeCheck(group, QStringLiteral("Enable FTP"), 10, 20, 120);
  debugMark = makeDebugMark(group, 220, 20);
  makeLabel(group, QStringLiteral("Server:"), 10, 50, 64);
  serverEdit = makeEdit(group, 76, 46, 232);
  makeLabel(group, QStringLiteral("Username:"), 10, 78, 64);
  userEdit = makeEdit(group, 76, 74, 232);
  makeLabel(group, QStringLiteral("Password:"), 10, 106, 64);
  passwordEdit = makePasswordEdit(group, 76, 102, 232);
  rememberPasswordCheck = makeCheck(group, QStringLiteral("Remember password"), 76, 128, 200);
  makeLabel(group, QStringLiteral("Directory:"), 10, 156, 64);
  directoryEdit = makeEdit(group, 76, 152, 232);
  firstSnapshotOnlyRadio = makeRadio(group, QStringLiteral("1st Snapshot only"), 10, 182, 140);
  firstSnapshotOnlyRadio->setChecked(true);
  everySnapshotRadio = makeRadio(group, QStringLiteral("Every snapshot"), 10, 204, 120);
  overwriteCheck = makeCheck(group, QStringLiteral("Overwrite previous"), 140, 204, 160);
  overwriteCheck->setEnabled(false);
  makeLabel(group, QStringLiteral("FTP inhibit timer"), 10, 246, 90);
  inhibitSecondsSpin = new SpinEdit(group, 1, 99'999, 5, 100, 242, 60);
  makeLabel(group, QStringLiteral("seconds"), 166, 246, 50);
  // The readout's starting text goes with the spin box's starting value of 5 seconds until
  // onInhibitChanged rewrites it.
  inhibitReadout = makeReadout(group, QStringLiteral("00:00:05"), 222, 243, 70);
  makeLabel(group, QStringLiteral("Certificate:"), 10, 276, 64);
  certificateEdit = makeCertificateEdit(group, 76, 272, 232);
  testButton = makeButton(this, QStringLiteral("Test"), 251, 318);

  const auto common = [this] { context_.commonChange(); };
  for (QLineEdit* edit : {serverEdit, userEdit, passwordEdit, directoryEdit, certificateEdit}) {
    connect(edit, &QLineEdit::textChanged, this, common);
  }
  connect(rememberPasswordCheck, &QCheckBox::toggled, this, common);
  connect(overwriteCheck, &QCheckBox::toggled, this, common);
  // Switching radios fires toggled on both buttons, so reacting only to the one turned on gives a
  // single common change per switch.
  for (QRadioButton* radio : {firstSnapshotOnlyRadio, everySnapshotRadio}) {
    connect(radio, &QRadioButton::toggled, this, [common](bool on) {
      if (on) {
        common();
      }
    });
  }
  connect(enableCheck, &QCheckBox::toggled, this, [this] { onEnableToggled(); });
  connect(inhibitSecondsSpin, &QSpinBox::valueChanged, this, [this] { onInhibitChanged(); });
  // The filter lets eventFilter see this field lose focus, which is when a trailing slash is
  // added.
  directoryEdit->installEventFilter(this);
}

bool FtpPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == directoryEdit && event->type() == QEvent::FocusOut) {
    onDirectoryLeft();
  }
  // The event is only watched and never consumed: the base result is returned, so the field still
  // handles its own focus loss.
  return QWidget::eventFilter(watched, event);
}

void FtpPage::load(const Settings& settings) {
  serverEdit->setText(settings.FtpServer);
  userEdit->setText(settings.FtpUser);
  passwordEdit->setText(settings.FtpPassword);
  directoryEdit->setText(settings.FtpDirectory);
  // Clamped into the spin box's 1 to 99,999, so a stored value outside that range cannot show.
  inhibitSecondsSpin->setClampedValue(settings.FtpInhibitSeconds);
  (settings.FtpEvery ? everySnapshotRadio : firstSnapshotOnlyRadio)->setChecked(true);
  overwriteCheck->setChecked(settings.FtpOverwrite);
  rememberPasswordCheck->setChecked(settings.FtpRememberPassword);
  certificateEdit->setText(settings.FtpCertSha256);
  // Last, so the check of the server details sees the loaded fields.
  enableCheck->setChecked(settings.FtpEnabled);
}

void FtpPage::takeOver(Settings& settings) const {
  settings.FtpEnabled = enableCheck->isChecked();
  settings.FtpServer = serverEdit->text();
  settings.FtpUser = userEdit->text();
  settings.FtpPassword = passwordEdit->text();
  settings.FtpDirectory = directoryEdit->text();
  settings.FtpEvery = everySnapshotRadio->isChecked();
  settings.FtpRememberPassword = rememberPasswordCheck->isChecked();
  settings.FtpInhibitSeconds = inhibitSecondsSpin->takeOverValue();
  // Only the certificate is trimmed, so spaces pasted around the hash are dropped; FtpOverwrite is
  // left for takeOverOverwrite.
  settings.FtpCertSha256 = certificateEdit->text().trimmed();
}

void FtpPage::takeOverOverwrite(Settings& settings) const {
  settings.FtpOverwrite = overwriteCheck->isChecked();
}

void FtpPage::onEnableToggled() {
  // Unticking needs no check and, unlike ticking, does not enable Apply.
  if (!enableCheck->isChecked()) {
    return;
  }
  // All four fields must be non-empty, and whitespace counts as text. For example, a server, user
  // and directory with an empty password fails.
  const bool complete = !serverEdit->text().isEmpty() && !userEdit->text().isEmpty() &&
                        !passwordEdit->text().isEmpty() && !directoryEdit->text().isEmpty();
  if (!complete) {
    context_.ui.showMessage(QStringLiteral("Server details not complete!"));
    // Unticking emits toggled again, which re-enters this method and returns at the first test.
    enableCheck->setChecked(false);
  }
  context_.enableApply();
}

void FtpPage::onDirectoryLeft() {
  const QString text = directoryEdit->text();
  // "upload" becomes "upload/", and an empty field becomes "/".
  if (!text.endsWith(QLatin1Char('/'))) {
    directoryEdit->setText(text + QLatin1Char('/'));
  }
}

void FtpPage::onInhibitChanged() {
  showDuration(inhibitReadout, inhibitSecondsSpin->value());
  context_.enableApply();
}

// The mark follows the host's current DebugMode each time this runs.
void FtpPage::onShown() { debugMark->setVisible(context_.host.settings().DebugMode); }

}  // namespace vigilor
