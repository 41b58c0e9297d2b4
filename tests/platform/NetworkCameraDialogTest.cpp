#include "NetworkCameraDialog.h"
#include "QStringPrinter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

NetworkCameraEdit editOf(const NetworkCamera& camera) {
  NetworkCameraEdit edit;
  edit.title = QStringLiteral("Edit network camera");
  edit.camera = camera;
  return edit;
}

TEST(NetworkCameraDialogTest, AnAddressTypedWithItsLoginGivesItToTheFields) {
  NetworkCameraDialog dialog(editOf({}));
  EXPECT_EQ(dialog.transportBox()->currentText(), QStringLiteral("TCP")) << "the default";
  dialog.addressEdit()->setText(QStringLiteral(" rtsp://admin:p%40ss#1@[::1]:8554/h264 "));
  emit dialog.addressEdit()->editingFinished();
  EXPECT_EQ(dialog.addressEdit()->text(), QStringLiteral("rtsp://[::1]:8554/h264"));
  EXPECT_EQ(dialog.userEdit()->text(), QStringLiteral("admin"));
  EXPECT_EQ(dialog.passwordEdit()->text(), QStringLiteral("p@ss#1"));
  EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
}

TEST(NetworkCameraDialogTest, OkClosesOnlyOnValuesTheCheckTakes) {
  NetworkCameraEdit edit =
      editOf({QStringLiteral("Porch"), QStringLiteral("rtsp://cam/s1"), QStringLiteral("admin"),
              QStringLiteral("pw"), CameraTransport::kUdp});
  edit.check = [](const NetworkCamera& camera) {
    return camera.name == QLatin1String("Porch") ? QStringLiteral("Taken.") : QString();
  };
  NetworkCameraDialog dialog(edit);
  EXPECT_EQ(dialog.transportBox()->currentText(), QStringLiteral("UDP"));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
  EXPECT_EQ(dialog.resultLabel()->text(), QStringLiteral("Taken."));
  dialog.nameEdit()->setText(QStringLiteral(" Garden "));
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.camera(),
            (NetworkCamera{QStringLiteral("Garden"), QStringLiteral("rtsp://cam/s1"),
                           QStringLiteral("admin"), QStringLiteral("pw"), CameraTransport::kUdp}));
}

TEST(NetworkCameraDialogTest, TryShowsThePictureWithItsSizeAndCodecOrTheReason) {
  NetworkCameraEdit edit = editOf(
      {QStringLiteral("Porch"), QStringLiteral("rtsp://cam/s1"), {}, {}, CameraTransport::kTcp});
  std::function<void(const VideoSource::CameraTrial&)> pending;
  NetworkCamera tried;
  edit.tryCamera = [&](const NetworkCamera& camera,
                       std::function<void(const VideoSource::CameraTrial&)> done) {
    tried = camera;
    pending = std::move(done);
  };
  NetworkCameraDialog dialog(edit);
  dialog.tryButton()->click();
  EXPECT_EQ(tried.address, QStringLiteral("rtsp://cam/s1"));
  EXPECT_FALSE(dialog.tryButton()->isEnabled()) << "one try at a time";
  EXPECT_EQ(dialog.resultLabel()->text(), QStringLiteral("Trying..."));
  QImage picture(640, 480, QImage::Format_BGR888);
  picture.fill(Qt::darkGreen);
  pending({picture, QStringLiteral("H.264"), {}});
  EXPECT_TRUE(dialog.tryButton()->isEnabled());
  EXPECT_EQ(dialog.resultLabel()->text(), QStringLiteral("640 x 480, H.264"));
  EXPECT_FALSE(dialog.pictureLabel()->pixmap().isNull());

  dialog.tryButton()->click();
  pending({{}, {}, QStringLiteral("The camera \"Porch\" did not answer.")});
  EXPECT_EQ(dialog.resultLabel()->text(), QStringLiteral("The camera \"Porch\" did not answer."));
  EXPECT_TRUE(dialog.pictureLabel()->pixmap().isNull());

  dialog.addressEdit()->setText(QStringLiteral("cam/s1"));
  dialog.tryButton()->click();
  EXPECT_TRUE(dialog.resultLabel()->text().contains(QStringLiteral("must begin with rtsp://")));
}

TEST(NetworkCameraDialogTest, ATrialEndingAfterTheDialogClosedCallsNothing) {
  NetworkCameraEdit edit = editOf(
      {QStringLiteral("Porch"), QStringLiteral("rtsp://cam/s1"), {}, {}, CameraTransport::kTcp});
  std::function<void(const VideoSource::CameraTrial&)> pending;
  edit.tryCamera = [&](const NetworkCamera&,
                       std::function<void(const VideoSource::CameraTrial&)> done) {
    pending = std::move(done);
  };
  {
    NetworkCameraDialog dialog(edit);
    dialog.tryButton()->click();
  }
  pending({{}, {}, QStringLiteral("late")});  // must not touch the dialog that is gone
}

}  // namespace
}  // namespace vigilor
