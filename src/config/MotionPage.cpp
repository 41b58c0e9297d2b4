#include "MotionPage.h"

namespace vigilor {

MotionPage::MotionPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  Panel4 = new QFrame(this);
  Panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel4->setGeometry(4, 8, 324, 244);
  Image1 = new PreviewImage(Panel4);
  Image1->setGeometry(1, 1, 322, 242);

  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setGeometry(0, 254, 329, 24);
  TrackBar1->setRange(10, 300);
  TrackBar1->setTickInterval(8);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setValue(50);
  makeLabel(this, QStringLiteral("More sensitive"), 4, 280, 100);
  QLabel* less = makeLabel(this, QStringLiteral("Less sensitive"), 224, 280, 100);
  less->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  Label21 = makeLabel(this,
                      QStringLiteral("Use the mouse to mark the required sensitive area and use "
                                     "the slider to set the sensitivity."),
                      20, 298, 270, 28);
  Label21->setAlignment(Qt::AlignCenter);
  Label21->setWordWrap(true);
  Label33 = makeLabel(this, QStringLiteral("Hold down the 'Shift' key to drag the overlay"), 20,
                      326, 270);
  Label33->setAlignment(Qt::AlignCenter);
  Label33->hide();

  Shape1 = new QFrame(this);
  Shape1->setGeometry(300, 308, 17, 17);
  Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Shape1->setAutoFillBackground(true);
  setIndicatorColour(QColor(192, 192, 192));

  connect(TrackBar1, &QSlider::valueChanged, this, [this] { context_.commonChange(); });
}

void MotionPage::load(const Settings& settings) { TrackBar1->setValue(settings.Sensitivity); }

void MotionPage::takeOver(Settings& settings) const { settings.Sensitivity = TrackBar1->value(); }

void MotionPage::setIndicatorColour(const QColor& colour) {
  QPalette palette = Shape1->palette();
  palette.setColor(QPalette::Window, colour);
  Shape1->setPalette(palette);
}

QColor MotionPage::indicatorColour() const { return Shape1->palette().color(QPalette::Window); }

}  // namespace vigilor
