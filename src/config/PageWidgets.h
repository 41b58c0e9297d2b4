#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdint>

namespace vigilor {

// Builders for the pages' controls, placed by design coordinates.
QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int width, int height = 14);
QCheckBox* makeCheck(QWidget* parent, const QString& text, int x, int y, int width);
QRadioButton* makeRadio(QWidget* parent, const QString& text, int x, int y, int width);
QLineEdit* makeEdit(QWidget* parent, int x, int y, int width);
// An edit that shows a "+" for each character typed.
QLineEdit* makePasswordEdit(QWidget* parent, int x, int y, int width);
QPushButton* makeButton(QWidget* parent, const QString& text, int x, int y, int width = 75,
                        int height = 25);
QGroupBox* makeGroup(QWidget* parent, const QString& title, int x, int y, int width, int height);
// An edit for a pinned certificate's SHA-256 fingerprint, with a hint of
// what goes in while it is empty.
QLineEdit* makeCertificateEdit(QWidget* parent, int x, int y, int width);
// A small sunken panel with centred text: the duration read-outs.
QLabel* makeReadout(QWidget* parent, const QString& text, int x, int y, int width = 73);
// A red "Debug Mode" mark.
QLabel* makeDebugMark(QWidget* parent, int x, int y);
// Shows `seconds` in `readout` as hours:minutes:seconds.
void showDuration(QLabel* readout, std::int64_t seconds);

// A spin box with the rules of the dialog's number boxes: a value set into
// it is clamped to its range; a number outside the range or text that is not
// an integer is taken over as the minimum; and the minimum can be lowered for
// a while without the box clamping its value at once when it is raised again
// (that happens on leaving the box).
class SpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  SpinEdit(QWidget* parent, int minimum, int maximum, int value, int x, int y, int width = 65);

  int minimumValue() const { return minimum_; }
  void setMinimumValue(int minimum) { minimum_ = minimum; }
  // Clamped to the current minimum and the maximum.
  void setClampedValue(int value);
  // The value the box stands for when the dialog hands its values over.
  int takeOverValue() const;

 signals:
  void keyDown(Qt::KeyboardModifiers modifiers, int key);
  void keyUp();

 protected:
  void stepBy(int steps) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int minimum_;
};

}  // namespace vigilor
