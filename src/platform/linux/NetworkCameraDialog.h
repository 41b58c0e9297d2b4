#pragma once

#include "Ui.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vigilor {

// The network camera's name, address, optional detection stream, login and
// transport, with "Try", which opens the camera once and shows its first
// picture. An address typed with "user:password@" in it gives up its
// credentials to their fields. OK closes only on values the caller's check
// accepts; otherwise the reason shows under the fields.
class NetworkCameraDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit NetworkCameraDialog(NetworkCameraEdit edit, QWidget* parent = nullptr);
  ~NetworkCameraDialog() override;
  NetworkCameraDialog(const NetworkCameraDialog&) = delete;
  NetworkCameraDialog& operator=(const NetworkCameraDialog&) = delete;

  NetworkCamera camera() const;

  QLineEdit* nameEdit() const { return name_; }
  QLineEdit* addressEdit() const { return address_; }
  QLineEdit* detectEdit() const { return detect_; }
  QLineEdit* userEdit() const { return user_; }
  QLineEdit* passwordEdit() const { return password_; }
  QComboBox* transportBox() const { return transport_; }
  QLineEdit* certificateEdit() const { return certificate_; }
  QPushButton* tryButton() const { return try_; }
  QLabel* pictureLabel() const { return picture_; }
  QLabel* resultLabel() const { return result_; }

  void accept() override;

 private:
  void splitTypedAddress();
  QString splitTypedDetectAddress();
  void tryCamera();
  void tryDetectionStream();
  void showTrial(const VideoSource::CameraTrial& trial);
  void showDetectionTrial(const VideoSource::CameraTrial& trial);
  // Hands `camera` to the caller's trial; the result reaches `report` only
  // while it is the latest trial and the dialog is still open.
  void startTrial(const NetworkCamera& camera,
                  void (NetworkCameraDialog::*report)(const VideoSource::CameraTrial&));

  NetworkCameraEdit edit_;
  QLineEdit* name_;
  QLineEdit* address_;
  QLineEdit* detect_;
  QLineEdit* user_;
  QLineEdit* password_;
  QComboBox* transport_;
  QLineEdit* certificate_;
  QPushButton* try_;
  QLabel* picture_;
  QLabel* result_;
  QString mainResult_;  // the main stream's line of the trial's result
  int trialNumber_ = 0;
  // Cleared when the dialog goes, so a trial that ends later calls nothing.
  std::shared_ptr<NetworkCameraDialog*> alive_;
};

}  // namespace vigilor
