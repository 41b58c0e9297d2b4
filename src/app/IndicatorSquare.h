#pragma once

#include <QColor>
#include <QWidget>

namespace vigilor {

// A small filled square with a thin border: the motion indicator.
class IndicatorSquare : public QWidget {
  Q_OBJECT

 public:
  explicit IndicatorSquare(QWidget* parent = nullptr);

  QColor brushColour() const { return colour_; }
  void setBrushColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_{192, 192, 192};
};

}  // namespace vigilor
