/*
 * Builds the video page's widgets at fixed positions inside a "Video capture" group, copies a
 * Settings record into them with load and back out with takeOver, and reports each edit to the
 * shared PageContext. Most edits call commonChange, but the delay spin box refreshes its
 * hours:minutes:seconds readout and enables Apply instead. The Browse button writes its choice
 * straight into the host's settings as well as into the edit. The ask-for-codec box is enabled
 * only while compression is checked.
 */
#include "VideoPage.h"

#include "FileDialogs.h"

#include <QFileInfo>

namespace vigilor {

VideoPage::VideoPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  QGroupBox* group = makeGroup(this, QStringLiteral("Video capture "), 6, 6, 320, 350);
  makeLabel(group, QStringLiteral("Save captured video as:"), 10, 20, 200);
  fileEdit = makeEdit(group, 10, 36, 220);
  browseButton = makeButton(group, QStringLiteral("Browse..."), 236, 34);

  QGroupBox* delay = makeGroup(group, QStringLiteral("Delay "), 10, 68, 300, 132);
  makeLabel(delay, QStringLiteral("Continue to capture video after motion stops for.."), 10, 20,
            280);
  delayReadout = makeReadout(delay, QStringLiteral("00:00:10"), 10, 40, 75);
  tailSecondsSpin = new SpinEdit(delay, 5, 99'999'999, 10, 10, 62, 75);
  makeLabel(delay, QStringLiteral("seconds"), 90, 66, 60);
  makeLabel(delay, QStringLiteral("Seconds before motion"), 10, 90, 130);
  preSecondsSpin = new SpinEdit(delay, 0, 10, 0, 150, 86, 45);
  clipPerEventCheck = makeCheck(delay, QStringLiteral("One file per motion event"), 10, 110, 280);
  autoStartCheck = makeCheck(group, QStringLiteral("Start recording automatically"), 10, 206, 280);

  QGroupBox* quality = makeGroup(group, QStringLiteral("Video Quality "), 10, 228, 300, 116);
  compressionCheck = makeCheck(quality, QStringLiteral("Use video compression"), 10, 22, 280);
  askCodecCheck =
      makeCheck(quality, QStringLiteral("Ask for the compression each time"), 26, 42, 264);
  makeLabel(quality, QStringLiteral("Frames per second"), 10, 68, 110);
  fpsSpin = new SpinEdit(quality, 1, 30, 15, 120, 64, 50);
  makeLabel(quality, QStringLiteral("fps"), 176, 68, 30);
  frameCounterCheck = makeCheck(quality, QStringLiteral("Show frames counter"), 10, 94, 280);

  // One handler for the file edit, every check box and the fps and pre-motion spin boxes, so each
  // marks the page changed the same way.
  const auto common = [this] { context_.commonChange(); };
  connect(browseButton, &QPushButton::clicked, this, [this] { browseForFile(); });
  connect(fileEdit, &QLineEdit::textChanged, this, common);
  // The delay spin box skips the shared handler because each change must also redraw the readout
  // beside it.
  connect(tailSecondsSpin, &QSpinBox::valueChanged, this, [this] { onTailChanged(); });
  for (QCheckBox* box :
       {autoStartCheck, compressionCheck, askCodecCheck, frameCounterCheck, clipPerEventCheck}) {
    connect(box, &QCheckBox::toggled, this, common);
  }
  // Without compression nothing is asked.
  connect(compressionCheck, &QCheckBox::toggled, askCodecCheck, &QCheckBox::setEnabled);
  // toggled fires only when the state changes, so the box starts disabled to match the unchecked
  // compression box, and load enables it only when it checks compression.
  askCodecCheck->setEnabled(false);
  connect(fpsSpin, &QSpinBox::valueChanged, this, common);
  connect(preSecondsSpin, &QSpinBox::valueChanged, this, common);
}

void VideoPage::load(const Settings& settings) {
  fileEdit->setText(settings.VideoFile);
  tailSecondsSpin->setClampedValue(settings.VideoTailSeconds);
  // Fps is unsigned 32-bit, and capping it before the cast keeps a large stored value from turning
  // negative as an int: 4'000'000'000 becomes 1'000'000.
  fpsSpin->setClampedValue(static_cast<int>(std::min<std::uint32_t>(settings.Fps, 1'000'000)));
  compressionCheck->setChecked(settings.VideoCompression);
  askCodecCheck->setChecked(settings.AskCodec);
  frameCounterCheck->setChecked(settings.ShowFrameCounter);
  autoStartCheck->setChecked(settings.AutoVideo);
  clipPerEventCheck->setChecked(settings.ClipPerEvent);
  preSecondsSpin->setClampedValue(settings.PreSeconds);
}

void VideoPage::takeOver(Settings& settings) const {
  settings.VideoFile = fileEdit->text();
  settings.VideoTailSeconds = tailSecondsSpin->takeOverValue();
  settings.VideoCompression = compressionCheck->isChecked();
  settings.AskCodec = askCodecCheck->isChecked();
  settings.Fps = static_cast<std::uint32_t>(fpsSpin->takeOverValue());
  settings.ShowFrameCounter = frameCounterCheck->isChecked();
  settings.ClipPerEvent = clipPerEventCheck->isChecked();
  settings.PreSeconds = preSecondsSpin->takeOverValue();
}

// The dialog opens in the current video file's folder with that file preselected. A cancelled
// dialog changes nothing. A chosen name goes into the host's settings at once and into the edit,
// whose textChanged then reports the change.
void VideoPage::browseForFile() {
  Settings& settings = context_.host.settings();
  const std::optional<QString> chosen = context_.ui.askSaveFileName(
      VideoSaveDialog(QFileInfo(settings.VideoFile).absolutePath(), settings.VideoFile));
  if (!chosen) {
    return;
  }
  settings.VideoFile = *chosen;
  fileEdit->setText(settings.VideoFile);
}

void VideoPage::onTailChanged() {
  showDuration(delayReadout, tailSecondsSpin->value());
  context_.enableApply();
}

}  // namespace vigilor
