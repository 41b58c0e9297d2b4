/*
 * Builds the snapshot page: the file name with Browse, three naming radios with a counter Reset,
 * an auto-start box, and two delay spins whose hold value is also shown as hours:minutes:seconds.
 * load and takeOver move values between Settings and the controls, while Browse, Reset and editing
 * the file name write straight into the host's live settings. The hold spin's minimum can drop to
 * 0 while Shift alone is held; the spin's keyDown and keyUp signals drive this.
 */
#include "SnapshotPage.h"

#include "FileDialogs.h"

#include <QGuiApplication>

namespace vigilor {

namespace {
// The hold spin's normal minimum in seconds, and the value below which the read-out turns red.
constexpr int kSnapWaitMinimum = 5;
}

SnapshotPage::SnapshotPage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  QGroupBox* group = makeGroup(this, QStringLiteral("Snapshot "), 6, 6, 320, 300);
  makeLabel(group, QStringLiteral("Save captured image as:"), 10, 20, 200);
  fileEdit = makeEdit(group, 10, 36, 220);
  fileEdit->setText(QStringLiteral("untitled.jpg"));
  browseButton = makeButton(group, QStringLiteral("Browse..."), 236, 34);
  overwriteRadio = makeRadio(group, QStringLiteral("Overwrite file on each capture"), 10, 68, 220);
  // load only ever checks the other two radios, so with neither flag set this default remains;
  // with both set, date/time wins because it is checked last.
  overwriteRadio->setChecked(true);
  incrementRadio =
      makeRadio(group, QStringLiteral("Increment filename on each capture"), 10, 90, 220);
  resetCounterButton = makeButton(group, QStringLiteral("Reset"), 236, 86);
  dateTimeRadio = makeRadio(group, QStringLiteral("Append date/time to filename"), 10, 112, 220);
  autoStartCheck = makeCheck(group, QStringLiteral("Start capture automatically"), 10, 138, 220);

  QGroupBox* delays = makeGroup(group, QStringLiteral("Delays "), 10, 166, 300, 120);
  // The controls' column starts where the longer caption has ended.
  makeLabel(delays, QStringLiteral("Before capturing image, wait.."), 10, 24, 160);
  delayMsSpin = new SpinEdit(delays, 0, 5000, 10, 172, 20, 62);
  delayMsSpin->setSingleStep(10);
  makeLabel(delays, QStringLiteral("milliseconds"), 238, 24, 62);
  // Matches the spin's starting value of 10 s, because valueChanged fires only on a change, not
  // for the initial value.
  holdReadout = makeReadout(delays, QStringLiteral("00:00:10"), 172, 56, 76);
  makeLabel(delays, QStringLiteral("Before next capture, wait at least"), 10, 84, 160);
  holdSecondsSpin = new SpinEdit(delays, kSnapWaitMinimum, 99'999'999, 10, 172, 80, 76);
  makeLabel(delays, QStringLiteral("seconds"), 252, 84, 48);

  connect(browseButton, &QPushButton::clicked, this, [this] { browseForFile(); });
  connect(resetCounterButton, &QPushButton::clicked, this, [this] { resetCounter(); });
  connect(fileEdit, &QLineEdit::textChanged, this, [this] { onFileNameEdited(); });
  // A switch between these two radios emits toggled for both; filtering on `on` makes only the
  // newly checked one report.
  for (QRadioButton* radio : {overwriteRadio, incrementRadio}) {
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      if (on) {
        context_.commonChange();
      }
    });
  }
  connect(autoStartCheck, &QCheckBox::toggled, this, [this] { context_.commonChange(); });
  connect(delayMsSpin, &QSpinBox::valueChanged, this, [this] { context_.commonChange(); });
  // Hold changes go through onHoldChanged, which updates the read-out and enables Apply instead of
  // calling commonChange.
  connect(holdSecondsSpin, &QSpinBox::valueChanged, this, [this] { onHoldChanged(); });
  connect(holdSecondsSpin, &SpinEdit::keyDown, this,
          [this](Qt::KeyboardModifiers modifiers, int key) { onHoldKeyPressed(modifiers, key); });
  connect(holdSecondsSpin, &SpinEdit::keyUp, this, [this] { onHoldKeyReleased(); });
}

