#pragma once

#include "PageContext.h"
#include "PageWidgets.h"

#include <QWidget>

namespace vigilor {

// "Video": the video file, the after-motion delay, the seconds kept from
// before the motion, one file per motion event, and the recording options,
// among them whether the compression is asked for at each file.
class VideoPage : public QWidget {
  Q_OBJECT

 public:
  VideoPage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;

  void browseForFile();
  void onTailChanged();

  QLineEdit* fileEdit;
  QPushButton* browseButton;
  QLabel* delayReadout;
  SpinEdit* tailSecondsSpin;
  QCheckBox* autoStartCheck;
  QCheckBox* compressionCheck;
  QCheckBox* askCodecCheck;  // AskCodec; only with compression
  SpinEdit* fpsSpin;
  QCheckBox* frameCounterCheck;
  QCheckBox* clipPerEventCheck;
  SpinEdit* preSecondsSpin;

 private:
  PageContext& context_;
};

}  // namespace vigilor
