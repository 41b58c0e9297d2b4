#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vigilor {

// A colour value: RGB as 0x00BBGGRR, or a system colour as 0xFF000000 plus its
// index, or one of the two special values.
using ColourValue = std::uint32_t;

constexpr ColourValue kClWhite = 0x00FFFFFF;
constexpr ColourValue kClBlue = 0x00FF0000;
constexpr ColourValue kClRed = 0x000000FF;
constexpr ColourValue kClSilver = 0x00C0C0C0;
constexpr ColourValue kClGray = 0x00808080;

// The settings file's text for a colour: its name when it has one (first in
// table order), else "$" and eight upper-case hex digits.
QString colourToText(ColourValue colour);
// A name (any letter case), a decimal number or "$" hex; nothing otherwise.
std::optional<ColourValue> colourFromText(const QString& text);

}  // namespace vigilor
