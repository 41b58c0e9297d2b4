#include "EmailPages.h"

namespace vigilor {

EmailMessagePage::EmailMessagePage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  QGroupBox* group = makeGroup(this, QStringLiteral("Message Details "), 4, 4, 312, 268);
  makeLabel(group, QStringLiteral("To: "), 10, 24, 50);
  edEmailTo = makeEdit(group, 62, 20, 238);
  makeLabel(group, QStringLiteral("From: "), 10, 52, 50);
  edEmailFrom = makeEdit(group, 62, 48, 238);
  makeLabel(group, QStringLiteral("Subject:"), 10, 80, 50);
  edEmailSubject = makeEdit(group, 62, 76, 238);
  makeLabel(group, QStringLiteral("Message:"), 10, 106, 60);
  Memo1 = new QPlainTextEdit(group);
  Memo1->setGeometry(10, 122, 290, 110);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  cbEmailSendSnap = makeCheck(group, QStringLiteral("Send snapshot as attachment"), 10, 242, 290);
  Button1 = makeButton(this, QStringLiteral("Test"), 241, 280);

  const auto common = [this] { context_.commonChange(); };
  for (QLineEdit* edit : {edEmailTo, edEmailFrom, edEmailSubject}) {
    connect(edit, &QLineEdit::textChanged, this, common);
  }
  connect(Memo1, &QPlainTextEdit::textChanged, this, common);
}

void EmailMessagePage::load(const Settings& settings) {
  edEmailTo->setText(settings.EmailTo);
  edEmailFrom->setText(settings.EmailFrom);
  edEmailSubject->setText(settings.EmailSubject);
  // The body is kept with CR LF between lines; the editor uses LF.
  QString body = settings.EmailBody;
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (Memo1->toPlainText() != body) {
    Memo1->setPlainText(body);
  }
  cbEmailSendSnap->setChecked(settings.EmailAttach);
}

void EmailMessagePage::takeOver(Settings& settings) const {
  settings.EmailTo = edEmailTo->text();
  settings.EmailFrom = edEmailFrom->text();
  settings.EmailSubject = edEmailSubject->text();
  settings.EmailBody = Memo1->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
  settings.EmailAttach = cbEmailSendSnap->isChecked();
}

EmailServerPage::EmailServerPage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  QGroupBox* server = makeGroup(this, QStringLiteral("SMTP Server "), 4, 4, 312, 150);
  makeLabel(server, QStringLiteral("Server:"), 10, 24, 60);
  edEmailServer = makeEdit(server, 72, 20, 228);
  cbEmailLogin = makeCheck(server, QStringLiteral("Server requires me to log in"), 10, 48, 280);
  Label12 = makeLabel(server, QStringLiteral("Username:"), 10, 76, 60);
  edEmailUser = makeEdit(server, 72, 72, 228);
  Label13 = makeLabel(server, QStringLiteral("Password:"), 10, 102, 60);
  edEmailPass = makePasswordEdit(server, 72, 98, 228);
  cbRemEmailPass = makeCheck(server, QStringLiteral("Remember password "), 72, 124, 200);
  for (QWidget* widget : std::initializer_list<QWidget*>{Label12, edEmailUser, Label13, edEmailPass,
                                                         cbRemEmailPass}) {
    widget->setEnabled(false);
  }

  QGroupBox* send = makeGroup(this, QStringLiteral("Send E-mail "), 4, 158, 312, 132);
  rbEmailSnap1st = makeRadio(send, QStringLiteral("1st snapshot only"), 10, 20, 200);
  rbEmailSnap1st->setChecked(true);
  rbEmailWait = makeRadio(send, QStringLiteral("Wait at least"), 10, 44, 90);
  spEmailWait = new SpinEdit(send, 1, 999'999, 5, 100, 42, 70);
  Label25 = makeLabel(send, QStringLiteral("minutes between e-mails"), 176, 46, 130);
  cbMaxEmail = makeCheck(send, QStringLiteral("Send no more than "), 28, 70, 120);
  spMaxEmail = new SpinEdit(send, 1, 100, 5, 150, 68, 50);
  Label26 = makeLabel(send, QStringLiteral("e-mails in 24 hours"), 206, 72, 100);
  enableWaitControls(false);
  cbStartEmailAuto = makeCheck(send, QStringLiteral("Enable automatically"), 10, 102, 200);

  const auto common = [this] { context_.commonChange(); };
  for (QLineEdit* edit : {edEmailServer, edEmailUser, edEmailPass}) {
    connect(edit, &QLineEdit::textChanged, this, common);
  }
  connect(spEmailWait, &QSpinBox::valueChanged, this, common);
  connect(spMaxEmail, &QSpinBox::valueChanged, this, common);
  connect(cbMaxEmail, &QCheckBox::toggled, this, common);
  connect(cbStartEmailAuto, &QCheckBox::toggled, this, common);
  connect(cbEmailLogin, &QCheckBox::toggled, this, [this] { cbEmailLoginClick(); });
  connect(rbEmailSnap1st, &QRadioButton::toggled, this, [this](bool on) {
    if (on) rbEmailSnap1stClick();
  });
  connect(rbEmailWait, &QRadioButton::toggled, this, [this](bool on) {
    if (on) rbEmailWaitClick();
  });
}

