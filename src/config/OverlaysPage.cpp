/*
 * Builds the Overlays page, which controls the date/time stamps: which snapshots and videos get
 * one, the stamp patterns, and the font and colours. Check boxes and pattern edits report to the
 * dialog's common change handler. The font and background colour live in members: load fills them,
 * the font and colour dialogs change them, and takeOver writes them back. Those two dialogs also
 * write their result straight into the host's settings and enable Apply.
 */
#include "OverlaysPage.h"

#include "ScreenColour.h"

namespace vigilor {

namespace {

// Packs red into the low byte, green into the next byte and blue into the third, leaving the top
// byte 0. For example, red 255, green 128 and blue 0 give 0x0080FF, which is 33023.
ColourValue ColourValueOf(const QColor& colour) {
  return static_cast<ColourValue>(colour.red()) | static_cast<ColourValue>(colour.green()) << 8 |
         static_cast<ColourValue>(colour.blue()) << 16;
}

}  // namespace

OverlaysPage::OverlaysPage(PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  QGroupBox* snap = makeGroup(this, QStringLiteral("Snapshot Overlay"), 6, 6, 320, 100);
  motionSnapshotOverlayCheck =
      makeCheck(snap, QStringLiteral("Use overlay on automatic snapshots"), 10, 20, 290);
  manualSnapshotOverlayCheck =
      makeCheck(snap, QStringLiteral("Use overlay on manual snapshots"), 10, 42, 290);
  makeLabel(snap, QStringLiteral("Overlay"), 10, 72, 50);
  snapshotPatternEdit = makeEdit(snap, 60, 68, 240);
  // The starting patterns only stand until load replaces them with the stored ones.
  snapshotPatternEdit->setText(QStringLiteral(" dd.mm.yyyy  hh:mm:ss "));

  QGroupBox* video = makeGroup(this, QStringLiteral("Video Overlay"), 6, 112, 320, 100);
  motionVideoOverlayCheck =
      makeCheck(video, QStringLiteral("Use overlay on automatic capture"), 10, 20, 290);
  manualVideoOverlayCheck =
      makeCheck(video, QStringLiteral("Use overlay on manual capture"), 10, 42, 290);
  makeLabel(video, QStringLiteral("Overlay"), 10, 72, 50);
  videoPatternEdit = makeEdit(video, 60, 68, 240);
  videoPatternEdit->setText(QStringLiteral("dd.mmm.yyyy  hh:mm:ss"));

  QGroupBox* font = makeGroup(this, QStringLiteral("Font && Colours "), 6, 218, 320, 60);
  fontButton = makeButton(font, QStringLiteral("Font..."), 10, 22);
  backgroundButton = makeButton(font, QStringLiteral("Background"), 95, 22);
  transparentCheck = makeCheck(font, QStringLiteral("Transparent"), 190, 26, 110);
  cameraStreamNote = makeLabel(this,
                               QStringLiteral("Videos recorded \"As the camera sends it\" get no "
                                              "overlay: the date and time cannot be drawn into a "
                                              "stream that is not encoded again. Snapshots keep "
                                              "theirs."),
                               6, 284, 320, 44);
  cameraStreamNote->setWordWrap(true);

  const auto common = [this] { context_.commonChange(); };
  for (QCheckBox* box : {motionSnapshotOverlayCheck, manualSnapshotOverlayCheck,
                         motionVideoOverlayCheck, manualVideoOverlayCheck}) {
    connect(box, &QCheckBox::toggled, this, common);
  }
  connect(snapshotPatternEdit, &QLineEdit::textChanged, this, common);
  connect(videoPatternEdit, &QLineEdit::textChanged, this, common);
  connect(fontButton, &QPushButton::clicked, this, [this] { chooseFont(); });
  connect(backgroundButton, &QPushButton::clicked, this, [this] { chooseBackground(); });
}

void OverlaysPage::load(const Settings& settings) {
  snapshotPatternEdit->setText(settings.SnapOverlayFormat);
  videoPatternEdit->setText(settings.VideoOverlayFormat);
  motionSnapshotOverlayCheck->setChecked(settings.UseSnapOverlay);
  manualSnapshotOverlayCheck->setChecked(settings.UseManualSnapOverlay);
  motionVideoOverlayCheck->setChecked(settings.UseVideoOverlay);
  manualVideoOverlayCheck->setChecked(settings.UseManualVideoOverlay);
  // The font and colours go to members rather than to controls, and the font and colour dialogs
  // start from these members.
  fontName_ = settings.OverlayFontName;
  fontSize_ = settings.OverlayFontSize;
  fontStyle_ = settings.OverlayFontStyle;
  textColour_ = settings.OverlayTextColour;
  backColour_ = settings.OverlayBackColour;
  transparentCheck->setChecked(settings.OverlayTransparent);
  // The comparison is exact and case-sensitive, so only the value "COPY" shows the note.
  cameraStreamNote->setVisible(settings.VideoCodecChoice == QLatin1String("COPY"));
}

void OverlaysPage::takeOver(Settings& settings) const {
  settings.SnapOverlayFormat = snapshotPatternEdit->text();
  settings.UseSnapOverlay = motionSnapshotOverlayCheck->isChecked();
  settings.UseVideoOverlay = motionVideoOverlayCheck->isChecked();
  settings.VideoOverlayFormat = videoPatternEdit->text();
  settings.UseManualSnapOverlay = manualSnapshotOverlayCheck->isChecked();
  settings.UseManualVideoOverlay = manualVideoOverlayCheck->isChecked();
  settings.OverlayTextColour = textColour_;
  settings.OverlayBackColour = backColour_;
  settings.OverlayFontName = fontName_;
  settings.OverlayFontSize = fontSize_;
  settings.OverlayFontStyle = fontStyle_;
  settings.OverlayTransparent = transparentCheck->isChecked();
}

void OverlaysPage::chooseFont() {
  FontChoice initial;
  initial.family = fontName_;
  initial.pointSize = fontSize_;
  // Each style flag is tested on its own, so any combination of the four reaches the dialog.
  initial.bold = (fontStyle_ & kFontBold) != 0;
  initial.italic = (fontStyle_ & kFontItalic) != 0;
  initial.underline = (fontStyle_ & kFontUnderline) != 0;
  initial.strikeOut = (fontStyle_ & kFontStrikeOut) != 0;
  initial.colour = ScreenColour(textColour_);
  // An empty result means the dialog was cancelled, and the members then stay as they were.
  const std::optional<FontChoice> chosen = context_.ui.askFont(initial);
  if (chosen) {
    fontName_ = chosen->family;
    fontSize_ = chosen->pointSize;
    // The mask is rebuilt from scratch, so a flag turned off in the dialog is cleared. Bold plus
    // italic gives kFontBold | kFontItalic.
    fontStyle_ = static_cast<std::uint8_t>(
        (chosen->bold ? kFontBold : 0) | (chosen->italic ? kFontItalic : 0) |
        (chosen->underline ? kFontUnderline : 0) | (chosen->strikeOut ? kFontStrikeOut : 0));
    // A colour the user did not change keeps its stored value, which may
    // name a system colour.
    if (chosen->colour != initial.colour) {
      textColour_ = ColourValueOf(chosen->colour);
    }
    // The choice reaches the host's settings at once, not only when takeOver runs.
    Settings& settings = context_.host.settings();
    settings.OverlayTextColour = textColour_;
    settings.OverlayFontStyle = fontStyle_;
    settings.OverlayFontSize = fontSize_;
    settings.OverlayFontName = fontName_;
  }
  // Runs after a cancel too.
  context_.enableApply();
}

void OverlaysPage::chooseBackground() {
  const QColor initial = ScreenColour(backColour_);
  const std::optional<QColor> chosen = context_.ui.askColour(initial);
  if (chosen) {
    // As with the text colour, an untouched background keeps its stored value instead of the
    // packed screen colour.
    if (*chosen != initial) {
      backColour_ = ColourValueOf(*chosen);
    }
    // Written to the host's settings at once, like the font.
    context_.host.settings().OverlayBackColour = backColour_;
  }
  context_.enableApply();
}

}  // namespace vigilor
