#include "FtpUploader.h"

#include "DebugMode.h"
#include "RunState.h"
#include "Settings.h"
#include "Timer.h"
#include "Ui.h"

#include <QFileInfo>

namespace vigilor {

FtpUploader::FtpUploader(const Settings& settings, RunState& state, Ui& ui, FtpClient& client,
                         const DebugMode& debugMode, Timer& ftpTimer, Timer& motionTimer,
                         std::function<bool()> graphActive)
    : settings_(settings),
      state_(state),
      ui_(ui),
      client_(client),
      debugMode_(debugMode),
      ftpTimer_(ftpTimer),
      motionTimer_(motionTimer),
      graphActive_(std::move(graphActive)) {
  client_.onConnected = [this] { onConnected(); };
  client_.onDisconnected = [this] { onDisconnected(); };
}

FtpUploader::~FtpUploader() {
  client_.onConnected = nullptr;
  client_.onDisconnected = nullptr;
}

QString FtpUploader::remoteName(const Settings& settings) {
  const QString& local = settings.FtpOverwrite ? settings.SnapFile : settings.LastSnapshotPath;
  return settings.FtpDirectory + QFileInfo(local).fileName();
}

void FtpUploader::motionSnapshotSaved() {
  if (settings_.FtpEnabled && !state_.FtpInhibitActive && !state_.FtpFirstDone) {
    upload();
  }
}

void FtpUploader::upload() {
  if (client_.busy()) {
    return;
  }
  state_.FtpInhibitActive = true;
  ftpTimer_.setEnabled(true);
  motionTimer_.setEnabled(false);  // no motion snapshot while the upload waits
  bool uploaded = false;
  bool cancelled = false;
  if (debugMode_.on()) {
    ui_.showMessage(QStringLiteral("Debug -> FTP Client connect: ") + settings_.LastSnapshotPath);
    uploaded = true;
  } else {
    const TransferResult result =
        client_.upload({settings_.FtpServer, settings_.FtpUser, settings_.FtpPassword,
                        settings_.LastSnapshotPath, remoteName(settings_)});
    uploaded = result.status == TransferStatus::kDone;
    cancelled = result.status == TransferStatus::kCancelled;
  }
  if (uploaded && !settings_.FtpEvery) {
    state_.FtpFirstDone = true;
  }
  // The client has already sent QUIT and closed the connection. Detection
  // resumes before any box, which would otherwise keep it off while open;
  // not when the program is closing, which has stopped it for the save.
  if (!cancelled && graphActive_()) {
    motionTimer_.setEnabled(true);
  }
  if (!uploaded && !cancelled) {
    ui_.showFailure(FailureKind::kFtp, QStringLiteral("FTP Error - unable to upload image file:") +
                                           settings_.LastSnapshotPath);
  }
}

void FtpUploader::onInhibitElapsed() {
  ftpTimer_.setEnabled(false);
  state_.FtpInhibitActive = false;
}

void FtpUploader::onConnected() { state_.FtpConnected = true; }

void FtpUploader::onDisconnected() { state_.FtpConnected = false; }

}  // namespace vigilor
