/*
 * Edits one network camera's settings in a dialog and can try its stream before they are kept. The
 * fields start from the NetworkCameraEdit given, and camera() builds a NetworkCamera back from
 * them. Credentials typed into either address are moved into the User and Password fields when an
 * address is edited, on Try and on OK. Try asks edit_.tryCamera for the main stream and, once that
 * answers, for the detection stream. Answers arrive through callbacks that check a shared pointer,
 * cleared by the destructor, and a trial number, so answers for a closed dialog or an older trial
 * are dropped. accept() shows a refusal in the result line and keeps the dialog open instead of
 * closing.
 */
#include "NetworkCameraDialog.h"

#include "CameraAddress.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vigilor {

namespace {

// The preview label is fixed at this size, and the result line is at least this wide, so its
// wrapped text lines up under the picture.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 180;

// For example, a 640 by 360 picture whose trial reported no codec gives "640 x 360, unknown
// codec".
QString sizeAndCodec(const VideoSource::CameraTrial& trial) {
  return QStringLiteral("%1 x %2, %3")
      .arg(trial.picture.width())
      .arg(trial.picture.height())
      .arg(trial.codec.isEmpty() ? QStringLiteral("unknown codec") : trial.codec);
}

}  // namespace

// alive_ holds a pointer to this dialog in a shared cell that trial callbacks capture by value.
// The cell outlives the dialog, and the destructor sets it to null.
NetworkCameraDialog::NetworkCameraDialog(NetworkCameraEdit edit, QWidget* parent)
    : QDialog(parent),
      edit_(std::move(edit)),
      name_(new QLineEdit(this)),
      address_(new QLineEdit(this)),
      detect_(new QLineEdit(this)),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      transport_(new QComboBox(this)),
      certificate_(new QLineEdit(this)),
      try_(new QPushButton(QStringLiteral("Try"), this)),
      picture_(new QLabel(this)),
      result_(new QLabel(this)),
      alive_(std::make_shared<NetworkCameraDialog*>(this)) {
  setObjectName(QStringLiteral("NetworkCameraDialog"));
  setWindowTitle(edit_.title);
  name_->setText(edit_.camera.name);
  address_->setText(edit_.camera.address);
  address_->setPlaceholderText(QStringLiteral("rtsp://192.168.1.20:554/stream1"));
  detect_->setText(edit_.camera.detectAddress);
  detect_->setPlaceholderText(QStringLiteral("optional, e.g. rtsp://192.168.1.20:554/stream2"));
  detect_->setToolTip(
      QStringLiteral("A second, smaller stream of the same camera, reached with the same user "
                     "and password. When set, the live picture, motion detection and snapshots "
                     "use it; recordings use the address above."));
  user_->setText(edit_.camera.user);
  password_->setText(edit_.camera.password);
  password_->setEchoMode(QLineEdit::Password);
  transport_->addItem(QStringLiteral("TCP"), static_cast<int>(CameraTransport::kTcp));
  transport_->addItem(QStringLiteral("UDP"), static_cast<int>(CameraTransport::kUdp));
  transport_->addItem(QStringLiteral("Automatic"), static_cast<int>(CameraTransport::kAuto));
  // findData gives -1 when the stored transport is none of the three items, and std::max turns
  // that into index 0, TCP.
  transport_->setCurrentIndex(
      std::max(0, transport_->findData(static_cast<int>(edit_.camera.transport))));
  transport_->setToolTip(
      QStringLiteral("How an RTSP camera's pictures travel. TCP keeps them whole on a busy "
                     "network; UDP may smear the picture when packets are lost."));
  certificate_->setText(edit_.camera.certSha256);
  certificate_->setPlaceholderText(QStringLiteral("SHA-256 of a certificate to trust"));
  certificate_->setToolTip(
      QStringLiteral("For rtsps:// and https://: the fingerprint of the camera's own "
                     "certificate, trusted whoever issued it. Try fills it in when you agree."));
  picture_->setFixedSize(kPictureWidth, kPictureHeight);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setStyleSheet(QStringLiteral("background: black; color: silver"));
  result_->setWordWrap(true);
  result_->setMinimumWidth(kPictureWidth);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("&Name:"), name_);
  form->addRow(QStringLiteral("&Address:"), address_);
  form->addRow(QStringLiteral("&Detection stream:"), detect_);
  form->addRow(QStringLiteral("&User:"), user_);
  form->addRow(QStringLiteral("&Password:"), password_);
  form->addRow(QStringLiteral("&Transport:"), transport_);
  form->addRow(QStringLiteral("&Certificate:"), certificate_);
  form->addRow(try_, picture_);
  form->addRow(result_);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The split runs as soon as editing ends, so a typed password leaves the address field at once
  // instead of waiting for Try or OK.
  connect(address_, &QLineEdit::editingFinished, this, [this] { splitTypedAddress(); });
  connect(detect_, &QLineEdit::editingFinished, this, [this] {
    // A conflict is only reported here; the dialog stays open, and the login has already been
    // taken out of the field.
    if (const QString refusal = splitTypedDetectAddress(); !refusal.isEmpty()) {
      result_->setText(refusal);
    }
  });
  connect(try_, &QPushButton::clicked, this, [this] { tryCamera(); });
}