void EmailServerPage::load(const Settings& settings, bool /*autoSource*/) {
  edEmailServer->setText(settings.EmailServer);
  edEmailUser->setText(settings.EmailUser);
  edEmailPass->setText(settings.EmailPassword);
  spEmailWait->setClampedValue(settings.EmailWaitMinutes);
  spMaxEmail->setClampedValue(settings.EmailMaxPerDay);
  cbEmailLogin->setChecked(settings.EmailLogin);
  cbRemEmailPass->setChecked(settings.EmailRememberPassword);
  if (settings.EmailFirstOnly) rbEmailSnap1st->setChecked(true);
  if (settings.EmailWait) rbEmailWait->setChecked(true);
  cbMaxEmail->setChecked(settings.EmailLimitDaily);
  cbStartEmailAuto->setChecked(settings.AutoEmail);
}

void EmailServerPage::takeOver(Settings& settings) const {
  settings.EmailServer = edEmailServer->text();
  settings.EmailUser = edEmailUser->text();
  settings.EmailPassword = edEmailPass->text();
  settings.EmailLimitDaily = cbMaxEmail->isChecked();
  settings.EmailWaitMinutes = spEmailWait->takeOverValue();
  settings.EmailMaxPerDay = spMaxEmail->takeOverValue();
  settings.EmailLogin = cbEmailLogin->isChecked();
  settings.EmailRememberPassword = cbRemEmailPass->isChecked();
  settings.EmailFirstOnly = rbEmailSnap1st->isChecked();
  settings.EmailWait = rbEmailWait->isChecked();
}

void EmailServerPage::cbEmailLoginClick() {
  const bool on = cbEmailLogin->isChecked();
  for (QWidget* widget : std::initializer_list<QWidget*>{Label12, Label13, edEmailUser, edEmailPass,
                                                         cbRemEmailPass}) {
    widget->setEnabled(on);
  }
  context_.enableApply();
}

void EmailServerPage::rbEmailSnap1stClick() {
  enableWaitControls(!rbEmailSnap1st->isChecked());
  context_.enableApply();
}

void EmailServerPage::rbEmailWaitClick() {
  enableWaitControls(rbEmailWait->isChecked());
  context_.enableApply();
}

void EmailServerPage::enableWaitControls(bool enabled) {
  for (QWidget* widget :
       std::initializer_list<QWidget*>{spEmailWait, Label25, cbMaxEmail, spMaxEmail, Label26}) {
    widget->setEnabled(enabled);
  }
}

}  // namespace vigilor
