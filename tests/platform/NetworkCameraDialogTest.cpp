#include "NetworkCameraDialog.h"
#include "QStringPrinter.h"

#include <QComboBox>
#include <QFormLayout>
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
  NetworkCameraEdit edit = editOf({QStringLiteral("Porch"),
                                   QStringLiteral("rtsp://cam/s1"),
                                   QStringLiteral("admin"),
                                   QStringLiteral("pw"),
                                   CameraTransport::kUdp,
                                   {}});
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
  EXPECT_EQ(dialog.camera(), (NetworkCamera{QStringLiteral("Garden"),
                                            QStringLiteral("rtsp://cam/s1"),
                                            QStringLiteral("admin"),
                                            QStringLiteral("pw"),
                                            CameraTransport::kUdp,
                                            {}}));
}

// The detection stream: shown as stored, its login split off into the
// camera's fields like the address's, refused when it names another login
// or cannot be an address; what OK takes carries it without credentials.
TEST(NetworkCameraDialogTest, TheDetectionStreamSharesTheCamerasLogin) {
  const NetworkCamera stored{QStringLiteral("Porch"), QStringLiteral("rtsp://cam/main"),
                             QStringLiteral("admin"), QStringLiteral("p@ss"),
                             CameraTransport::kTcp,   QStringLiteral("rtsp://cam/sub")};
  const struct {
    const char* user;
    const char* password;
    const char* typed;
    const char* kept;  // the field after OK
    const char* keptUser;
    const char* keptPassword;
    const char* refusal;  // part of the text shown; empty when OK closes
  } cases[] = {
      {"admin", "p@ss", "rtsp://cam/sub", "rtsp://cam/sub", "admin", "p@ss", ""},
      {"admin", "p@ss", "", "", "admin", "p@ss", ""},
      {"admin", "p@ss", "  ", "", "admin", "p@ss", ""},
      {"admin", "p@ss", " rtsp://admin:p%40ss@cam:554/sub ", "rtsp://cam:554/sub", "admin", "p@ss",
       ""},
      {"admin", "p@ss", "rtsp://admin@cam/sub", "rtsp://cam/sub", "admin", "p@ss", ""},
      {"", "", "http://viewer:pw@[::1]:8080/small.jpg", "http://[::1]:8080/small.jpg", "viewer",
       "pw", ""},
      {"admin", "p@ss", "rtsp://admin:other@cam/sub", "rtsp://cam/sub", "admin", "p@ss",
       "uses the camera's user and password"},
      {"admin", "p@ss", "rtsp://guest:p%40ss@cam/sub", "rtsp://cam/sub", "admin", "p@ss",
       "uses the camera's user and password"},
      {"admin", "", "rtsp://guest:pw@cam/sub", "rtsp://cam/sub", "admin", "",
       "uses the camera's user and password"},
      {"admin", "p@ss", "cam/sub", "cam/sub", "admin", "p@ss",
       "Detection stream: the address must begin with rtsp://, rtsps://, http:// or https://."},
      {"admin", "p@ss", "ftp://cam/sub", "ftp://cam/sub", "admin", "p@ss",
       "Detection stream: the address must begin with"},
      {"admin", "p@ss", "rtsp://cam:0/sub", "rtsp://cam:0/sub", "admin", "p@ss",
       "Detection stream: the address has no valid port number."},
      {"admin", "p@ss", "rtsp://cam/my sub", "rtsp://cam/my sub", "admin", "p@ss",
       "Detection stream: the address may not hold blanks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    NetworkCameraEdit edit = editOf(stored);
    NetworkCamera checked;
    edit.check = [&](const NetworkCamera& camera) {
      checked = camera;
      return QString();
    };
    NetworkCameraDialog dialog(edit);
    EXPECT_EQ(dialog.detectEdit()->text(), stored.detectAddress) << "the stored value shown";
    dialog.userEdit()->setText(QString::fromUtf8(c.user));
    dialog.passwordEdit()->setText(QString::fromUtf8(c.password));
    dialog.detectEdit()->setText(QString::fromUtf8(c.typed));
    dialog.accept();
    EXPECT_EQ(dialog.detectEdit()->text(), QString::fromUtf8(c.kept));
    EXPECT_EQ(dialog.userEdit()->text(), QString::fromUtf8(c.keptUser));
    EXPECT_EQ(dialog.passwordEdit()->text(), QString::fromUtf8(c.keptPassword));
    const QString refusal = QString::fromUtf8(c.refusal);
    if (refusal.isEmpty()) {
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.resultLabel()->text().toStdString();
      EXPECT_EQ(checked.detectAddress, QString::fromUtf8(c.kept));
      EXPECT_EQ(checked.address, stored.address) << "the main address untouched";
      EXPECT_EQ(checked.user, QString::fromUtf8(c.keptUser));
      EXPECT_EQ(checked.password, QString::fromUtf8(c.keptPassword));
    } else {
      EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
      EXPECT_TRUE(dialog.resultLabel()->text().contains(refusal))
          << dialog.resultLabel()->text().toStdString();
    }
  }
}

// The same split happens as soon as the field is left, before OK.
TEST(NetworkCameraDialogTest, LeavingTheDetectionStreamSplitsItsLoginOff) {
  NetworkCameraDialog dialog(editOf({}));
  dialog.detectEdit()->setText(QStringLiteral("rtsp://admin:p%40ss@[::1]:8554/h264sub"));
  emit dialog.detectEdit()->editingFinished();
  EXPECT_EQ(dialog.detectEdit()->text(), QStringLiteral("rtsp://[::1]:8554/h264sub"));
  EXPECT_EQ(dialog.userEdit()->text(), QStringLiteral("admin"));
  EXPECT_EQ(dialog.passwordEdit()->text(), QStringLiteral("p@ss"));

  dialog.detectEdit()->setText(QStringLiteral("rtsp://root:x@[::1]:8554/h264sub"));
  emit dialog.detectEdit()->editingFinished();
  EXPECT_EQ(dialog.detectEdit()->text(), QStringLiteral("rtsp://[::1]:8554/h264sub"))
      << "another login leaves the field too";
  EXPECT_EQ(dialog.passwordEdit()->text(), QStringLiteral("p@ss")) << "and changes nothing";
  EXPECT_TRUE(
      dialog.resultLabel()->text().contains(QStringLiteral("uses the camera's user and password")));
}

// A caption runs under the field beside it when the two overlap; every
// caption, the optional detection stream's too, keeps room for its text.
TEST(NetworkCameraDialogTest, NoCaptionIsHiddenUnderAField) {
  NetworkCameraDialog dialog(editOf({}));
  dialog.show();
  QStringList captions;
  QStringList covered;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    const QString caption = QString(label->text()).remove(u'&');
    if (label->isHidden() || caption.isEmpty() || label->wordWrap()) {
      continue;
    }
    captions << caption;
    const int textWidth = label->fontMetrics().horizontalAdvance(caption);
    const QRect text(label->pos(), QSize(textWidth, label->height()));
    for (const QWidget* field : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (field != label && !qobject_cast<const QLabel*>(field) && field->isVisible() &&
          field->geometry().intersects(text)) {
        covered << caption;
      }
    }
    EXPECT_GE(label->width(), textWidth) << caption.toStdString();
  }
  EXPECT_TRUE(captions.contains(QStringLiteral("Detection stream:")))
      << captions.join(u'|').toStdString();
  EXPECT_TRUE(covered.isEmpty()) << covered.join(QStringLiteral(" | ")).toStdString();
}