// Callbacks for trials still running after the dialog is gone read null through alive_ and do
// nothing.
NetworkCameraDialog::~NetworkCameraDialog() { *alive_ = nullptr; }

// Credentials typed into the address move to their own fields, so the
// address that is kept, shown and stored holds none.
void NetworkCameraDialog::splitTypedAddress() {
  const TypedCameraAddress typed = splitCameraAddress(address_->text());
  if (typed.user) {
    user_->setText(*typed.user);
  }
  if (typed.password) {
    password_->setText(*typed.password);
  }
  if (typed.user || typed.password || typed.address != address_->text()) {
    address_->setText(typed.address);
  }
}

// The detection stream logs in as the camera does: credentials typed into
// its address fill empty login fields, and must match filled ones. They
// leave the field either way, so a password never stays there in the clear;
// a mismatch is refused once with the reason.
QString NetworkCameraDialog::splitTypedDetectAddress() {
  // A field holding only spaces is emptied, so camera(), detectionAddressProblem and
  // tryDetectionStream all see an empty address.
  if (detect_->text().trimmed().isEmpty()) {
    detect_->clear();
    return {};
  }
  const TypedCameraAddress typed = splitCameraAddress(detect_->text());
  const auto differs = [](const std::optional<QString>& typedValue, const QLineEdit* field) {
    return typedValue && !field->text().isEmpty() && *typedValue != field->text();
  };
  // A mismatch needs both a typed value and a filled field that differ. With User "admin" and
  // "root" typed into the address it is a conflict; with User empty, "root" fills it.
  const bool conflict = differs(typed.user, user_) || differs(typed.password, password_);
  if (!conflict) {
    if (typed.user && user_->text().isEmpty()) {
      user_->setText(*typed.user);
    }
    if (typed.password && password_->text().isEmpty()) {
      password_->setText(*typed.password);
    }
  }
  // The typed login is removed even on a conflict, so no password stays in the field.
  if (typed.user || typed.password || typed.address != detect_->text()) {
    detect_->setText(typed.address);
  }
  if (conflict) {
    return QStringLiteral(
        "The detection stream uses the camera's user and password. The login typed into its "
        "address differs from the User and Password fields and was taken out of it.");
  }
  return {};
}

NetworkCamera NetworkCameraDialog::camera() const {
  NetworkCamera camera;
  camera.name = name_->text().trimmed();
  // Splitting again keeps credentials out of the stored address even if editingFinished never
  // fired for the field.
  camera.address = splitCameraAddress(address_->text()).address;
  camera.user = user_->text();
  camera.password = password_->text();
  camera.transport = static_cast<CameraTransport>(transport_->currentData().toInt());
  camera.certSha256 = certificate_->text().trimmed();
  // A blank detection field leaves detectAddress as NetworkCamera sets it by default.
  if (!detect_->text().trimmed().isEmpty()) {
    camera.detectAddress = splitCameraAddress(detect_->text()).address;
  }
  return camera;
}

