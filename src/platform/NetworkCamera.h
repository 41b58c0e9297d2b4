#pragma once

#include <QString>

#include <optional>

namespace vigilor {

// How an RTSP camera's packets travel. TCP is the default: over UDP a lost
// packet smears the picture grey until the next key frame.
enum class CameraTransport { kInvalid = 0, kTcp, kUdp, kAuto };

// A camera reached by its address rather than plugged into this PC. The
// address never holds the user or password; the password is kept only in
// memory and in the keyring.
struct NetworkCamera {
  QString name;
  QString address;  // rtsp://, rtsps://, http:// or https://
  QString user;
  QString password;
  CameraTransport transport = CameraTransport::kTcp;

  bool operator==(const NetworkCamera&) const = default;
};

// "tcp", "udp" or "auto", as the settings file stores it.
QString transportKey(CameraTransport transport);
std::optional<CameraTransport> transportFromKey(const QString& key);

}  // namespace vigilor
