/*
 * Fills an uninitialized buffer of equal size, byte by byte; empty input gives empty output.
 */
#include "PasswordCodec.h"

namespace vigilor {

QByteArray ComplementBytes(const QByteArray& bytes) {
  QByteArray result(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    result[i] = static_cast<char>(255 - static_cast<unsigned char>(bytes[i]));
  }
  return result;
}

}  // namespace vigilor
