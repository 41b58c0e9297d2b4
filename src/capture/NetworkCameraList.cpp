/*
 * Keeps the user's network cameras in the settings' NetworkCameras list and edits them through a
 * dialog whose check runs problem(). Each password is written to or removed from the secret store
 * under an entry made from the camera's name. After each change to the list, publish() hands the
 * whole list to the video source. Cameras are found by exact name, so edit and remove act on the
 * first camera with that name.
 */
#include "NetworkCameraList.h"

#include "CameraAddress.h"
#include "CertificatePin.h"
#include "SecretStore.h"
#include "ServerAddress.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "Ui.h"
#include "VideoSource.h"

namespace vigilor {

NetworkCameraList::NetworkCameraList(Settings& settings, SecretStore& secrets, VideoSource& source,
                                     Ui& ui)
    : settings_(settings), secrets_(secrets), source_(source), ui_(ui) {}

void NetworkCameraList::publish() { source_.setNetworkCameras(settings_.NetworkCameras); }

// A linear search by exact, case-sensitive name that returns the first match's index, or -1 when
// none matches.
int NetworkCameraList::indexOf(const QString& name) const {
  const auto& cameras = settings_.NetworkCameras;
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    if (cameras[i].name == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// An empty name never counts as listed, whatever the settings hold.
bool NetworkCameraList::contains(const QString& name) const {
  return !name.isEmpty() && indexOf(name) >= 0;
}

// The checks run in order and the first one that fails gives the message, so a camera with no name
// is reported before any address problem.
QString NetworkCameraList::problem(const NetworkCamera& camera, const QString& replacing) const {
  if (camera.name.trimmed().isEmpty()) {
    return QStringLiteral("Enter a name for the camera.");
  }
  // Names find the camera again after a restart, so no two sources share one.
  for (const QString& listed : source_.deviceNames()) {
    // The trimmed name is compared with every source name without regard to case, and the source
    // being replaced is skipped. Renaming "Door" to "door" therefore passes: the only match is the
    // camera's own entry.
    if (listed.compare(camera.name.trimmed(), Qt::CaseInsensitive) == 0 &&
        listed.compare(replacing, Qt::CaseInsensitive) != 0) {
      return QStringLiteral("There is already a video source called \"%1\".").arg(listed);
    }
  }
  const TypedCameraAddress address = splitCameraAddress(camera.address);
  if (!address.error.isEmpty()) {
    return address.error;
  }
  // An address that carries a password is refused, so the password only ever arrives through the
  // Password field.
  if (address.password) {
    return QStringLiteral("Type the password in the Password field, not in the address.");
  }
  // The last check decides the result; an empty text means the camera can be saved.
  return detectionAddressProblem(camera.detectAddress);
}

std::optional<NetworkCamera> NetworkCameraList::ask(const QString& title,
                                                    const NetworkCamera& initial,
                                                    const QString& replacing) {
  NetworkCameraEdit edit;
  edit.title = title;
  edit.camera = initial;
  // `replacing` is captured by value, so each re-check in the dialog skips the same original name.
  edit.check = [this, replacing](const NetworkCamera& camera) {
    return problem(camera, replacing);
  };
  edit.tryCamera = [this](const NetworkCamera& camera,
                          std::function<void(const VideoSource::CameraTrial&)> done) {
    source_.tryNetworkCamera(camera, std::move(done));
  };
  edit.trustCertificate = [this](const NetworkCamera& camera, const QString& sha256) {
    // The question shows the camera's host and port with the certificate's SHA-256 fingerprint;
    // only a Yes answer trusts it.
    return ui_.showMessage(trustCertificateQuestion(cameraHostAndPort(camera.address), sha256),
                           MessageButtons::kYesNo) == MessageAnswer::kYes;
  };
  std::optional<NetworkCamera> answer = ui_.askNetworkCamera(edit);
  // No answer means the dialog was cancelled. The name is trimmed to match what problem() checked,
  // so stored names never keep surrounding spaces.
  if (answer) {
    answer->name = answer->name.trimmed();
  }
  return answer;
}

// The keyring keeps the password across runs; when it cannot, the password
// still serves this run and is never written anywhere else.
void NetworkCameraList::keepPassword(const NetworkCamera& camera) {
  const QString entry = SettingsFile::cameraSecretEntry(camera.name);
  // An empty password deletes the keyring entry instead of writing one.
  const QString error =
      camera.password.isEmpty() ? secrets_.remove(entry) : secrets_.write(entry, camera.password);
  // The user is told only when writing a non-empty password failed; a failed removal stays silent.
  if (!error.isEmpty() && !camera.password.isEmpty()) {
    ui_.showMessage(QStringLiteral("The camera's password could not be stored in the desktop "
                                   "keyring, so it will be asked for again after a restart. It "
                                   "was not written to the settings file.\r\n\r\n") +
                    error);
  }
}

QString NetworkCameraList::add() {
  const std::optional<NetworkCamera> camera =
      ask(QStringLiteral("Add network camera"), NetworkCamera{}, QString());
  if (!camera) {
    return {};
  }
  // The password goes to the keyring before the camera is added and published, and only the name
  // is returned.
  keepPassword(*camera);
  settings_.NetworkCameras.push_back(*camera);
  publish();
  return camera->name;
}

QString NetworkCameraList::edit(const QString& name) {
  const int index = indexOf(name);
  if (index < 0) {
    return {};
  }
  const auto slot = static_cast<std::size_t>(index);
  const std::optional<NetworkCamera> camera =
      ask(QStringLiteral("Edit network camera"), settings_.NetworkCameras[slot], name);
  // An answer equal to the stored camera counts as no change: nothing is written or published, and
  // the result is empty.
  if (!camera || *camera == settings_.NetworkCameras[slot]) {
    return {};
  }
  // On a rename the entry under the old name is deleted before keepPassword writes the new one, so
  // no password is left under a name that is no longer listed.
  if (camera->name != name) {
    secrets_.remove(SettingsFile::cameraSecretEntry(name));
  }
  keepPassword(*camera);
  settings_.NetworkCameras[slot] = *camera;
  publish();
  return camera->name;
}

bool NetworkCameraList::remove(const QString& name) {
  const int index = indexOf(name);
  // Because of the short-circuit, an unknown name returns false without asking the user.
  if (index < 0 || ui_.showMessage(QStringLiteral("Remove the network camera \"%1\"?").arg(name),
                                   MessageButtons::kYesNo) != MessageAnswer::kYes) {
    return false;
  }
  // The keyring entry is deleted before the camera leaves the list; the result of the deletion is
  // ignored.
  secrets_.remove(SettingsFile::cameraSecretEntry(name));
  settings_.NetworkCameras.erase(settings_.NetworkCameras.begin() + index);
  publish();
  return true;
}

}  // namespace vigilor
