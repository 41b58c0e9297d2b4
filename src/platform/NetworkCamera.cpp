/*
 * Gives the live picture a copy of a camera pointed at its detection stream, and converts
 * transports to and from the keys stored in settings; tcp, udp and auto each convert both ways.
 */
#include "NetworkCamera.h"

namespace vigilor {

NetworkCamera detectionStreamOf(const NetworkCamera& camera) {
  NetworkCamera watched = camera;
  if (!camera.detectAddress.isEmpty()) {
    watched.address = camera.detectAddress;
    // Cleared so the copy reads as a camera with no second stream.
    watched.detectAddress.clear();
  }
  return watched;
}

QString transportKey(CameraTransport transport) {
  switch (transport) {
    case CameraTransport::kUdp:
      return QStringLiteral("udp");
    case CameraTransport::kAuto:
      return QStringLiteral("auto");
    case CameraTransport::kTcp:
    // kTcp and kInvalid both end at the "tcp" below, so every value gets a key.
    case CameraTransport::kInvalid:
      break;
  }
  return QStringLiteral("tcp");
}

std::optional<CameraTransport> transportFromKey(const QString& key) {
  // Spaces and case are ignored, so " UDP " gives kUdp; other text gives nothing, never kInvalid.
  const QString lower = key.trimmed().toLower();
  if (lower == QLatin1String("tcp")) {
    return CameraTransport::kTcp;
  }
  if (lower == QLatin1String("udp")) {
    return CameraTransport::kUdp;
  }
  if (lower == QLatin1String("auto")) {
    return CameraTransport::kAuto;
  }
  return std::nullopt;
}

}  // namespace vigilor
