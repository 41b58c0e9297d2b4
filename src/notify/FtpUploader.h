#pragma once

#include "FtpClient.h"

namespace vigilor {

class DebugMode;
class Timer;
class Ui;
struct RunState;
struct Settings;

// Uploads the last saved snapshot by FTP, one connection per upload, and
// keeps the inhibit period (the FTP inhibit timer) and the "1st snapshot only"
// mark. The timer belongs to the main window. An upload runs on the client's
// worker, so motion detection goes on meanwhile: a server that hangs never
// blinds the watcher.
class FtpUploader {
 public:
  FtpUploader(const Settings& settings, RunState& state, Ui& ui, FtpClient& client,
              const DebugMode& debugMode, Timer& ftpTimer);
  ~FtpUploader();
  FtpUploader(const FtpUploader&) = delete;
  FtpUploader& operator=(const FtpUploader&) = delete;

  // An upload asked for while one still waits for its server is skipped.
  void upload() { static_cast<void>(upload(settings_)); }
  // The same with other values: the Test button's, as its page shows them.
  // When the server's certificate was not trusted, returns its SHA-256
  // fingerprint, so the Test can offer to trust it; otherwise nothing.
  QString upload(const Settings& values);
  void onInhibitElapsed();
  void onConnected();
  void onDisconnected();
  // After a motion snapshot is saved.
  void motionSnapshotSaved();
  // The program closes: an upload that waits for its server ends now.
  void shutDown() { client_.shutDown(); }

  // FtpDirectory followed directly by the file name of SnapFile (overwrite)
  // or of the last saved snapshot.
  static QString remoteName(const Settings& settings);

 private:
  const Settings& settings_;
  RunState& state_;
  Ui& ui_;
  FtpClient& client_;
  const DebugMode& debugMode_;
  Timer& ftpTimer_;
};

}  // namespace vigilor
