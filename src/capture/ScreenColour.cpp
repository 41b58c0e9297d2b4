#include "ScreenColour.h"

#include <QPalette>

namespace vigilor {

namespace {

constexpr ColourValue kSystemColour = 0xFF000000;

QColor FromRgbValue(ColourValue value) {
  return {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
          static_cast<int>((value >> 16) & 0xFF)};
}

// The palette role closest to each system-colour index.
QColor SystemColour(std::uint32_t index) {
  const QPalette palette;
  switch (index) {
    case 2:   // active caption
    case 13:  // highlight
    case 27:  // gradient active caption
    case 29:  // menu highlight
      return palette.color(QPalette::Active, QPalette::Highlight);
    case 9:   // caption text
    case 14:  // highlight text
      return palette.color(QPalette::Active, QPalette::HighlightedText);
    case 3:   // inactive caption
    case 28:  // gradient inactive caption
      return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 19:  // inactive caption text
      return palette.color(QPalette::Inactive, QPalette::HighlightedText);
    case 5:  // window
      return palette.color(QPalette::Base);
    case 6:   // window frame
    case 21:  // 3D dark shadow
      return palette.color(QPalette::Shadow);
    case 7:  // menu text
    case 8:  // window text
      return palette.color(QPalette::Text);
    case 16:  // button shadow
      return palette.color(QPalette::Dark);
    case 17:  // grey text
      return palette.color(QPalette::Disabled, QPalette::Text);
    case 18:  // button text
      return palette.color(QPalette::ButtonText);
    case 20:  // button highlight
      return palette.color(QPalette::Light);
    case 22:  // 3D light
      return palette.color(QPalette::Midlight);
    case 23:  // info text
      return palette.color(QPalette::ToolTipText);
    case 24:  // info background
      return palette.color(QPalette::ToolTipBase);
    case 26:  // hot light
      return palette.color(QPalette::Link);
    case 12:  // application workspace
      return palette.color(QPalette::Mid);
    default:  // scroll bar, background, menu, borders, button face, menu bar
      return palette.color(QPalette::Button);
  }
}

}  // namespace

QColor ScreenColour(ColourValue value) {
  if ((value & 0xFF000000) == kSystemColour) {
    return SystemColour(value & 0x00FFFFFF);
  }
  return FromRgbValue(value);
}

}  // namespace vigilor
