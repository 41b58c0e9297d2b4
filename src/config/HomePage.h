#pragma once

#include "PageContext.h"
#include "PageWidgets.h"

#include <QWidget>

#include <array>

namespace vigilor {

// "Home": watching by the clock, and the broker the rest of the home reads
// the watcher's state from and sends its commands to.
class HomePage : public QWidget {
  Q_OBJECT

 public:
  HomePage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;

  QCheckBox* scheduleCheck;
  std::array<QLineEdit*, 7> dayEdits{};  // Monday first
  QCheckBox* mqttCheck;
  QLineEdit* mqttServerEdit;
  QCheckBox* mqttTlsCheck;
  QLineEdit* mqttUserEdit;
  QLineEdit* mqttPasswordEdit;
  QLineEdit* mqttTopicEdit;
  QCheckBox* mqttDiscoveryCheck;
  // The pinned certificate's SHA-256, as the status bar showed it.
  QLineEdit* mqttCertificateEdit;

 private:
  PageContext& context_;
};

}  // namespace vigilor
