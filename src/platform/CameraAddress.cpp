/*
 * Takes apart a typed camera address. splitCameraAddress checks the scheme, moves any user and
 * password out of the address and percent-decodes them, then checks the host, port and blanks of
 * what remains. detectionAddressProblem reuses it for the detection stream: it prefixes the error
 * and refuses credentials in that address.
 */
#include "CameraAddress.h"

#include <QUrl>

namespace vigilor {

namespace {

const QString kSchemeError =
    QStringLiteral("The address must begin with rtsp://, rtsps://, http:// or https://.");

int hexValue(QChar c) {
  const char ascii = c.toLatin1();
  if (ascii >= '0' && ascii <= '9') {
    return ascii - '0';
  }
  if (ascii >= 'a' && ascii <= 'f') {
    return ascii - 'a' + 10;
  }
  if (ascii >= 'A' && ascii <= 'F') {
    return ascii - 'A' + 10;
  }
  return -1;
}

// Decodes "%XX" where XX is hexadecimal and keeps every other "%" as typed,
// so "50%off" stays what the user meant.
QString percentDecoded(const QString& text) {
  QByteArray bytes;
  const QByteArray utf8 = text.toUtf8();
  // Decoding works on the UTF-8 bytes, so the escapes of one multi-byte character, such as
  // "%C3%A9", join into one character at the end.
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '%' && i + 2 < utf8.size() && hexValue(QLatin1Char(utf8[i + 1])) >= 0 &&
        hexValue(QLatin1Char(utf8[i + 2])) >= 0) {
      bytes.append(static_cast<char>(hexValue(QLatin1Char(utf8[i + 1])) * 16 +
                                     hexValue(QLatin1Char(utf8[i + 2]))));
      i += 2;
    } else {
      bytes.append(utf8[i]);
    }
  }
  return QString::fromUtf8(bytes);
}

}  // namespace

TypedCameraAddress splitCameraAddress(const QString& typed) {
  TypedCameraAddress result;
  const QString text = typed.trimmed();
  const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
  // Without "://", or with it at the very start, the scheme is empty and the address is refused.
  const QString scheme = schemeEnd > 0 ? text.left(schemeEnd).toLower() : QString();
  if (scheme != QLatin1String("rtsp") && scheme != QLatin1String("rtsps") &&
      scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    result.address = text;
    result.error = text.isEmpty() ? QStringLiteral("Enter the camera's address.") : kSchemeError;
    return result;
  }
  QString rest = text.mid(schemeEnd + 3);
  // The credentials end at the last "@" before the path: a password may
  // hold "@" itself, a host never does.
  const qsizetype pathStart = rest.indexOf(QLatin1Char('/'));
  // With no path, the search runs from the end. For example, in "admin:p@ss@cam:554/live" the last
  // "@" before "/" leaves credentials "admin:p@ss" and rest "cam:554/live".
  const qsizetype at = rest.lastIndexOf(QLatin1Char('@'), pathStart < 0 ? -1 : pathStart);
  if (at >= 0 && (pathStart < 0 || at < pathStart)) {
    const QString credentials = rest.left(at);
    // The first colon splits user from password, so a password may hold colons but a user may not.
    const qsizetype colon = credentials.indexOf(QLatin1Char(':'));
    result.user = percentDecoded(colon < 0 ? credentials : credentials.left(colon));
    if (colon >= 0) {
      result.password = percentDecoded(credentials.mid(colon + 1));
    }
    rest = rest.mid(at + 1);
  }
  result.address = scheme + QStringLiteral("://") + rest;

  const QUrl url(result.address, QUrl::StrictMode);
  const qsizetype authorityEnd = rest.indexOf(QLatin1Char('/'));
  const QString authority = authorityEnd < 0 ? rest : rest.left(authorityEnd);
  // A blank only after the host is a path blank. A blank in the host part, an invalid URL or a
  // missing host is reported as a bad host.
  if (!authority.contains(QLatin1Char(' ')) && rest.contains(QLatin1Char(' '))) {
    result.error = QStringLiteral("The address may not hold blanks; write a blank as %20.");
  } else if (authority.contains(QLatin1Char(' ')) || !url.isValid() || url.host().isEmpty()) {
    result.error = QStringLiteral("The address has no valid camera host name.");
  } else if (url.port() == 0 || authority.endsWith(QLatin1Char(':'))) {
    result.error = QStringLiteral("The address has no valid port number.");
  }
  return result;
}

QString detectionAddressProblem(const QString& typed) {
  if (typed.trimmed().isEmpty()) {
    return {};
  }
  const TypedCameraAddress split = splitCameraAddress(typed);
  if (!split.error.isEmpty()) {
    // "Detection stream: the address ..." tells which of the two is wrong.
    QString reason = split.error;
    // The error is never empty here, so its first letter exists to lower.
    reason[0] = reason[0].toLower();
    return QStringLiteral("Detection stream: ") + reason;
  }
  // A user or a password in this address is refused, whatever its value.
  if (split.user || split.password) {
    return QStringLiteral(
        "The detection stream uses the camera's user and password: type them in the User and "
        "Password fields, not in its address.");
  }
  return {};
}

bool isRtspAddress(const QString& address) {
  return address.startsWith(QLatin1String("rtsp"), Qt::CaseInsensitive);
}

}  // namespace vigilor
