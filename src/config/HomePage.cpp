/*
 * Builds the Home page from two groups: a schedule group with one text row per entry of
 * kScheduleDays, and an MQTT broker group. Every control only reports to the dialog's common
 * change handler. load and takeOver move values between these controls and Settings, and they
 * reach each day's text through the member pointer stored in kScheduleDays. The table's order
 * therefore decides which edit pairs with which field.
 */
#include "HomePage.h"

namespace vigilor {

HomePage::HomePage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  QGroupBox* schedule = makeGroup(this, QStringLiteral("Schedule "), 6, 4, 320, 206);
  scheduleCheck = makeCheck(schedule, QStringLiteral("Watch only at these times"), 10, 20, 300);
  for (std::size_t i = 0; i < kScheduleDays.size(); ++i) {
    // Rows are 22 pixels apart: row 0 sits at y 46 and row 6 at 178, which stays inside the
    // group's 206-pixel height.
    const int y = 46 + static_cast<int>(i) * 22;
    makeLabel(schedule, QLatin1String(kScheduleDays[i].name), 10, y + 4, 72);
    dayEdits[i] = makeEdit(schedule, 84, y, 226);
    // Only the first row shows the example of comma-separated time ranges; the other rows get an
    // empty placeholder.
    dayEdits[i]->setPlaceholderText(i == 0 ? QStringLiteral("22:00-07:00,12:00-13:00") : QString());
  }

  QGroupBox* mqtt = makeGroup(this, QStringLiteral("Home automation (MQTT) "), 6, 214, 320, 188);
  mqttCheck = makeCheck(mqtt, QStringLiteral("Publish to an MQTT broker"), 10, 20, 150);
  makeLabel(mqtt, QStringLiteral("Server:"), 10, 50, 72);
  mqttServerEdit = makeEdit(mqtt, 84, 46, 150);
  mqttServerEdit->setPlaceholderText(QStringLiteral("host or host:port"));
  mqttTlsCheck = makeCheck(mqtt, QStringLiteral("Use TLS"), 242, 48, 70);
  makeLabel(mqtt, QStringLiteral("User:"), 10, 76, 72);
  mqttUserEdit = makeEdit(mqtt, 84, 72, 226);
  makeLabel(mqtt, QStringLiteral("Password:"), 10, 102, 72);
  mqttPasswordEdit = makePasswordEdit(mqtt, 84, 98, 226);
  makeLabel(mqtt, QStringLiteral("Topic:"), 10, 128, 72);
  mqttTopicEdit = makeEdit(mqtt, 84, 124, 226);
  // The default names the profile or this computer, known to the window.
  mqttTopicEdit->setPlaceholderText(context_.host.defaultMqttTopic());
  // Placed on the top row, to the right of the publish box, which ends at x 160.
  mqttDiscoveryCheck = makeCheck(mqtt, QStringLiteral("Home Assistant discovery"), 164, 20, 150);
  makeLabel(mqtt, QStringLiteral("Certificate:"), 10, 154, 72);
  mqttCertificateEdit = makeCertificateEdit(mqtt, 84, 150, 226);

  const auto common = [this] { context_.commonChange(); };
  // The day edits have no handler of their own; typing in them only marks a common change.
  for (QLineEdit* edit : dayEdits) {
    connect(edit, &QLineEdit::textChanged, this, common);
  }
  for (QLineEdit* edit :
       {mqttServerEdit, mqttUserEdit, mqttPasswordEdit, mqttTopicEdit, mqttCertificateEdit}) {
    connect(edit, &QLineEdit::textChanged, this, common);
  }
  for (QCheckBox* box : {scheduleCheck, mqttCheck, mqttTlsCheck, mqttDiscoveryCheck}) {
    connect(box, &QCheckBox::toggled, this, common);
  }
}

void HomePage::load(const Settings& settings) {
  scheduleCheck->setChecked(settings.ScheduleEnabled);
  for (std::size_t i = 0; i < kScheduleDays.size(); ++i) {
    // settings.* reads the Settings member that this table entry points at; takeOver writes
    // through the same pointer.
    dayEdits[i]->setText(settings.*kScheduleDays[i].text);
  }
  mqttCheck->setChecked(settings.Mqtt);
  mqttServerEdit->setText(settings.MqttServer);
  mqttTlsCheck->setChecked(settings.MqttTls);
  mqttUserEdit->setText(settings.MqttUser);
  mqttPasswordEdit->setText(settings.MqttPassword);
  mqttTopicEdit->setText(settings.MqttTopic);
  mqttDiscoveryCheck->setChecked(settings.MqttDiscovery);
  mqttCertificateEdit->setText(settings.MqttCertSha256);
}

void HomePage::takeOver(Settings& settings) const {
  settings.ScheduleEnabled = scheduleCheck->isChecked();
  for (std::size_t i = 0; i < kScheduleDays.size(); ++i) {
    settings.*kScheduleDays[i].text = dayEdits[i]->text();
  }
  settings.Mqtt = mqttCheck->isChecked();
  settings.MqttServer = mqttServerEdit->text();
  settings.MqttTls = mqttTlsCheck->isChecked();
  settings.MqttUser = mqttUserEdit->text();
  settings.MqttPassword = mqttPasswordEdit->text();
  settings.MqttTopic = mqttTopicEdit->text();
  settings.MqttDiscovery = mqttDiscoveryCheck->isChecked();
  // Only the certificate is trimmed; the server, user, password and topic are stored exactly as
  // typed.
  settings.MqttCertSha256 = mqttCertificateEdit->text().trimmed();
}

}  // namespace vigilor
