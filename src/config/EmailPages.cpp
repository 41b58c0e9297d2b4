/*
 * Builds the two sub-pages of the e-mail tab: the message (addresses, subject, body, attachment,
 * camera-loss mail) and the SMTP server with its login, certificate pin and pacing. For each page,
 * load copies Settings into the widgets and takeOver copies them back; the dialog calls both, and
 * tests call takeOver on a copy. Edits report through the shared PageContext: text and spin edits
 * as a common change, while the login and radio handlers only enable Apply. The server page keeps
 * the login fields usable only while login is checked, and the pacing fields only while the wait
 * radio is chosen.
 */
#include "EmailPages.h"

namespace vigilor {

EmailMessagePage::EmailMessagePage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  QGroupBox* group = makeGroup(this, QStringLiteral("Message Details "), 4, 4, 312, 268);
  makeLabel(group, QStringLiteral("To: "), 10, 24, 50);
  toEdit = makeEdit(group, 62, 20, 238);
  makeLabel(group, QStringLiteral("From: "), 10, 52, 50);
  fromEdit = makeEdit(group, 62, 48, 238);
  makeLabel(group, QStringLiteral("Subject:"), 10, 80, 50);
  subjectEdit = makeEdit(group, 62, 76, 238);
  makeLabel(group, QStringLiteral("Message:"), 10, 106, 60);
  bodyEdit = new QPlainTextEdit(group);
  bodyEdit->setGeometry(10, 122, 290, 110);
  bodyEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  attachSnapshotCheck =
      makeCheck(group, QStringLiteral("Send snapshot as attachment"), 10, 242, 290);
  cameraMailCheck =
      makeCheck(this, QStringLiteral("E-mail when the camera is lost or back"), 8, 284, 228);
  testButton = makeButton(this, QStringLiteral("Test"), 241, 280);

  // Text edits count as common changes; the two check boxes here are not connected, so toggling
  // them alone does not enable Apply.
  const auto common = [this] { context_.commonChange(); };
  for (QLineEdit* edit : {toEdit, fromEdit, subjectEdit}) {
    connect(edit, &QLineEdit::textChanged, this, common);
  }
  connect(bodyEdit, &QPlainTextEdit::textChanged, this, common);
}

void EmailMessagePage::load(const Settings& settings) {
  toEdit->setText(settings.EmailTo);
  fromEdit->setText(settings.EmailFrom);
  subjectEdit->setText(settings.EmailSubject);
  // The body is kept with CR LF between lines; the editor uses LF.
  QString body = settings.EmailBody;
  // Example: "Alert\r\nMotion seen" becomes "Alert\nMotion seen" for the editor.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Setting equal text would still fire textChanged and so a common change; the comparison avoids
  // that on reload.
  if (bodyEdit->toPlainText() != body) {
    bodyEdit->setPlainText(body);
  }
  attachSnapshotCheck->setChecked(settings.EmailAttach);
  cameraMailCheck->setChecked(settings.LostEmail);
}

void EmailMessagePage::takeOver(Settings& settings) const {
  settings.EmailTo = toEdit->text();
  settings.EmailFrom = fromEdit->text();
  settings.EmailSubject = subjectEdit->text();
  // The reverse of load: "a\nb" is stored as "a\r\nb", and a single-line body is stored unchanged.
  settings.EmailBody =
      bodyEdit->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
  settings.EmailAttach = attachSnapshotCheck->isChecked();
  settings.LostEmail = cameraMailCheck->isChecked();
}

