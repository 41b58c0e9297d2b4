/*
 * Converts SHA-256 certificate fingerprints between typed text and bytes, and builds the messages
 * shown when a server's certificate is refused. Text from certificateSha256Text parses back to the
 * same bytes.
 */
#include "CertificatePin.h"

namespace vigilor {

namespace {

constexpr qsizetype kSha256Bytes = 32;

bool isHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

std::optional<QByteArray> parseCertificateSha256(const QString& text) {
  QByteArray hex;
  // Only the ends are trimmed, so a space inside, as in "AB CD", fails the hex check.
  const QString trimmed = text.trimmed();
  for (const QChar c : trimmed) {
    if (c == QLatin1Char(':')) {
      continue;
    }
    if (!isHexDigit(c.unicode())) {
      return std::nullopt;
    }
    hex.append(static_cast<char>(c.unicode()));
  }
  // Colons are not counted: 32 colon-separated pairs give 64 digits and pass; 63 or 65 digits, or
  // empty text, fail.
  if (hex.size() != 2 * kSha256Bytes) {
    return std::nullopt;
  }
  return QByteArray::fromHex(hex);
}

QString certificateSha256Text(const QByteArray& sha256) {
  return QString::fromLatin1(sha256.toHex(':').toUpper());
}

QString untrustedCertificateLine(const QString& server) {
  return QStringLiteral("The certificate of the server \"%1\" is not trusted.").arg(server);
}

QString trustCertificateQuestion(const QString& server, const QString& sha256) {
  return untrustedCertificateLine(server) +
         QStringLiteral(
             "\nIts SHA-256 fingerprint is:\n%1\n\nCompare it with the one the server shows "
             "(openssl x509 -fingerprint -sha256). Trust this certificate for this server?")
             .arg(sha256);
}

}  // namespace vigilor
