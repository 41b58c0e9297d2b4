#pragma once

#include <QString>

namespace vigilor {

struct Settings;
class Ui;

// True when the e-mail settings allow a send. Otherwise shows one message,
// for the last failing check in the order To, server, user name, password,
// and returns false.
bool CheckMailSettings(const Settings& settings, Ui& ui);
// The message CheckMailSettings would show; empty when a send may go ahead.
QString MailSettingsProblem(const Settings& settings);

}  // namespace vigilor
