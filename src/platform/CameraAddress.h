#pragma once

#include <QString>

#include <optional>

namespace vigilor {

// A camera address as the user typed it, taken apart: a "user:password@"
// in it is split off, so the address kept and handed on never carries a
// secret. Typed credentials may be percent-encoded ("p%40ss" is "p@ss").
struct TypedCameraAddress {
  QString address;                  // the address without credentials, blanks trimmed
  std::optional<QString> user;      // set when the address named one
  std::optional<QString> password;  // set when the address named one
  QString error;                    // why the address cannot be used; empty when it can
};

TypedCameraAddress splitCameraAddress(const QString& typed);

// Why `typed`, given as a camera's detection stream, cannot be used; empty
// when it can, and for an empty address (the camera has none). The same
// rules as the main address, and no login of its own: the detection stream
// is reached with the camera's user and password.
QString detectionAddressProblem(const QString& typed);

// rtsp:// or rtsps://, against http:// and https://.
bool isRtspAddress(const QString& address);

}  // namespace vigilor
