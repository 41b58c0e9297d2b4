#include "VideoPage.h"

#include "FileDialogs.h"

#include <QFileInfo>

namespace vigilor {

VideoPage::VideoPage(PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  QGroupBox* group = makeGroup(this, QStringLiteral("Video capture "), 6, 6, 320, 318);
  makeLabel(group, QStringLiteral("Save captured video as:"), 10, 20, 200);
  edVideoFile = makeEdit(group, 10, 36, 220);
  btnVidBrowse = makeButton(group, QStringLiteral("Browse..."), 236, 34);

  QGroupBox* delay = makeGroup(group, QStringLiteral("Delay "), 10, 68, 300, 90);
  makeLabel(delay, QStringLiteral("Continue to capture video after motion stops for.."), 10, 20,
            280);
  Panel2 = makeReadout(delay, QStringLiteral("00:00:10"), 10, 40, 75);
  spVideoDelay = new SpinEdit(delay, 5, 99'999'999, 10, 10, 62, 75);
  makeLabel(delay, QStringLiteral("seconds"), 90, 66, 60);
  cbStartVidAuto = makeCheck(group, QStringLiteral("Start recording automatically"), 10, 166, 280);

  QGroupBox* quality = makeGroup(group, QStringLiteral("Video Quality "), 10, 190, 300, 118);
  cbVideoAdvanced = makeCheck(quality, QStringLiteral("Use video compression"), 10, 22, 280);
  makeLabel(quality, QStringLiteral("Frames per second"), 10, 52, 110);
  spFps = new SpinEdit(quality, 1, 30, 15, 120, 48, 50);
  makeLabel(quality, QStringLiteral("fps"), 176, 52, 30);
  cbShowFrames = makeCheck(quality, QStringLiteral("Show frames counter"), 10, 84, 280);

  const auto common = [this] { context_.commonChange(); };
  connect(btnVidBrowse, &QPushButton::clicked, this, [this] { btnVidBrowseClick(); });
  connect(edVideoFile, &QLineEdit::textChanged, this, common);
  connect(spVideoDelay, &QSpinBox::valueChanged, this, [this] { spVideoDelayChange(); });
  for (QCheckBox* box : {cbStartVidAuto, cbVideoAdvanced, cbShowFrames}) {
    connect(box, &QCheckBox::toggled, this, common);
  }
  connect(spFps, &QSpinBox::valueChanged, this, common);
}

void VideoPage::load(const Settings& settings) {
  edVideoFile->setText(settings.VideoFile);
  spVideoDelay->setClampedValue(settings.VideoDelay);
  spFps->setClampedValue(static_cast<int>(std::min<std::uint32_t>(settings.Fps, 1'000'000)));
  cbVideoAdvanced->setChecked(settings.VideoCompression);
  cbShowFrames->setChecked(settings.ShowFrames);
  cbStartVidAuto->setChecked(settings.AutoVideo);
}

void VideoPage::takeOver(Settings& settings) const {
  settings.VideoFile = edVideoFile->text();
  settings.VideoDelay = spVideoDelay->takeOverValue();
  settings.VideoCompression = cbVideoAdvanced->isChecked();
  settings.Fps = static_cast<std::uint32_t>(spFps->takeOverValue());
  settings.ShowFrames = cbShowFrames->isChecked();
}

void VideoPage::btnVidBrowseClick() {
  Settings& settings = context_.host.settings();
  const std::optional<QString> chosen = context_.ui.askSaveFileName(
      VideoSaveDialog(QFileInfo(settings.VideoFile).absolutePath(), settings.VideoFile));
  if (!chosen) {
    return;
  }
  settings.VideoFile = *chosen;
  edVideoFile->setText(settings.VideoFile);
}

void VideoPage::spVideoDelayChange() {
  showDuration(Panel2, spVideoDelay->value());
  context_.enableApply();
}

}  // namespace vigilor