TEST(NetworkCameraDialogTest, TryShowsThePictureWithItsSizeAndCodecOrTheReason) {
  NetworkCameraEdit edit = editOf({QStringLiteral("Porch"),
                                   QStringLiteral("rtsp://cam/s1"),
                                   {},
                                   {},
                                   CameraTransport::kTcp,
                                   {}});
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

// A refused certificate is offered for trust; only a yes puts its
// fingerprint into the field, and the camera then carries it.
TEST(NetworkCameraDialogTest, ATrialsRefusedCertificateIsPinnedOnlyWhenTheUserAgrees) {
  NetworkCameraEdit edit = editOf({QStringLiteral("Porch"),
                                   QStringLiteral("https://cam/video"),
                                   {},
                                   {},
                                   CameraTransport::kTcp,
                                   {}});
  std::function<void(const VideoSource::CameraTrial&)> pending;
  edit.tryCamera = [&](const NetworkCamera&,
                       std::function<void(const VideoSource::CameraTrial&)> done) {
    pending = std::move(done);
  };
  QStringList asked;
  bool agree = false;
  edit.trustCertificate = [&](const NetworkCamera& camera, const QString& sha256) {
    asked << camera.address + QLatin1Char(' ') + sha256;
    return agree;
  };
  NetworkCameraDialog dialog(edit);
  const QString sha256 = QStringLiteral("AB:CD");
  for (const bool yes : {false, true}) {
    agree = yes;
    dialog.tryButton()->click();
    pending({{}, {}, QStringLiteral("not trusted"), sha256});
    EXPECT_EQ(dialog.certificateEdit()->text(), yes ? sha256 : QString());
  }
  EXPECT_EQ(asked, QStringList(2, QStringLiteral("https://cam/video AB:CD")));
  EXPECT_EQ(dialog.camera().certSha256, sha256);
  dialog.tryButton()->click();
  pending({{}, {}, QStringLiteral("did not answer"), {}});
  EXPECT_EQ(asked.size(), 2) << "nothing to trust";
}

// Try reports the main stream, which is what recordings keep, and then,
// without holding the button, the detection stream's size.
TEST(NetworkCameraDialogTest, TryAddsTheDetectionStreamsSizeAfterTheMainStream) {
  NetworkCameraEdit edit =
      editOf({QStringLiteral("Porch"), QStringLiteral("rtsp://cam/main"), QStringLiteral("admin"),
              QStringLiteral("pw"), CameraTransport::kUdp, QStringLiteral("rtsp://cam/sub")});
  std::vector<std::pair<NetworkCamera, std::function<void(const VideoSource::CameraTrial&)>>>
      trials;
  edit.tryCamera = [&](const NetworkCamera& camera,
                       std::function<void(const VideoSource::CameraTrial&)> done) {
    trials.emplace_back(camera, std::move(done));
  };
  NetworkCameraDialog dialog(edit);
  const auto picture = [](int width, int height) {
    QImage image(width, height, QImage::Format_BGR888);
    image.fill(Qt::darkGreen);
    return image;
  };
  dialog.tryButton()->click();
  ASSERT_EQ(trials.size(), 1u);
  EXPECT_EQ(trials[0].first.address, QStringLiteral("rtsp://cam/main"));
  EXPECT_EQ(trials[0].first.detectAddress, QString());
  trials[0].second({picture(640, 480), QStringLiteral("H.264"), {}});
  EXPECT_TRUE(dialog.tryButton()->isEnabled()) << "not held for the detection stream";
  ASSERT_EQ(trials.size(), 2u);
  EXPECT_EQ(trials[1].first, (NetworkCamera{QStringLiteral("Porch"),
                                            QStringLiteral("rtsp://cam/sub"),
                                            QStringLiteral("admin"),
                                            QStringLiteral("pw"),
                                            CameraTransport::kUdp,
                                            {}}))
      << "the same login and transport";
  EXPECT_EQ(dialog.resultLabel()->text(),
            QStringLiteral("640 x 480, H.264\nDetection stream: trying..."));
  trials[1].second({picture(320, 240), QStringLiteral("H.264"), {}});
  EXPECT_EQ(dialog.resultLabel()->text(),
            QStringLiteral("640 x 480, H.264\nDetection stream: 320 x 240, H.264"));

  // A detection stream that fails is reported under the main stream's line;
  // a main stream that fails is all there is to say; a result of an earlier
  // Try is ignored.
  dialog.tryButton()->click();
  trials[2].second({picture(640, 480), QStringLiteral("H.264"), {}});
  ASSERT_EQ(trials.size(), 4u);
  trials[3].second({{}, {}, QStringLiteral("The camera \"Porch\" has no stream here.")});
  EXPECT_EQ(dialog.resultLabel()->text(),
            QStringLiteral("640 x 480, H.264\nThe camera \"Porch\" has no stream here."));
  dialog.tryButton()->click();
  trials[1].second({picture(100, 100), QStringLiteral("H.264"), {}});
  EXPECT_EQ(dialog.resultLabel()->text(), QStringLiteral("Trying..."));
  trials[4].second({{}, {}, QStringLiteral("The camera \"Porch\" did not answer.")});
  EXPECT_EQ(dialog.resultLabel()->text(), QStringLiteral("The camera \"Porch\" did not answer."));
  EXPECT_EQ(trials.size(), 5u);
}

TEST(NetworkCameraDialogTest, ATrialEndingAfterTheDialogClosedCallsNothing) {
  NetworkCameraEdit edit = editOf({QStringLiteral("Porch"),
                                   QStringLiteral("rtsp://cam/s1"),
                                   {},
                                   {},
                                   CameraTransport::kTcp,
                                   {}});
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
