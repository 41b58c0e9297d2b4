/*
 * Maps colour values to and from their settings-file text through one table. colourToText takes
 * the first entry with the value, else writes "$" and hex. colourFromText matches names without
 * regard to case, else falls back to integerFromText.
 */
#include "ColourNames.h"

#include "NumberText.h"

#include <array>

namespace vigilor {

namespace {

struct NamedColour {
  const char* name;
  ColourValue value;
};

// System colours are this base plus an index; clScrollBar is index 0, so its value is the base
// itself.
constexpr ColourValue kSystem = 0xFF000000;

// The size must equal the entry count, which is 52. Each value appears once, so each name survives
// a round trip. A new entry that shares an earlier entry's value is read but never written.
constexpr std::array<NamedColour, 52> kNamedColours{{
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clActiveBorder", kSystem + 10},
    {"clActiveCaption", kSystem + 2},
    {"clAppWorkSpace", kSystem + 12},
    {"clBackground", kSystem + 1},
    {"clBtnFace", kSystem + 15},
    {"clBtnHighlight", kSystem + 20},
    {"clBtnShadow", kSystem + 16},
    {"clBtnText", kSystem + 18},
    {"clCaptionText", kSystem + 9},
    {"clGradientActiveCaption", kSystem + 27},
    {"clGradientInactiveCaption", kSystem + 28},
    {"clGrayText", kSystem + 17},
    {"clHighlight", kSystem + 13},
    {"clHighlightText", kSystem + 14},
    {"clHotLight", kSystem + 26},
    {"clInactiveBorder", kSystem + 11},
    {"clInactiveCaption", kSystem + 3},
    {"clInactiveCaptionText", kSystem + 19},
    {"clInfoBk", kSystem + 24},
    {"clInfoText", kSystem + 23},
    {"clMenu", kSystem + 4},
    {"clMenuBar", kSystem + 30},
    {"clMenuHighlight", kSystem + 29},
    {"clMenuText", kSystem + 7},
    {"clScrollBar", kSystem + 0},
    {"cl3DDkShadow", kSystem + 21},
    {"cl3DLight", kSystem + 22},
    {"clWindow", kSystem + 5},
    {"clWindowFrame", kSystem + 6},
    {"clWindowText", kSystem + 8},
    {"clDefault", 0x20000000},
    {"clNone", 0x1FFFFFFF},
}};

}  // namespace

QString colourToText(ColourValue colour) {
  for (const auto& named : kNamedColours) {
    if (named.value == colour) {
      return QLatin1String(named.name);
    }
  }
  // Width 8 with '0' fill gives eight digits, and toUpper makes the hex letters capitals:
  // 0x00123ABC becomes "$00123ABC".
  return QStringLiteral("$%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<ColourValue> colourFromText(const QString& text) {
  for (const auto& named : kNamedColours) {
    // "CLRED" reads as clRed, giving 0x000000FF.
    if (text.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0) {
      return named.value;
    }
  }
  // Only text that matches no name reaches the number parser.
  if (const auto number = integerFromText(text)) {
    return static_cast<ColourValue>(*number);
  }
  return std::nullopt;
}

}  // namespace vigilor
