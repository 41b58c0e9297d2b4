/*
 * Reads typed server fields into host and port, writes them back as URL authorities, and derives a
 * host:port for messages from camera URLs. ParseServerAddress splits the text at brackets or a
 * single colon, then checks the host with safeHost and the port with parsePort. UrlAuthority puts
 * back the brackets the parser strips.
 */
#include "ServerAddress.h"

#include <QUrl>

#include <algorithm>

namespace vigilor {

namespace {

std::optional<int> parsePort(const QString& text) {
  bool ok = false;
  const int port = text.toInt(&ok, 10);
  // The first-character test refuses a sign, so "+80" gives nothing; callers pass only non-empty
  // text, so at(0) is in range.
  if (!ok || port < 1 || port > 65535 || !text.at(0).isDigit()) {
    return std::nullopt;
  }
  return port;
}

bool safeHost(const QString& host) {
  if (host.isEmpty()) {
    return false;
  }
  // Whitespace, control characters and URL delimiters would change how the host reads inside a
  // URL.
  return std::none_of(host.begin(), host.end(), [](const QChar c) {
    return c.isSpace() || c.unicode() < 0x20 || QStringLiteral("/\\@?#[]%").contains(c);
  });
}

}  // namespace

std::optional<ServerAddress> ParseServerAddress(const QString& text, int defaultPort) {
  const QString trimmed = text.trimmed();
  ServerAddress address{QString(), defaultPort};
  QString portText;
  if (trimmed.startsWith(QLatin1Char('['))) {
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0) {
      return std::nullopt;
    }
    // "[::1]:8080" gives host "::1" and port text "8080".
    address.host = trimmed.mid(1, close - 1);
    const QString rest = trimmed.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(QLatin1Char(':'))) {
        return std::nullopt;
      }
      portText = rest.mid(1);
      // "[::1]:" with nothing after the colon is refused rather than taking the default port.
      if (portText.isEmpty()) {
        return std::nullopt;
      }
    }
  } else if (trimmed.count(QLatin1Char(':')) == 1) {
    // Exactly one colon means host:port; two or more without brackets fall to the else branch as a
    // bare IPv6 address, so "::1" keeps defaultPort.
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    address.host = trimmed.left(colon);
    portText = trimmed.mid(colon + 1);
    if (portText.isEmpty()) {
      return std::nullopt;
    }
  } else {
    address.host = trimmed;  // a name, an IPv4 address or a bare IPv6 address
  }
  if (!safeHost(address.host)) {
    return std::nullopt;
  }
  if (!portText.isEmpty()) {
    const std::optional<int> port = parsePort(portText);
    if (!port) {
      return std::nullopt;
    }
    address.port = *port;
  }
  return address;
}

QString UrlAuthority(const ServerAddress& address) {
  // A colon in the host marks IPv6, which needs brackets so its colons are not read as the port
  // separator.
  const QString host = address.host.contains(QLatin1Char(':'))
                           ? QLatin1Char('[') + address.host + QLatin1Char(']')
                           : address.host;
  return host + QLatin1Char(':') + QString::number(address.port);
}

QString cameraHostAndPort(const QString& address) {
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  // Any other scheme, http included, uses 80.
  int port = 80;
  if (scheme == QLatin1String("rtsp")) {
    port = 554;
  } else if (scheme == QLatin1String("rtsps")) {
    port = 322;
  } else if (scheme == QLatin1String("https")) {
    port = 443;
  }
  return UrlAuthority({url.host(), url.port(port)});
}

}  // namespace vigilor
