#pragma once

#include "PageContext.h"
#include "PageWidgets.h"
#include "PreviewImage.h"

#include <QFrame>
#include <QSlider>
#include <QWidget>

namespace vigilor {

// "Motion": the preview picture with the detection area, the sensitivity
// slider, the rules against false alarms and the dialog's motion indicator.
class MotionPage : public QWidget {
  Q_OBJECT

 public:
  MotionPage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;
  void setIndicatorColour(const QColor& colour);
  QColor indicatorColour() const;

  QFrame* previewFrame;
  PreviewImage* preview;
  QSlider* sensitivitySlider;
  SpinEdit* lightPercentSpin;
  SpinEdit* minFramesSpin;
  QCheckBox* despeckleCheck;
  QLabel* areaHint;
  QLabel* overlayDragHint;
  QFrame* motionIndicator;

 private:
  PageContext& context_;
};

}  // namespace vigilor
