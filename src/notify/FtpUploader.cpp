/*
 * Uploads snapshots by FTP and keeps the marks that limit them in RunState. FtpInhibitActive is
 * set while the inhibit timer runs, and FtpFirstDone once an upload succeeded with FtpEvery off.
 * FtpConnected follows the client's callbacks. motionSnapshotSaved checks these marks and calls
 * upload, which arms the inhibit timer, hands the request to the client and reports a failure.
 * onInhibitElapsed lifts the inhibit.
 */
#include "FtpUploader.h"

#include "CertificatePin.h"
#include "DebugMode.h"
#include "RunState.h"
#include "Settings.h"
#include "Timer.h"
#include "Ui.h"

#include <QFileInfo>

namespace vigilor {

FtpUploader::FtpUploader(const Settings& settings, RunState& state, Ui& ui, FtpClient& client,
                         const DebugMode& debugMode, Timer& ftpTimer)
    : settings_(settings),
      state_(state),
      ui_(ui),
      client_(client),
      debugMode_(debugMode),
      ftpTimer_(ftpTimer) {
  // The client calls back into this object; the destructor clears both callbacks so that none
  // reaches it afterwards.
  client_.onConnected = [this] { onConnected(); };
  client_.onDisconnected = [this] { onDisconnected(); };
}

FtpUploader::~FtpUploader() {
  client_.onConnected = nullptr;
  client_.onDisconnected = nullptr;
}

QString FtpUploader::remoteName(const Settings& settings) {
  // Example: FtpDirectory "/cam/" and a snapshot at "C:/snaps/a.jpg" give "/cam/a.jpg". No
  // separator is added, so the directory must end in one.
  const QString& local = settings.FtpOverwrite ? settings.SnapFile : settings.LastSnapshotPath;
  return settings.FtpDirectory + QFileInfo(local).fileName();
}

void FtpUploader::motionSnapshotSaved() {
  if (settings_.FtpEnabled && !state_.FtpInhibitActive && !state_.FtpFirstDone) {
    upload();
  }
}

QString FtpUploader::upload(const Settings& values) {
  // Returns before the inhibit mark is set, so a skipped upload leaves the timer as it was.
  if (client_.busy()) {
    return {};
  }
  // The inhibit period runs from the start, so the snapshots taken while
  // this one is on its way are not uploaded after it.
  state_.FtpInhibitActive = true;
  ftpTimer_.setEnabled(true);
  // Snapshots taken meanwhile move the last saved one on; the box names
  // the file that failed.
  const QString file = values.LastSnapshotPath;
  bool uploaded = false;
  bool cancelled = false;
  QString untrusted;
  if (debugMode_.on()) {
    ui_.showMessage(QStringLiteral("Debug -> FTP Client connect: ") + file);
    uploaded = true;
  } else {
    FtpUpload request{values.FtpServer, values.FtpUser, values.FtpPassword, file,
                      remoteName(values)};
    request.pinnedCertificate = values.FtpCertSha256;
    const TransferResult result = client_.upload(request);
    uploaded = result.status == TransferStatus::kDone;
    cancelled = result.status == TransferStatus::kCancelled;
    untrusted = result.untrustedCertificate;
  }
  // With FtpEvery off, the first success stops all later motion uploads.
  if (uploaded && !values.FtpEvery) {
    state_.FtpFirstDone = true;
  }
  // A cancelled upload shows no failure box.
  if (!uploaded && !cancelled) {
    QString text = QStringLiteral("FTP Error - unable to upload image file:") + file;
    if (!untrusted.isEmpty()) {
      text += QLatin1Char('\n') + untrustedCertificateLine(values.FtpServer);
    }
    ui_.showFailure(FailureKind::kFtp, text);
  }
  return untrusted;
}

void FtpUploader::onInhibitElapsed() {
  ftpTimer_.setEnabled(false);
  state_.FtpInhibitActive = false;
}

void FtpUploader::onConnected() { state_.FtpConnected = true; }

void FtpUploader::onDisconnected() { state_.FtpConnected = false; }

}  // namespace vigilor
