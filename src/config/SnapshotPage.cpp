#include "SnapshotPage.h"

#include "FileDialogs.h"

#include <QGuiApplication>

namespace vigilor {

namespace {
constexpr int kSnapWaitMinimum = 5;
}

SnapshotPage::SnapshotPage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  QGroupBox* group = makeGroup(this, QStringLiteral("Snapshot "), 6, 6, 320, 300);
  makeLabel(group, QStringLiteral("Save captured image as:"), 10, 20, 200);
  edSnapFile = makeEdit(group, 10, 36, 220);
  edSnapFile->setText(QStringLiteral("untitled.jpg"));
  btnSnapBrowse = makeButton(group, QStringLiteral("Browse..."), 236, 34);
  rbOverwriteSnap = makeRadio(group, QStringLiteral("Overwrite file on each capture"), 10, 68, 220);
  rbOverwriteSnap->setChecked(true);
  rbIncSnap = makeRadio(group, QStringLiteral("Increment filename on each capture"), 10, 90, 220);
  btnReset = makeButton(group, QStringLiteral("Reset"), 236, 86);
  rbDateTime = makeRadio(group, QStringLiteral("Append date/time to filename"), 10, 112, 220);
  cbStartSnapAuto = makeCheck(group, QStringLiteral("Start capture automatically"), 10, 138, 220);

  QGroupBox* delays = makeGroup(group, QStringLiteral("Delays "), 10, 166, 300, 120);
  makeLabel(delays, QStringLiteral("Before capturing image, wait.."), 10, 24, 160);
  spDelay = new SpinEdit(delays, 0, 5000, 10, 168, 20, 62);
  spDelay->setSingleStep(10);
  makeLabel(delays, QStringLiteral("milliseconds"), 234, 24, 62);
  Panel1 = makeReadout(delays, QStringLiteral("00:00:10"), 168, 56, 76);
  makeLabel(delays, QStringLiteral("Before next capture, wait at least"), 10, 84, 160);
  spSnapWait = new SpinEdit(delays, kSnapWaitMinimum, 99'999'999, 10, 168, 80, 76);
  makeLabel(delays, QStringLiteral("seconds"), 248, 84, 48);

  connect(btnSnapBrowse, &QPushButton::clicked, this, [this] { btnSnapBrowseClick(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(edSnapFile, &QLineEdit::textChanged, this, [this] { edSnapFileChange(); });
  for (QRadioButton* radio : {rbOverwriteSnap, rbIncSnap}) {
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      if (on) context_.commonChange();
    });
  }
  connect(cbStartSnapAuto, &QCheckBox::toggled, this, [this] { context_.commonChange(); });
  connect(spDelay, &QSpinBox::valueChanged, this, [this] { context_.commonChange(); });
  connect(spSnapWait, &QSpinBox::valueChanged, this, [this] { spSnapWaitChange(); });
  connect(spSnapWait, &SpinEdit::keyDown, this,
          [this](Qt::KeyboardModifiers modifiers, int key) { spSnapWaitKeyDown(modifiers, key); });
  connect(spSnapWait, &SpinEdit::keyUp, this, [this] { spSnapWaitKeyUp(); });
}

void SnapshotPage::load(const Settings& settings, bool autoSource) {
  edSnapFile->setText(settings.SnapFile);
  spDelay->setClampedValue(settings.BeforeSnapDelay);
  spSnapWait->setClampedValue(settings.AfterSnapWait);
  if (settings.IncrementSnap) rbIncSnap->setChecked(true);
  if (settings.DateTimeSnap) rbDateTime->setChecked(true);
  cbStartSnapAuto->setChecked(settings.AutoSnap && autoSource);
  cbStartSnapAuto->setEnabled(autoSource);
}

void SnapshotPage::takeOver(Settings& settings) const {
  settings.SnapFile = edSnapFile->text();
  settings.BeforeSnapDelay = spDelay->takeOverValue();
  settings.AfterSnapWait = spSnapWait->takeOverValue();
  settings.IncrementSnap = rbIncSnap->isChecked();
  settings.DateTimeSnap = rbDateTime->isChecked();
}

void SnapshotPage::btnSnapBrowseClick() {
  Settings& settings = context_.host.settings();
  const std::optional<QString> chosen =
      context_.ui.askSaveFileName(SnapshotSaveDialog(settings.SnapFile));
  if (!chosen) {
    return;
  }
  settings.SnapFile = *chosen;
  edSnapFile->setText(settings.SnapFile);
  context_.host.setStatusPathText(settings.SnapFile);
}

void SnapshotPage::btnResetClick() { context_.host.settings().SnapNumber = 0; }

void SnapshotPage::edSnapFileChange() {
  context_.enableApply();
  if (context_.loading()) {
    return;  // the counter keeps the value read from the settings file
  }
  Settings& settings = context_.host.settings();
  if (rbIncSnap->isChecked() && context_.dialogVisible()) {
    const MessageAnswer answer =
        context_.ui.showMessage(QStringLiteral("Do you want to reset the increment counter?"),
                                MessageButtons::YesNo, context_.dialogPosition() + QPoint(100, 50));
    if (answer != MessageAnswer::No) {
      settings.SnapNumber = 0;
    }
    return;
  }
  settings.SnapNumber = 0;
}

void SnapshotPage::spSnapWaitChange() {
  const int seconds = spSnapWait->value();
  showDuration(Panel1, seconds);
  Panel1->setStyleSheet(seconds < kSnapWaitMinimum ? QStringLiteral("color: red")
                                                   : QStringLiteral("color: black"));
  context_.enableApply();
}

void SnapshotPage::spSnapWaitKeyDown(Qt::KeyboardModifiers modifiers, int key) {
  // Shift alone: the Shift key itself may or may not report its own modifier.
  const Qt::KeyboardModifiers others = modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier) || key == Qt::Key_Shift;
  if (shift && others == Qt::NoModifier && QGuiApplication::mouseButtons() == Qt::NoButton) {
    spSnapWait->setMinimumValue(0);
  }
}

void SnapshotPage::spSnapWaitKeyUp() { spSnapWait->setMinimumValue(kSnapWaitMinimum); }

}  // namespace vigilor
