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
  // A second address of the same camera, usually its smaller sub-stream,
  // reached with the same login; empty for none. When set, the live
  // picture, motion detection and snapshots use it, and recordings keep the
  // main address.
  QString detectAddress;
  // For rtsps:// and https://: the SHA-256 fingerprint of the one
  // certificate the camera may show, whoever issued it; empty: one the
  // system trusts.
  QString certSha256{};

  bool operator==(const NetworkCamera&) const = default;
};

// The camera as the live picture opens it: at its detection stream's address
// when it has one, otherwise unchanged.
NetworkCamera detectionStreamOf(const NetworkCamera& camera);

// "tcp", "udp" or "auto", as the settings file stores it.
QString transportKey(CameraTransport transport);
std::optional<CameraTransport> transportFromKey(const QString& key);

}  // namespace vigilor
