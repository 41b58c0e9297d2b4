#pragma once

#include "CompressionChoice.h"
#include "NetworkCamera.h"
#include "VideoSource.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <set>

namespace vigilor {

enum class MessageButtons { kOk = 1, kYesNo };
enum class MessageAnswer { kOk = 1, kYes, kNo };

// The paths that run from a timer and can fail on every tick. Their messages
// name a file or a reason, so each failure may read differently. Each phone
// channel is a kind of its own, so a failing one hides no other's message.
enum class FailureKind {
  kSnapshotWrite,
  kRecordingWrite,
  kEmail,
  kFtp,
  kCamera,
  kNtfy,
  kTelegram,
  kHook
};

// What a file dialog starts with. The filter uses the "Text|*.ext|Text|*.ext"
// form the settings dialog stores; the implementation translates it.
struct FileDialogOptions {
  QString title;
  QString initialDir;
  QString fileName;
  QString filter;
  QString defaultExtension;  // with the dot, e.g. ".jpg"; added when none was typed
};

// A font as the font dialog shows it, with the text colour.
struct FontChoice {
  QString family;
  int pointSize = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  QColor colour;
};

// What the network camera dialog starts with and may call.
struct NetworkCameraEdit {
  QString title;         // "Add network camera" or "Edit network camera"
  NetworkCamera camera;  // the values shown first
  // Why OK cannot take `camera`; empty when it can. The dialog stays open
  // and shows the reason.
  std::function<QString(const NetworkCamera&)> check;
  // The "Try" button: opens the camera once and reports its first picture.
  std::function<void(const NetworkCamera&, std::function<void(const VideoSource::CameraTrial&)>)>
      tryCamera;
  // After a trial refused the camera's certificate: shows its fingerprint
  // and asks whether to trust it; true when the user says yes.
  std::function<bool(const NetworkCamera&, const QString& sha256)> trustCertificate;
};

// Everything the windows ask of the user goes through here, so tests can
// script the answers and read back every text that was shown.
class Ui {
 public:
  virtual ~Ui() = default;

  // Modal; returns when the user has answered. A position places the box's
  // top-left corner in screen coordinates; without one it is centred.
  //
  // Timers keep ticking inside a box's nested event loop, so a handler that
  // fails on every tick would open box after box until the stack overflows.
  // An OK box whose text is already open is therefore not shown again: the
  // call returns Ok at once. Questions are always asked.
  MessageAnswer showMessage(const QString& text, MessageButtons buttons = MessageButtons::kOk,
                            std::optional<QPoint> position = std::nullopt);
  // An OK box for a failure on a timer path. While a box of the same kind is
  // open, whatever its text, this returns at once: a failing snapshot with
  // numbered names would otherwise nest one box per file.
  void showFailure(FailureKind kind, const QString& text);
  virtual void beep() = 0;

  // Empty when the user cancels.
  virtual std::optional<QString> askOpenFileName(const FileDialogOptions& options) = 0;
  virtual std::optional<QString> askSaveFileName(const FileDialogOptions& options) = 0;
  virtual std::optional<FontChoice> askFont(const FontChoice& initial) = 0;
  virtual std::optional<QColor> askColour(const QColor& initial) = 0;

  // The video compression dialog, starting from `initial`. For an MP4 file
  // of a network camera, `cameraStreamOffered` adds storing the camera's own
  // stream. Empty when the user cancels.
  virtual std::optional<CompressionAnswer> askVideoCompression(const CompressionChoice& initial,
                                                               bool cameraStreamOffered) = 0;

  // The network camera dialog. Empty when the user cancels; otherwise a
  // camera that `edit.check` accepted.
  virtual std::optional<NetworkCamera> askNetworkCamera(const NetworkCameraEdit& edit) = 0;

 protected:
  // Shows one box and waits for the answer.
  virtual MessageAnswer presentMessage(const QString& text, MessageButtons buttons,
                                       std::optional<QPoint> position) = 0;

 private:
  std::set<QString> openMessages_;
  std::set<FailureKind> openFailures_;
};

}  // namespace vigilor
