/*
 * Builds the Motion page around the preview picture. Below it sit a sensitivity slider, two spin
 * boxes and a check box for the false-alarm rules, the hint labels and a small coloured motion
 * indicator. The slider, spin boxes and check box only call the dialog's common change handler.
 * load and takeOver move their values to and from Settings, and the indicator's colour is set and
 * read through its palette.
 */
#include "MotionPage.h"

namespace vigilor {

MotionPage::MotionPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  previewFrame = new QFrame(this);
  previewFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  previewFrame->setGeometry(4, 8, 324, 244);
  preview = new PreviewImage(previewFrame);
  // The preview is inset one pixel on each side of its 324 by 244 frame, so the sunken border
  // stays visible around it.
  preview->setGeometry(1, 1, 322, 242);

  sensitivitySlider = new QSlider(Qt::Horizontal, this);
  sensitivitySlider->setGeometry(0, 254, 329, 24);
  // The left end is labelled more sensitive, so lower values mean more sensitivity; the value is
  // stored as ChangeThreshold.
  sensitivitySlider->setRange(10, 300);
  sensitivitySlider->setTickInterval(8);
  sensitivitySlider->setTickPosition(QSlider::TicksBelow);
  sensitivitySlider->setValue(50);
  makeLabel(this, QStringLiteral("More sensitive"), 4, 280, 100);
  QLabel* less = makeLabel(this, QStringLiteral("Less sensitive"), 224, 280, 100);
  less->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The rules against false alarms, under the slider they refine.
  const int lightRow = 298;
  makeLabel(this, QStringLiteral("Ignore light changes over"), 4, lightRow + 3, 126);
  lightPercentSpin = new SpinEdit(this, 0, 100, 0, 132, lightRow, 50);
  makeLabel(this, QStringLiteral("% of the area"), 186, lightRow + 3, 80);
  // Rows are 24 pixels apart: the light rule at 298, the run count at 322 and the check box at
  // 347.
  const int runRow = lightRow + 24;
  makeLabel(this, QStringLiteral("Motion in"), 4, runRow + 3, 50);
  minFramesSpin = new SpinEdit(this, 1, 100, 1, 56, runRow, 50);
  makeLabel(this, QStringLiteral("comparisons in a row"), 110, runRow + 3, 120);
  despeckleCheck =
      makeCheck(this, QStringLiteral("Ignore single-pixel noise"), 4, runRow + 25, 180);

  areaHint = makeLabel(this,
                       QStringLiteral("Use the mouse to mark the required sensitive area and use "
                                      "the slider to set the sensitivity."),
                       20, 366, 270, 28);
  areaHint->setAlignment(Qt::AlignCenter);
  areaHint->setWordWrap(true);
  overlayDragHint = makeLabel(this, QStringLiteral("Hold down the 'Shift' key to drag the overlay"),
                              20, 394, 270);
  overlayDragHint->setAlignment(Qt::AlignCenter);
  overlayDragHint->hide();

  motionIndicator = new QFrame(this);
  motionIndicator->setGeometry(300, 376, 17, 17);
  motionIndicator->setFrameStyle(QFrame::Box | QFrame::Plain);
  // Without auto-fill the palette's Window colour would not be painted, and setIndicatorColour
  // would have no visible effect.
  motionIndicator->setAutoFillBackground(true);
  setIndicatorColour(QColor(192, 192, 192));

  connect(sensitivitySlider, &QSlider::valueChanged, this, [this] { context_.commonChange(); });
  const auto common = [this] { context_.commonChange(); };
  connect(lightPercentSpin, &QSpinBox::valueChanged, this, common);
  connect(minFramesSpin, &QSpinBox::valueChanged, this, common);
  connect(despeckleCheck, &QCheckBox::toggled, this, common);
}

void MotionPage::load(const Settings& settings) {
  // The slider keeps its value inside 10 to 300, so a stored value outside that range shows at the
  // nearest end.
  sensitivitySlider->setValue(settings.ChangeThreshold);
  lightPercentSpin->setClampedValue(settings.LightPercent);
  minFramesSpin->setClampedValue(settings.MinFrames);
  despeckleCheck->setChecked(settings.Despeckle);
}

void MotionPage::takeOver(Settings& settings) const {
  settings.ChangeThreshold = sensitivitySlider->value();
  // The spin boxes go through takeOverValue, which reads their typed text; the slider's value is
  // taken as it is.
  settings.LightPercent = lightPercentSpin->takeOverValue();
  settings.MinFrames = minFramesSpin->takeOverValue();
  settings.Despeckle = despeckleCheck->isChecked();
}

void MotionPage::setIndicatorColour(const QColor& colour) {
  QPalette palette = motionIndicator->palette();
  palette.setColor(QPalette::Window, colour);
  motionIndicator->setPalette(palette);
}

QColor MotionPage::indicatorColour() const {
  // Reads back the same palette role that setIndicatorColour writes.
  return motionIndicator->palette().color(QPalette::Window);
}

}  // namespace vigilor
