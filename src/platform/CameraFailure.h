#pragma once

#include <QString>

namespace vigilor {

// Why a camera could not be opened, or stopped sending: a sentence for a
// box, a short form for the status bar, and whether waiting can mend it.
struct CameraFailure {
  enum class Kind {
    kNone = 0,     // no failure
    kPassing,      // may mend itself: a camera that is off, busy or restarting
    kLogin,        // the camera refuses the user name or password
    kNotStream,    // the address serves something other than pictures
    kTransport,    // the camera refuses the transport chosen for it
    kCodec,        // nothing on this computer decodes what the camera sends
    kCertificate,  // the camera's certificate is not trusted
  };

  Kind kind = Kind::kNone;
  QString text;    // a whole sentence that names the camera
  QString reason;  // lower case, no full stop, no camera name

  // A failure with `text` alone; its short form is the sentence itself
  // without its full stop and with a small first letter.
  static CameraFailure passing(const QString& text) {
    QString reason = text;
    if (reason.endsWith(QLatin1Char('.'))) {
      reason.chop(1);
    }
    // "Could not ..." becomes "could not ..."; "USB ..." stays.
    if (reason.size() > 1 && reason.at(0).isUpper() && reason.at(1).isLower()) {
      reason[0] = reason.at(0).toLower();
    }
    return {Kind::kPassing, text, reason};
  }

  bool isEmpty() const { return kind == Kind::kNone; }
  // Only the user can mend it, by changing the camera's settings or this
  // computer's: waiting longer will not.
  bool lasting() const { return kind != Kind::kNone && kind != Kind::kPassing; }
};

}  // namespace vigilor
