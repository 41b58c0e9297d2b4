#pragma once

#include "CurlFtpClient.h"
#include "CurlHttpClient.h"
#include "CurlMailClient.h"
#include "GstCameraStreamRecorder.h"
#include "GstMediaPlayer.h"
#include "GstSoundPlayer.h"
#include "GstVideoSource.h"
#include "LibJpegReader.h"
#include "LibJpegWriter.h"
#include "MainWindow.h"
#include "MosquittoMqttClient.h"
#include "Profile.h"
#include "StatvfsDiskSpace.h"
#include "VideoFileWriter.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vigilor {

// What a test or a benchmark puts in place of the machine's own parts. Each
// part left unset is the real one.
struct PlatformChoices {
  Ui* ui = nullptr;
  Clock* clock = nullptr;
  SecretStore* secrets = nullptr;
  Shell* shell = nullptr;
  // Cameras offered after the machine's own.
  std::vector<GstVideoSource::ExtraDevice> extraCameras;
  // Where sounds go; unset, the desktop's sound output.
  GstSoundPlayer::OutputDescription soundOutput;
  // The window the real message boxes and dialogs belong to, once it exists.
  std::function<QWidget*()> dialogParent;
};

// The real platform objects the windows run on, made in this one place for
// the program, the end-to-end tests and the benchmarks.
class PlatformServices {
 public:
  // `profile` is the profile the program runs as, empty for none.
  explicit PlatformServices(PlatformChoices choices = {}, const QString& profile = {});
  ~PlatformServices();
  PlatformServices(const PlatformServices&) = delete;
  PlatformServices& operator=(const PlatformServices&) = delete;

  // What the main window is built on; `executablePath` places its files.
  MainWindowServices mainWindowServices(const QString& executablePath);

  Ui& ui() { return ui_; }
  Clock& clock() { return clock_; }
  Shell& shell() { return shell_; }
  GstVideoSource& video() { return video_; }
  GstSoundPlayer& sound() { return sound_; }
  MediaPlayer& mediaPlayer() { return mediaPlayer_; }
  const JpegReader& jpegReader() const { return jpegReader_; }

 private:
  std::unique_ptr<Ui> ownUi_;
  std::unique_ptr<Clock> ownClock_;
  std::unique_ptr<SecretStore> ownSecrets_;
  std::unique_ptr<Shell> ownShell_;
  Ui& ui_;
  Clock& clock_;
  SecretStore& secrets_;
  ProfileSecretStore profileSecrets_;  // what the windows see of the keyring
  QString profile_;
  Shell& shell_;
  GstVideoSource video_;
  GstSoundPlayer sound_;
  LibJpegWriter jpegWriter_;
  LibJpegReader jpegReader_;
  CurlMailClient mail_;
  CurlFtpClient ftp_;
  CurlHttpClient http_;
  VideoFileWriter videoWriter_;
  GstCameraStreamRecorder streamCopy_;
  StatvfsDiskSpace disk_;
  MosquittoMqttClient mqtt_;
  GstMediaPlayer mediaPlayer_;
};

}  // namespace vigilor
