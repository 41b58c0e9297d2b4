/*
 * Helpers that create a child widget, give it a fixed pixel position and size, and return it, so
 * the pages lay out their controls by coordinates. Check and radio boxes are 17 pixels high, and
 * edits and spin boxes are 21. SpinEdit is a spin box with its own lower limit, minimum_. Its Qt
 * range may reach below minimum_, down to 0. Stepping and loading keep the value at or above
 * minimum_, and leaving the field raises the value to minimum_.
 */
#include "PageWidgets.h"

#include "DisplayText.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace vigilor {

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y, int width, int height) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, width, height);
  return label;
}

QCheckBox* makeCheck(QWidget* parent, const QString& text, int x, int y, int width) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(x, y, width, 17);
  return box;
}

QRadioButton* makeRadio(QWidget* parent, const QString& text, int x, int y, int width) {
  auto* button = new QRadioButton(text, parent);
  button->setGeometry(x, y, width, 17);
  return button;
}

QLineEdit* makeEdit(QWidget* parent, int x, int y, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(x, y, width, 21);
  return edit;
}

QLineEdit* makeCertificateEdit(QWidget* parent, int x, int y, int width) {
  QLineEdit* edit = makeEdit(parent, x, y, width);
  edit->setPlaceholderText(QStringLiteral("SHA-256 of a certificate to trust"));
  return edit;
}

QLineEdit* makePasswordEdit(QWidget* parent, int x, int y, int width) {
  QLineEdit* edit = makeEdit(parent, x, y, width);
  edit->setEchoMode(QLineEdit::Password);
  // The masking character is the style's; this one shows "+" as designed.
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 43"));
  return edit;
}

QPushButton* makeButton(QWidget* parent, const QString& text, int x, int y, int width, int height) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(x, y, width, height);
  // Turned off, so focusing the button does not make it the dialog's default and Enter does not
  // press it.
  button->setAutoDefault(false);
  return button;
}

QGroupBox* makeGroup(QWidget* parent, const QString& title, int x, int y, int width, int height) {
  auto* group = new QGroupBox(title, parent);
  group->setGeometry(x, y, width, height);
  return group;
}

QLabel* makeReadout(QWidget* parent, const QString& text, int x, int y, int width) {
  QLabel* label = makeLabel(parent, text, x, y, width, 18);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* makeDebugMark(QWidget* parent, int x, int y) {
  QLabel* label = makeLabel(parent, QStringLiteral("Debug Mode"), x, y, 80, 16);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
  // Hidden until a page shows it, as FtpPage::onShown does in debug mode.
  label->hide();
  return label;
}

void showDuration(QLabel* readout, std::int64_t seconds) {
  readout->setText(DurationLabelText(seconds));
}

SpinEdit::SpinEdit(QWidget* parent, int minimum, int maximum, int value, int x, int y, int width)
    : QSpinBox(parent), minimum_(minimum) {
  // Qt's own range starts at 0 or the minimum, whichever is lower, so a
  // lowered minimum can be raised again without the value jumping.
  setRange(std::min(0, minimum), maximum);
  setValue(value);
  setGeometry(x, y, width, 21);
}

// Loaded values use minimum_ as the floor, not Qt's lower bound; with a minimum of 1, a stored 0
// shows as 1.
void SpinEdit::setClampedValue(int value) { setValue(std::clamp(value, minimum_, maximum())); }

int SpinEdit::takeOverValue() const {
  bool ok = false;
  const int number = text().trimmed().toInt(&ok);
  if (!ok) {
    // Text that is not a whole number falls back to minimum_; for example, "abc" gives 1 when the
    // minimum is 1.
    return minimum_;
  }
  // A value that is too large is capped at the maximum. A value that is too small is raised to
  // minimum_ unless the current value is already lower; with a minimum of 1 and a value of 0, the
  // text "0" keeps 0.
  return std::clamp(number, std::min(minimum_, value()), maximum());
}

void SpinEdit::stepBy(int steps) {
  // Computed in 64 bits, so a large step count cannot overflow int before clamping.
  const std::int64_t wanted =
      static_cast<std::int64_t>(value()) + static_cast<std::int64_t>(steps) * singleStep();
  // Never below the minimum, and a value already below it stays put.
  const std::int64_t floor = std::min(minimum_, value());
  // With a minimum of 1 and a value of 0, one step down stays at 0 and one step up gives 1.
  setValue(static_cast<int>(std::clamp<std::int64_t>(wanted, floor, maximum())));
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
  // The key is announced before the spin box handles it.
  emit keyDown(event->modifiers(), event->key());
  QSpinBox::keyPressEvent(event);
}

void SpinEdit::keyReleaseEvent(QKeyEvent* event) {
  emit keyUp();
  QSpinBox::keyReleaseEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
  QSpinBox::focusOutEvent(event);
  if (value() < minimum_) {
    // A value below minimum_ left by typing, such as 0 with a minimum of 1, becomes 1 once focus
    // leaves.
    setValue(minimum_);
  }
}

}  // namespace vigilor