// Both addresses are split first, so every check sees addresses without credentials. The first
// refusal found wins: a login conflict, then detectionAddressProblem, then the caller's check.
void NetworkCameraDialog::accept() {
  splitTypedAddress();
  QString refusal = splitTypedDetectAddress();
  if (refusal.isEmpty()) {
    refusal = detectionAddressProblem(detect_->text());
  }
  if (refusal.isEmpty() && edit_.check) {
    refusal = edit_.check(camera());
  }
  if (!refusal.isEmpty()) {
    result_->setText(refusal);
    return;
  }
  QDialog::accept();
}

void NetworkCameraDialog::tryCamera() {
  splitTypedAddress();
  // The field was just split, so splitting it again only serves to read its error.
  const TypedCameraAddress typed = splitCameraAddress(address_->text());
  if (!typed.error.isEmpty()) {
    result_->setText(typed.error);
    return;
  }
  if (!edit_.tryCamera) {
    return;
  }
  // Try stays disabled until showTrial answers; the detection trial that follows does not disable
  // it again.
  try_->setEnabled(false);
  picture_->clear();
  result_->setText(QStringLiteral("Trying..."));
  // The main stream is tried: it is what recordings keep.
  NetworkCamera tried = camera();
  tried.detectAddress.clear();
  startTrial(tried, &NetworkCameraDialog::showTrial);
}

void NetworkCameraDialog::startTrial(
    const NetworkCamera& camera,
    void (NetworkCameraDialog::*report)(const VideoSource::CameraTrial&)) {
  NetworkCamera tried = camera;
  if (tried.name.isEmpty()) {
    tried.name = QStringLiteral("this camera");
  }
  // Every trial raises the number, and its callback acts only while it is still the latest. A
  // later Try, or the detection trial, makes the answers of earlier trials be ignored.
  const int number = ++trialNumber_;
  edit_.tryCamera(tried, [alive = alive_, number, report](const VideoSource::CameraTrial& trial) {
    NetworkCameraDialog* dialog = *alive;
    if (dialog && dialog->trialNumber_ == number) {
      (dialog->*report)(trial);
    }
  });
}

// After the main stream answered, the detection stream's size follows on a
// line of its own; Try is free again meanwhile.
void NetworkCameraDialog::tryDetectionStream() {
  splitTypedDetectAddress();
  // An empty field means there is no detection stream, and the main result stays as it is shown.
  if (detect_->text().isEmpty()) {
    return;
  }
  if (const QString problem = detectionAddressProblem(detect_->text()); !problem.isEmpty()) {
    result_->setText(mainResult_ + QLatin1Char('\n') + problem);
    return;
  }
  result_->setText(mainResult_ + QStringLiteral("\nDetection stream: trying..."));
  startTrial(detectionStreamOf(camera()), &NetworkCameraDialog::showDetectionTrial);
}

void NetworkCameraDialog::showDetectionTrial(const VideoSource::CameraTrial& trial) {
  // mainResult_ keeps the main stream's line, so the detection stream's outcome is added beneath
  // it instead of replacing it.
  result_->setText(mainResult_ + QLatin1Char('\n') +
                   (trial.error.isEmpty()
                        ? QStringLiteral("Detection stream: ") + sizeAndCodec(trial)
                        : trial.error));
}

void NetworkCameraDialog::showTrial(const VideoSource::CameraTrial& trial) {
  try_->setEnabled(true);
  if (!trial.error.isEmpty()) {
    picture_->clear();
    result_->setText(trial.error);
    // Pinned, the next Try takes this certificate.
    if (!trial.untrustedCertificate.isEmpty() && edit_.trustCertificate &&
        edit_.trustCertificate(camera(), trial.untrustedCertificate)) {
      certificate_->setText(trial.untrustedCertificate);
    }
    return;
  }
  picture_->setPixmap(QPixmap::fromImage(
      trial.picture.scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  // mainResult_ is saved before the detection trial starts, since both of its outcome lines repeat
  // it.
  mainResult_ = sizeAndCodec(trial);
  result_->setText(mainResult_);
  tryDetectionStream();
}

}  // namespace vigilor