EmailServerPage::EmailServerPage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  QGroupBox* server = makeGroup(this, QStringLiteral("SMTP Server "), 4, 4, 312, 172);
  makeLabel(server, QStringLiteral("Server:"), 10, 24, 60);
  serverEdit = makeEdit(server, 72, 20, 228);
  loginCheck = makeCheck(server, QStringLiteral("Server requires me to log in"), 10, 48, 280);
  userLabel = makeLabel(server, QStringLiteral("Username:"), 10, 76, 60);
  userEdit = makeEdit(server, 72, 72, 228);
  passwordLabel = makeLabel(server, QStringLiteral("Password:"), 10, 102, 60);
  passwordEdit = makePasswordEdit(server, 72, 98, 228);
  rememberPasswordCheck = makeCheck(server, QStringLiteral("Remember password "), 72, 124, 200);
  for (QWidget* widget : std::initializer_list<QWidget*>{userLabel, userEdit, passwordLabel,
                                                         passwordEdit, rememberPasswordCheck}) {
    // Start disabled to match the unchecked login box. load's setChecked(true) then fires
    // onLoginToggled, which enables them. If login stays off, no toggle fires and they stay
    // disabled.
    widget->setEnabled(false);
  }
  makeLabel(server, QStringLiteral("Certificate:"), 10, 150, 60);
  certificateEdit = makeCertificateEdit(server, 72, 146, 228);

  QGroupBox* send = makeGroup(this, QStringLiteral("Send E-mail "), 4, 180, 312, 128);
  firstSnapshotOnlyRadio = makeRadio(send, QStringLiteral("1st snapshot only"), 10, 20, 200);
  // One radio starts checked, so the pair always has a choice. Being auto-exclusive in one group,
  // checking waitRadio later unchecks this one.
  firstSnapshotOnlyRadio->setChecked(true);
  waitRadio = makeRadio(send, QStringLiteral("Wait at least"), 10, 44, 90);
  waitMinutesSpin = new SpinEdit(send, 1, 999'999, 5, 100, 42, 70);
  waitUnitLabel = makeLabel(send, QStringLiteral("minutes between e-mails"), 176, 46, 130);
  dailyLimitCheck = makeCheck(send, QStringLiteral("Send no more than "), 28, 70, 120);
  dailyLimitSpin = new SpinEdit(send, 1, 100, 5, 150, 68, 50);
  dailyLimitUnitLabel = makeLabel(send, QStringLiteral("e-mails in 24 hours"), 206, 72, 100);
  // Disabled to match the default first-only choice.
  enableWaitControls(false);
  autoStartCheck = makeCheck(send, QStringLiteral("Enable automatically"), 10, 102, 200);

  const auto common = [this] { context_.commonChange(); };
  for (QLineEdit* edit : {serverEdit, userEdit, passwordEdit, certificateEdit}) {
    connect(edit, &QLineEdit::textChanged, this, common);
  }
  connect(waitMinutesSpin, &QSpinBox::valueChanged, this, common);
  connect(dailyLimitSpin, &QSpinBox::valueChanged, this, common);
  connect(dailyLimitCheck, &QCheckBox::toggled, this, common);
  connect(autoStartCheck, &QCheckBox::toggled, this, common);
  connect(loginCheck, &QCheckBox::toggled, this, [this] { onLoginToggled(); });
  // toggled fires for the radio going off as well as the one going on; only the one turned on
  // acts, so each switch runs one handler.
  connect(firstSnapshotOnlyRadio, &QRadioButton::toggled, this, [this](bool on) {
    if (on) {
      onFirstOnlyChosen();
    }
  });
  connect(waitRadio, &QRadioButton::toggled, this, [this](bool on) {
    if (on) {
      onWaitChosen();
    }
  });
}

// The source option is not used on this page. If both stored flags are false, the radios keep
// their previous state; if both are true, wait wins, being checked last.
void EmailServerPage::load(const Settings& settings, bool /*autoSource*/) {
  serverEdit->setText(settings.EmailServer);
  userEdit->setText(settings.EmailUser);
  passwordEdit->setText(settings.EmailPassword);
  certificateEdit->setText(settings.EmailCertSha256);
  waitMinutesSpin->setClampedValue(settings.EmailWaitMinutes);
  dailyLimitSpin->setClampedValue(settings.EmailMaxPerDay);
  loginCheck->setChecked(settings.EmailLogin);
  rememberPasswordCheck->setChecked(settings.EmailRememberPassword);
  if (settings.EmailFirstOnly) {
    firstSnapshotOnlyRadio->setChecked(true);
  }
  if (settings.EmailWait) {
    waitRadio->setChecked(true);
  }
  dailyLimitCheck->setChecked(settings.EmailLimitDaily);
  autoStartCheck->setChecked(settings.AutoEmail);
}

void EmailServerPage::takeOver(Settings& settings) const {
  settings.EmailServer = serverEdit->text();
  settings.EmailUser = userEdit->text();
  settings.EmailPassword = passwordEdit->text();
  // Trimmed, so spaces around a pasted fingerprint are not stored.
  settings.EmailCertSha256 = certificateEdit->text().trimmed();
  settings.EmailLimitDaily = dailyLimitCheck->isChecked();
  settings.EmailWaitMinutes = waitMinutesSpin->takeOverValue();
  settings.EmailMaxPerDay = dailyLimitSpin->takeOverValue();
  settings.EmailLogin = loginCheck->isChecked();
  settings.EmailRememberPassword = rememberPasswordCheck->isChecked();
  settings.EmailFirstOnly = firstSnapshotOnlyRadio->isChecked();
  // AutoEmail is not written here; ConfigDialog::apply writes it.
  settings.EmailWait = waitRadio->isChecked();
}

void EmailServerPage::onLoginToggled() {
  const bool on = loginCheck->isChecked();
  for (QWidget* widget : std::initializer_list<QWidget*>{userLabel, passwordLabel, userEdit,
                                                         passwordEdit, rememberPasswordCheck}) {
    // The same five widgets the constructor disabled, now following the box.
    widget->setEnabled(on);
  }
  // Only enables Apply; unlike text edits, it does not run the dialog's common change.
  context_.enableApply();
}

void EmailServerPage::onFirstOnlyChosen() {
  enableWaitControls(!firstSnapshotOnlyRadio->isChecked());
  context_.enableApply();
}

void EmailServerPage::onWaitChosen() {
  enableWaitControls(waitRadio->isChecked());
  context_.enableApply();
}

void EmailServerPage::enableWaitControls(bool enabled) {
  // The minute spin, the daily limit and their labels are meaningful only with the wait choice.
  for (QWidget* widget : std::initializer_list<QWidget*>{
           waitMinutesSpin, waitUnitLabel, dailyLimitCheck, dailyLimitSpin, dailyLimitUnitLabel}) {
    widget->setEnabled(enabled);
  }
}

}  // namespace vigilor
