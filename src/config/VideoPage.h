#pragma once

#include "PageContext.h"
#include "PageWidgets.h"

#include <QWidget>

namespace vigilor {

// "Video": the video file, the after-motion delay and the recording options.
class VideoPage : public QWidget {
  Q_OBJECT

 public:
  VideoPage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;

  void btnVidBrowseClick();
  void spVideoDelayChange();

  QLineEdit* edVideoFile;
  QPushButton* btnVidBrowse;
  QLabel* Panel2;
  SpinEdit* spVideoDelay;
  QCheckBox* cbStartVidAuto;
  QCheckBox* cbVideoAdvanced;
  SpinEdit* spFps;
  QCheckBox* cbShowFrames;

 private:
  PageContext& context_;
};

}  // namespace vigilor
