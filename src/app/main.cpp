#include "KeychainSecretStore.h"
#include "QtUi.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Holds the three device-panel values until the main window takes them over.
class StoredSourcePanel final : public vigilor::SourcePanel {
 public:
  bool sourceAuto() const override { return auto_; }
  void setSourceAuto(bool checked) override { auto_ = checked; }
  int sourceItem() const override { return item_; }
  void setSourceItem(int index) override { item_ = index; }
  bool sourceAspect() const override { return aspect_; }
  void setSourceAspect(bool checked) override { aspect_ = checked; }

 private:
  bool auto_ = false;
  int item_ = -1;
  bool aspect_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vigilor"));

  const QString executable = QApplication::applicationFilePath();
  vigilor::QtUi qtUi;
  vigilor::Ui& ui = qtUi;
  vigilor::KeychainSecretStore secrets(QStringLiteral("Vigilor"));
  const vigilor::SettingsFile file(vigilor::SettingsFilePath(executable),
                                   QFileInfo(executable).absolutePath(), secrets, ui);
  vigilor::Settings settings;
  StoredSourcePanel panel;
  file.LoadSettings(settings, panel);

  ui.showMessage(QStringLiteral("Vigilor loaded its settings from\n%1\n\nThe main window is not "
                                "built yet; the settings are saved again when you press OK.")
                     .arg(vigilor::SettingsFilePath(executable)));
  file.SaveSettings(settings, panel);
  return 0;
}
