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

  void Button3Click();
  void Button4Click();

  QCheckBox* cbOverlay;
  QCheckBox* cbManualOverlay;
  QLineEdit* edOverlay;
  QCheckBox* cbVidOverlay;
  QCheckBox* cbManualVidOverlay;
  QLineEdit* edVidOverlay;
  QPushButton* Button3;
  QPushButton* Button4;
  QCheckBox* cbTransp;

 private:
  PageContext& context_;
  // FontDialog1's font and colour, ColorDialog1's colour.
  QString fontName_ = QStringLiteral("MS Sans Serif");
  std::int32_t fontSize_ = 8;
  std::uint8_t fontStyle_ = 0;
  ColourValue textColour_ = 0;
  ColourValue backColour_ = 0;
};

}  // namespace vigilor
