#pragma once

#include "NetworkCamera.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vigilor {

class SecretStore;
class Ui;
class VideoSource;
struct Settings;

// The network cameras the user added through the source panel: kept in the
// settings, each password in the keyring as "Camera/<name>" (never in the
// file), and listed by the video source after the devices of this PC. A
// rename moves the keyring entry; a removal deletes it.
class NetworkCameraList {
 public:
  NetworkCameraList(Settings& settings, SecretStore& secrets, VideoSource& source, Ui& ui);

  // Hands the cameras of the settings to the video source.
  void publish();

  // Each asks through the camera dialog; they return the name of the camera
  // added or changed, or an empty text when nothing changed.
  QString add();
  QString edit(const QString& name);
  // Asks first; true when the camera was removed.
  bool remove(const QString& name);

  bool contains(const QString& name) const;
  // Why `camera` cannot be saved in place of the one called `replacing`
  // (empty for a new camera); an empty text when it can.
  QString problem(const NetworkCamera& camera, const QString& replacing) const;

 private:
  int indexOf(const QString& name) const;
  std::optional<NetworkCamera> ask(const QString& title, const NetworkCamera& initial,
                                   const QString& replacing);
  void keepPassword(const NetworkCamera& camera);

  Settings& settings_;
  SecretStore& secrets_;
  VideoSource& source_;
  Ui& ui_;
};

}  // namespace vigilor