void SnapshotPage::load(const Settings& settings, bool autoSource) {
  fileEdit->setText(settings.SnapFile);
  delayMsSpin->setClampedValue(settings.SnapshotDelayMs);
  holdSecondsSpin->setClampedValue(settings.SnapshotHoldSeconds);
  if (settings.IncrementSnap) {
    incrementRadio->setChecked(true);
  }
  if (settings.DateTimeSnap) {
    dateTimeRadio->setChecked(true);
  }
  // Without an automatic source the box is forced off and disabled, whatever the stored flag says.
  autoStartCheck->setChecked(settings.AutoSnap && autoSource);
  autoStartCheck->setEnabled(autoSource);
}

// The auto-start box is not written here.
void SnapshotPage::takeOver(Settings& settings) const {
  settings.SnapFile = fileEdit->text();
  settings.SnapshotDelayMs = delayMsSpin->takeOverValue();
  settings.SnapshotHoldSeconds = holdSecondsSpin->takeOverValue();
  settings.IncrementSnap = incrementRadio->isChecked();
  settings.DateTimeSnap = dateTimeRadio->isChecked();
}

// Cancelling the dialog changes nothing; a chosen name goes into the live settings at once, and
// the setText below runs onFileNameEdited, which may reset the counter.
void SnapshotPage::browseForFile() {
  Settings& settings = context_.host.settings();
  const std::optional<QString> chosen =
      context_.ui.askSaveFileName(SnapshotSaveDialog(settings.SnapFile));
  if (!chosen) {
    return;
  }
  settings.SnapFile = *chosen;
  fileEdit->setText(settings.SnapFile);
  context_.host.setStatusPathText(settings.SnapFile);
}

// Writes the live settings directly, so the reset holds even without Apply.
void SnapshotPage::resetCounter() { context_.host.settings().SnapNumber = 0; }

// Apply is enabled even during loading; FormShow disables it again when the dialog appears.
void SnapshotPage::onFileNameEdited() {
  context_.enableApply();
  if (context_.loading()) {
    return;  // the counter keeps the value read from the settings file
  }
  Settings& settings = context_.host.settings();
  // The question is asked only while incrementing and while the dialog is on screen; any answer
  // other than No, such as closing the box, resets the counter.
  if (incrementRadio->isChecked() && context_.dialogVisible()) {
    const MessageAnswer answer = context_.ui.showMessage(
        QStringLiteral("Do you want to reset the increment counter?"), MessageButtons::kYesNo,
        context_.dialogPosition() + QPoint(100, 50));
    if (answer != MessageAnswer::kNo) {
      settings.SnapNumber = 0;
    }
    return;
  }
  // Hidden dialog or another naming rule: reset without asking.
  settings.SnapNumber = 0;
}

void SnapshotPage::onHoldChanged() {
  // A value below 5 only occurs while Shift has lowered the minimum; the read-out then turns red,
  // e.g. 3 shows 00:00:03 in red.
  const int seconds = holdSecondsSpin->value();
  showDuration(holdReadout, seconds);
  holdReadout->setStyleSheet(seconds < kSnapWaitMinimum ? QStringLiteral("color: red")
                                                        : QStringLiteral("color: black"));
  context_.enableApply();
}

// Lowering happens only when Shift is the only modifier apart from the keypad flag and no mouse
// button is down.
void SnapshotPage::onHoldKeyPressed(Qt::KeyboardModifiers modifiers, int key) {
  // Shift alone: the Shift key itself may or may not report its own modifier.
  const Qt::KeyboardModifiers others = modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier) || key == Qt::Key_Shift;
  if (shift && others == Qt::NoModifier && QGuiApplication::mouseButtons() == Qt::NoButton) {
    holdSecondsSpin->setMinimumValue(0);
  }
}

// Any key release restores the minimum of 5; per SpinEdit, the value itself is clamped only on
// leaving the box.
void SnapshotPage::onHoldKeyReleased() { holdSecondsSpin->setMinimumValue(kSnapWaitMinimum); }

}  // namespace vigilor
