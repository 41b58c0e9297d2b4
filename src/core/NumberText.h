#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vigilor {

// A signed 32-bit integer written as decimal (optional sign), as hexadecimal
// after "$", or after "0x"/"0X" when the text is longer than two characters.
// Hexadecimal takes up to eight digits and wraps into the signed range, so
// "$FF000000" reads as a system colour. Anything else gives nothing.
std::optional<std::int32_t> integerFromText(const QString& text);

}  // namespace vigilor
