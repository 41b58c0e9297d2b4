#pragma once

#include "PageContext.h"
#include "PageWidgets.h"

#include <QWidget>

namespace vigilor {

// "Overlays": the date/time stamps on snapshots and videos, their font and
// colours. The font and colour last chosen are held here between openings,
// as the font and colour dialogs would hold them.
class OverlaysPage : public QWidget {
  Q_OBJECT

 public:
  OverlaysPage(PageContext& context, QWidget* parent);

  void load(const Settings& settings);
  void takeOver(Settings& settings) const;

  void chooseFont();
  void chooseBackground();

  QCheckBox* motionSnapshotOverlayCheck;
  QCheckBox* manualSnapshotOverlayCheck;
  QLineEdit* snapshotPatternEdit;
  QCheckBox* motionVideoOverlayCheck;
  QCheckBox* manualVideoOverlayCheck;
  QLineEdit* videoPatternEdit;
  QPushButton* fontButton;
  QPushButton* backgroundButton;
  QCheckBox* transparentCheck;
  // Shown while recordings keep the camera's own stream, which is never
  // drawn on.
  QLabel* cameraStreamNote;

 private:
  PageContext& context_;
  // The text font and colour last chosen in the font dialog and the
  // background colour last chosen in the colour dialog.
  QString fontName_ = QStringLiteral("MS Sans Serif");
  std::int32_t fontSize_ = 8;
  std::uint8_t fontStyle_ = 0;
  ColourValue textColour_ = 0;
  ColourValue backColour_ = 0;
};

}  // namespace vigilor
