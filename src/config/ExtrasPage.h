#pragma once

#include "PageContext.h"
#include "PageWidgets.h"

#include <QToolButton>
#include <QWidget>

namespace vigilor {

// "Extras": the alarm sound, the external program and debug mode.
class ExtrasPage : public QWidget {
  Q_OBJECT

 public:
  ExtrasPage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;

  void cbSirenClick();
  void cbUserSoundClick();
  void btnBrowseSoundClick();
  void btnAppBrowseClick();

  QCheckBox* cbSiren;
  QCheckBox* cbUserSound;
  QLineEdit* edSound;
  QPushButton* btnBrowseSound;
  QToolButton* btnSound;
  QCheckBox* cbEnableApp;
  QLineEdit* edAppFile;
  QPushButton* btnAppBrowse;
  QCheckBox* cbDebug;

 private:
  PageContext& context_;
};

}  // namespace vigilor
