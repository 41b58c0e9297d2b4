#include "FtpPage.h"

#include <QEvent>

namespace vigilor {

FtpPage::FtpPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  QGroupBox* group = makeGroup(this, QStringLiteral("FTP "), 6, 6, 320, 280);
  cbFTP = makeCheck(group, QStringLiteral("Enable FTP"), 10, 20, 120);
  Label34 = makeDebugMark(group, 220, 20);
  makeLabel(group, QStringLiteral("Server:"), 10, 50, 64);
  edFTPServer = makeEdit(group, 76, 46, 232);
  makeLabel(group, QStringLiteral("Username:"), 10, 78, 64);
  edFTPUser = makeEdit(group, 76, 74, 232);
  makeLabel(group, QStringLiteral("Password:"), 10, 106, 64);
  edFTPPass = makePasswordEdit(group, 76, 102, 232);
  cbFTPRemPass = makeCheck(group, QStringLiteral("Remember password"), 76, 128, 200);
  makeLabel(group, QStringLiteral("Directory:"), 10, 156, 64);
  edFTPDirectory = makeEdit(group, 76, 152, 232);
  rbFTP1st = makeRadio(group, QStringLiteral("1st Snapshot only"), 10, 182, 140);
  rbFTP1st->setChecked(true);
  rbFTPEvery = makeRadio(group, QStringLiteral("Every snapshot"), 10, 204, 120);
  cbFTPOverwrite = makeCheck(group, QStringLiteral("Overwrite previous"), 140, 204, 160);
  cbFTPOverwrite->setEnabled(false);
  makeLabel(group, QStringLiteral("FTP inhibit timer"), 10, 246, 90);
  spFTPInhibit = new SpinEdit(group, 1, 99'999, 5, 100, 242, 60);
  makeLabel(group, QStringLiteral("seconds"), 166, 246, 50);
  Panel3 = makeReadout(group, QStringLiteral("00:00:05"), 222, 243, 70);
  btnTestFTP = makeButton(this, QStringLiteral("Test"), 251, 294);

  const auto common = [this] { context_.commonChange(); };
  for (QLineEdit* edit : {edFTPServer, edFTPUser, edFTPPass, edFTPDirectory}) {
    connect(edit, &QLineEdit::textChanged, this, common);
  }
  connect(cbFTPRemPass, &QCheckBox::toggled, this, common);
  connect(cbFTPOverwrite, &QCheckBox::toggled, this, common);
  for (QRadioButton* radio : {rbFTP1st, rbFTPEvery}) {
    connect(radio, &QRadioButton::toggled, this, [common](bool on) {
      if (on) common();
    });
  }
  connect(cbFTP, &QCheckBox::toggled, this, [this] { cbFTPClick(); });
  connect(spFTPInhibit, &QSpinBox::valueChanged, this, [this] { spFTPInhibitChange(); });
  edFTPDirectory->installEventFilter(this);
}

bool FtpPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edFTPDirectory && event->type() == QEvent::FocusOut) {
    edFTPDirectoryExit();
  }
  return QWidget::eventFilter(watched, event);
}

void FtpPage::load(const Settings& settings) {
  edFTPServer->setText(settings.FtpServer);
  edFTPUser->setText(settings.FtpUser);
  edFTPPass->setText(settings.FtpPassword);
  edFTPDirectory->setText(settings.FtpDirectory);
  spFTPInhibit->setClampedValue(settings.FtpInhibit);
  (settings.FtpEvery ? rbFTPEvery : rbFTP1st)->setChecked(true);
  cbFTPOverwrite->setChecked(settings.FtpOverwrite);
  cbFTPRemPass->setChecked(settings.FtpRememberPassword);
  // Last, so the check of the server details sees the loaded fields.
  cbFTP->setChecked(settings.FtpEnabled);
}

void FtpPage::takeOver(Settings& settings) const {
  settings.FtpEnabled = cbFTP->isChecked();
  settings.FtpServer = edFTPServer->text();
  settings.FtpUser = edFTPUser->text();
  settings.FtpPassword = edFTPPass->text();
  settings.FtpDirectory = edFTPDirectory->text();
  settings.FtpEvery = rbFTPEvery->isChecked();
  settings.FtpRememberPassword = cbFTPRemPass->isChecked();
  settings.FtpInhibit = spFTPInhibit->takeOverValue();
}

void FtpPage::takeOverOverwrite(Settings& settings) const {
  settings.FtpOverwrite = cbFTPOverwrite->isChecked();
}

void FtpPage::cbFTPClick() {
  if (!cbFTP->isChecked()) {
    return;
  }
  const bool complete = !edFTPServer->text().isEmpty() && !edFTPUser->text().isEmpty() &&
                        !edFTPPass->text().isEmpty() && !edFTPDirectory->text().isEmpty();
  if (!complete) {
    context_.ui.showMessage(QStringLiteral("Server details not complete!"));
    cbFTP->setChecked(false);
  }
  context_.enableApply();
}

void FtpPage::edFTPDirectoryExit() {
  const QString text = edFTPDirectory->text();
  if (!text.endsWith(QLatin1Char('/'))) {
    edFTPDirectory->setText(text + QLatin1Char('/'));
  }
}

void FtpPage::spFTPInhibitChange() {
  showDuration(Panel3, spFTPInhibit->value());
  context_.enableApply();
}

void FtpPage::TabSheet5Show() { Label34->setVisible(context_.host.settings().DebugMode); }

}  // namespace vigilor
