/*
 * Converts between bytes and QString so that any byte string survives the round trip.
 * textFromBytes copies each valid UTF-8 sequence as characters and maps every other byte b to
 * U+DC00+b. bytesFromText writes runs of ordinary text as UTF-8 and turns each lone U+DC80..U+DCFF
 * back into its byte.
 */
#include "ByteText.h"

#include <QStringDecoder>

namespace vigilor {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at data[i], or 0 when it is not one.
qsizetype utf8SequenceLength(const unsigned char* data, qsizetype size, qsizetype i) {
  const unsigned char lead = data[i];
  if (lead < 0x80) {
    return 1;
  }
  qsizetype length = 0;
  char32_t code = 0;
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above only values
  // past U+10FFFF, so they are refused.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > size) {
    return 0;
  }
  for (qsizetype k = 1; k < length; ++k) {
    const unsigned char next = data[i + k];
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (next & 0x3F);
  }
  // For example, E0 80 80 decodes to 0 in three bytes, an overlong form, and ED A0 80 decodes to
  // U+D800, a surrogate; each comes out as three escaped bytes.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) {
    return 0;
  }
  return length;
}

}  // namespace

QString textFromBytes(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype size = bytes.size();
  QString text;
  text.reserve(size);
  qsizetype i = 0;
  while (i < size) {
    const qsizetype length = utf8SequenceLength(data, size, i);
    if (length == 0) {
      // Every byte below 0x80 is valid, so escapes stay within U+DC80..U+DCFF.
      text.append(QChar(static_cast<char16_t>(kEscapeBase + data[i])));
      ++i;
    } else {
      text.append(QString::fromUtf8(bytes.constData() + i, length));
      i += length;
    }
  }
  return text;
}

QByteArray bytesFromText(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  qsizetype runStart = 0;
  const auto flushRun = [&](qsizetype end) {
    if (end > runStart) {
      bytes.append(text.mid(runStart, end - runStart).toUtf8());
    }
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text.at(i).unicode();
    // The low half of a surrogate pair (a character beyond U+FFFF) can fall
    // in the same range; only a lone one stands for a byte.
    const bool paired = i > 0 && text.at(i - 1).isHighSurrogate();
    const bool escaped = unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF && !paired;
    if (escaped) {
      // Text before the escape is written first so bytes keep their order: "a", U+DCFF, "b" gives
      // 61 FF 62.
      flushRun(i);
      bytes.append(static_cast<char>(unit - kEscapeBase));
      runStart = i + 1;
    }
  }
  flushRun(text.size());
  return bytes;
}

}  // namespace vigilor
