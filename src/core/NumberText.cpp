/*
 * Parses decimal or hexadecimal text into a 32-bit signed integer, choosing the base from its
 * prefix and refusing empty, malformed or out-of-range text.
 */
#include "NumberText.h"

namespace vigilor {

namespace {

std::optional<std::int32_t> fromHex(QStringView digits) {
  // At most eight hex digits fit 32 bits, so the unsigned accumulation cannot overflow.
  if (digits.isEmpty() || digits.size() > 8) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const QChar c : digits) {
    const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  // The conversion wraps modulo 2^32: "FFFFFFFF" gives 4294967295, which becomes -1.
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> fromDecimal(QStringView text) {
  bool negative = false;
  if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
    negative = text.front() == QLatin1Char('-');
    text = text.mid(1);
  }
  if (text.isEmpty()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return std::nullopt;
    }
    value = value * 10 + (c.unicode() - u'0');
    // Stops once past 2147483648, the magnitude of INT32_MIN, so the int64 never overflows and
    // "-2147483648" still reads.
    if (value > std::int64_t{INT32_MAX} + 1) {
      return std::nullopt;
    }
  }
  value = negative ? -value : value;
  if (value > INT32_MAX || value < INT32_MIN) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::int32_t> integerFromText(const QString& text) {
  if (text.startsWith(QLatin1Char('$'))) {
    return fromHex(QStringView(text).mid(1));
  }
  // "0x" alone has two characters, so it falls to decimal and is refused there.
  if (text.size() > 2 &&
      (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X")))) {
    return fromHex(QStringView(text).mid(2));
  }
  return fromDecimal(text);
}

}  // namespace vigilor
