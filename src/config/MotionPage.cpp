#include "MotionPage.h"

namespace vigilor {

MotionPage::MotionPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  previewFrame = new QFrame(this);
  previewFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  previewFrame->setGeometry(4, 8, 324, 244);
  preview = new PreviewImage(previewFrame);
  preview->setGeometry(1, 1, 322, 242);

  sensitivitySlider = new QSlider(Qt::Horizontal, this);
  sensitivitySlider->setGeometry(0, 254, 329, 24);
  sensitivitySlider->setRange(10, 300);
  sensitivitySlider->setTickInterval(8);
  sensitivitySlider->setTickPosition(QSlider::TicksBelow);
  sensitivitySlider->setValue(50);
  makeLabel(this, QStringLiteral("More sensitive"), 4, 280, 100);
  QLabel* less = makeLabel(this, QStringLiteral("Less sensitive"), 224, 280, 100);
  less->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  areaHint = makeLabel(this,
                       QStringLiteral("Use the mouse to mark the required sensitive area and use "
                                      "the slider to set the sensitivity."),
                       20, 298, 270, 28);
  areaHint->setAlignment(Qt::AlignCenter);
  areaHint->setWordWrap(true);
  overlayDragHint = makeLabel(this, QStringLiteral("Hold down the 'Shift' key to drag the overlay"),
                              20, 326, 270);
  overlayDragHint->setAlignment(Qt::AlignCenter);
  overlayDragHint->hide();

  motionIndicator = new QFrame(this);
  motionIndicator->setGeometry(300, 308, 17, 17);
  motionIndicator->setFrameStyle(QFrame::Box | QFrame::Plain);
  motionIndicator->setAutoFillBackground(true);
  setIndicatorColour(QColor(192, 192, 192));

  connect(sensitivitySlider, &QSlider::valueChanged, this, [this] { context_.commonChange(); });
}

void MotionPage::load(const Settings& settings) {
  sensitivitySlider->setValue(settings.ChangeThreshold);
}

void MotionPage::takeOver(Settings& settings) const {
  settings.ChangeThreshold = sensitivitySlider->value();
}

void MotionPage::setIndicatorColour(const QColor& colour) {
  QPalette palette = motionIndicator->palette();
  palette.setColor(QPalette::Window, colour);
  motionIndicator->setPalette(palette);
}

QColor MotionPage::indicatorColour() const {
  return motionIndicator->palette().color(QPalette::Window);
}

}  // namespace vigilor
