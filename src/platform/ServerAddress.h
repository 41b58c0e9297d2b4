#pragma once

#include <QString>

#include <optional>

namespace vigilor {

struct ServerAddress {
  QString host;
  int port = 0;
};

// Reads a server field: "host", "host:port", "[v6]" or "[v6]:port"; a bare
// IPv6 address takes the default port. Empty text, a port outside 1..65535 and
// characters that would change a URL give nothing.
std::optional<ServerAddress> ParseServerAddress(const QString& text, int defaultPort);

// "host:port" for a URL, with brackets around an IPv6 address.
QString UrlAuthority(const ServerAddress& address);

// "host:port" of a camera's address, with its scheme's default port, for
// messages.
QString cameraHostAndPort(const QString& address);

}  // namespace vigilor
