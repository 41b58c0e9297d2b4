#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vigilor {

// A server's certificate trusted by its SHA-256 fingerprint (of the DER
// bytes), for servers whose certificate no authority vouches for.

// The 32 bytes of a fingerprint written as 64 hex digits, with or without
// colons between the pairs and in either case; nothing for any other text.
std::optional<QByteArray> parseCertificateSha256(const QString& text);

// The fingerprint as `openssl x509 -fingerprint -sha256` prints it:
// upper-case pairs separated by colons.
QString certificateSha256Text(const QByteArray& sha256);

// The line a failure adds when the server's certificate is not trusted.
QString untrustedCertificateLine(const QString& server);

// The question the Test buttons ask before they pin a refused certificate.
QString trustCertificateQuestion(const QString& server, const QString& sha256);

}  // namespace vigilor
