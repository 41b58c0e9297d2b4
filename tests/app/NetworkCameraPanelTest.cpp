/*
 * Exercises the main window's network camera panel: adding, editing and removing a camera must
 * change the source list, the keyring and the settings file together. A camera password must end
 * up only in the keyring. NetworkCameraPanelTest reads the list rows in order and selects sources
 * by name; the fake UI answers each camera dialog from ui.cameraAnswers in turn and records
 * refusals, dialogs and messages. The second test starts a local RTSP server that demands the
 * password and sends stderr to a file. Afterwards it searches every shown text, the status line,
 * each file in the test folder and that stderr file for the password.
 */
#include "MainWindowFixture.h"
#include "QStringPrinter.h"
#include "TestServers.h"

#include <QDirIterator>

#include <unistd.h>
#include <cstdio>

namespace vigilor {
namespace {

using test::MainWindowFixture;
using test::TempDir;
using test::TestVideoDevices;

// Contains #, @, : and %, characters that have meaning in a URL; its leading s3cret is the
// fragment searched for at the end.
const QString kPassword = QStringLiteral("s3cret#@:%pw");

// A camera named Porch with user admin, over TCP, with no detection stream.
NetworkCamera porch(const QString& address, const QString& password) {
  return {QStringLiteral("Porch"), address, QStringLiteral("admin"), password,
          CameraTransport::kTcp,   {}};
}

struct NetworkCameraPanelTest : MainWindowFixture {
  // Row texts of the source list, top to bottom.
  QStringList listed() const {
    QStringList names;
    for (int row = 0; row < form->widgets().sourceList->count(); ++row) {
      names << form->widgets().sourceList->item(row)->text();
    }
    return names;
  }
  // Fails the test if no row has that name.
  void select(const QString& name) { ASSERT_TRUE(form->selectSourceNamed(name)); }
};

TEST_F(NetworkCameraPanelTest, AddEditAndRemoveKeepTheListTheKeyringAndTheFileInStep) {
  createAndShow();
  const MainWindowUi& w = form->widgets();
  form->showSourcePanel();
  select(TestVideoDevices::stillName());
  // A capture device can't be edited or removed from this panel.
  EXPECT_FALSE(w.editCameraButton->isEnabled()) << "a device is not edited here";
  EXPECT_FALSE(w.removeCameraButton->isEnabled());

  // A name that is taken, an address with the password in it, a detection
  // stream that is no address: each is refused with its reason, and nothing
  // is added.
  ui.cameraAnswers = {porch(QStringLiteral("rtsp://10.0.0.9/s1"), {}),
                      NetworkCamera{TestVideoDevices::stillName(),
                                    QStringLiteral("rtsp://10.0.0.9/s1"),
                                    {},
                                    {},
                                    CameraTransport::kTcp,
                                    {}},
                      NetworkCamera{QStringLiteral("Gate"),
                                    QStringLiteral("rtsp://admin:pw@10.0.0.9/s1"),
                                    {},
                                    {},
                                    CameraTransport::kTcp,
                                    {}},
                      NetworkCamera{QStringLiteral("Gate"),
                                    QStringLiteral("rtsp://10.0.0.9/s1"),
                                    {},
                                    {},
                                    CameraTransport::kTcp,
                                    QStringLiteral("10.0.0.9/s2")}};
  // The password is set in place on the first queued answer.
  ui.cameraAnswers.front()->password = kPassword;
  // Each click takes the next answer: the first adds Porch; the other three are refused for a
  // taken name, a password inside the address, and a detection address with no scheme.
  w.addCameraButton->click();
  EXPECT_EQ(listed().last(), QStringLiteral("Porch"));
  EXPECT_EQ(w.sourceList->currentItem()->text(), QStringLiteral("Porch")) << "the new one chosen";
  EXPECT_TRUE(w.editCameraButton->isEnabled());
  // The keyring key is Camera/ followed by the camera name.
  EXPECT_EQ(secrets.entries.value(QStringLiteral("Camera/Porch")), kPassword);
  w.addCameraButton->click();
  w.addCameraButton->click();
  w.addCameraButton->click();
  EXPECT_EQ(ui.cameraRefusals,
            (QStringList{QStringLiteral("There is already a video source called \"%1\".")
                             .arg(TestVideoDevices::stillName()),
                         QStringLiteral("Type the password in the Password field, not in the "
                                        "address."),
                         QStringLiteral("Detection stream: the address must begin with rtsp://, "
                                        "rtsps://, http:// or https://.")}));
  // The refused answers added nothing.
  EXPECT_EQ(listed().count(QStringLiteral("Porch")), 1);

  // A rename moves the password's entry; a detection stream is kept beside
  // the address.
  NetworkCamera renamed = porch(QStringLiteral("rtsp://10.0.0.9/s2"), kPassword);
  renamed.name = QStringLiteral("Back door");
  renamed.transport = CameraTransport::kUdp;
  renamed.detectAddress = QStringLiteral("rtsp://10.0.0.9/s2sub");
  ui.cameraAnswers = {renamed};
  // The dialog opens showing the stored password, and the rename moves the keyring entry to the
  // new name.
  w.editCameraButton->click();
  EXPECT_EQ(ui.cameraDialogs.last().password, kPassword) << "the dialog showed the stored one";
  EXPECT_EQ(listed().last(), QStringLiteral("Back door"));
  EXPECT_FALSE(secrets.entries.contains(QStringLiteral("Camera/Porch")));
  EXPECT_EQ(secrets.entries.value(QStringLiteral("Camera/Back door")), kPassword);

  // Saving writes the camera as entry 1, with udp as transport and the detection address, records
  // the chosen source by name, and leaves the password out.
  form->saveAndShutDown();
  const QByteArray saved = TempDir::readBytes(iniPath());
  EXPECT_TRUE(
      saved.contains("[Network]\nCount=1\nName1=Back door\nAddress1=rtsp://10.0.0.9/s2\n"
                     "User1=admin\nTransport1=udp\nDetect1=rtsp://10.0.0.9/s2sub\n"))
      << saved.toStdString();
  EXPECT_TRUE(saved.contains("Name=Back door\n")) << "chosen by name";
  EXPECT_FALSE(saved.contains(kPassword.toUtf8()));

  // The next start lists it again, chosen, and its password comes back.
  form.reset();
  createAndShow();
  EXPECT_EQ(listed().last(), QStringLiteral("Back door"));
  EXPECT_EQ(form->settings().NetworkCameras.at(0).password, kPassword);
  EXPECT_EQ(form->settings().NetworkCameras.at(0).detectAddress,
            QStringLiteral("rtsp://10.0.0.9/s2sub"));
  EXPECT_EQ(form->widgets().sourceList->currentItem()->text(), QStringLiteral("Back door"));

  // Removal asks for confirmation; Yes takes away the list row, the keyring entry and the camera
  // in the settings.
  ui.answers = {MessageAnswer::kYes};
  form->widgets().removeCameraButton->click();
  EXPECT_FALSE(listed().contains(QStringLiteral("Back door")));
  EXPECT_TRUE(secrets.entries.isEmpty());
  EXPECT_TRUE(form->settings().NetworkCameras.empty());
}

// A wrong password, then the right one, with everything the program says or
// writes searched for the password: message boxes, the status bar, every file
// it made, and what it printed on stderr.
TEST_F(NetworkCameraPanelTest, ThePasswordAppearsNowhereButInTheKeyring) {
  const QString wrong = QStringLiteral("wrong-") + kPassword;
  TempDir logs;
  const QString errPath = logs.path(QStringLiteral("stderr.txt"));
  // Flushing first keeps earlier output in the real stderr; dup keeps a descriptor to it so it can
  // be put back once freopen has pointed stderr at the file.
  std::fflush(stderr);
  const int savedErr = dup(STDERR_FILENO);
  ASSERT_TRUE(std::freopen(qPrintable(errPath), "w", stderr));
  {
    // The block ends with the server and the window gone, so all their output is in the file
    // before stderr is restored.
    test::ServerProcess camera(QStringLiteral("rtsp_server.py"),
                               {QStringLiteral("--user"), QStringLiteral("admin"),
                                QStringLiteral("--password"), kPassword});
    const QString address = QStringLiteral("rtsp://127.0.0.1:%1/h264").arg(camera.port());
    createAndShow();
    ui.cameraAnswers = {porch(address, wrong)};
    // Added with the wrong password, the camera fails to open and one message names the camera but
    // not the password.
    form->addNetworkCamera();
    form->openSelectedSource();
    EXPECT_FALSE(video().isActive());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.last().text,
              QStringLiteral("The camera \"Porch\" refused the user name or password. Check them "
                             "with \"Edit...\" in the video source list."));

    ui.cameraAnswers = {porch(address, kPassword)};
    // The edit replaces the password; the source then opens and delivers a frame.
    form->editNetworkCamera();
    form->openSelectedSource();
    EXPECT_TRUE(video().isActive()) << ui.texts().join(QLatin1Char('|')).toStdString();
    QImage frame;
    EXPECT_TRUE(test::waitUntil([&] { return form->grabFrame(frame); }));
    const QString status = form->widgets().statusPath->text();
    // Shutting down writes the settings, so the file search covers them.
    form->saveAndShutDown();
    form.reset();
    EXPECT_FALSE(status.contains(kPassword));
  }
  // Pending output reaches the file before dup2 puts the original stderr back.
  std::fflush(stderr);
  dup2(savedErr, STDERR_FILENO);
  close(savedErr);

  EXPECT_EQ(secrets.entries.value(QStringLiteral("Camera/Porch")), kPassword);
  // Every text the fake UI was given: messages, dialogs and refusals.
  for (const QString& text : ui.texts()) {
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret"))) << text.toStdString();
  }
  QStringList files{errPath};
  // Every file under the test folder, hidden ones and subfolders included, is added after the
  // stderr capture.
  QDirIterator everything(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (everything.hasNext()) {
    files << everything.next();
  }
  // At least the stderr file and the settings file.
  EXPECT_GE(files.size(), 2) << "the settings file at least";
  for (const QString& file : files) {
    EXPECT_FALSE(TempDir::readBytes(file).contains("s3cret")) << file.toStdString();
  }
}

}  // namespace
}  // namespace vigilor
