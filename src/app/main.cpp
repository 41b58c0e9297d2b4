#include "BrowserWindows.h"
#include "Clock.h"
#include "CurlFtpClient.h"
#include "CurlMailClient.h"
#include "GstMediaPlayer.h"
#include "GstSoundPlayer.h"
#include "GstVideoSource.h"
#include "KeychainSecretStore.h"
#include "LibJpegWriter.h"
#include "MallocArenas.h"
#include "OpenDmlAviWriter.h"
#include "QtUi.h"
#include "Shell.h"
#include "TForm1.h"
#include "TForm2.h"

#include <QApplication>

// The composition root: the only place that makes the real platform objects.
int main(int argc, char* argv[]) {
  vigilor::shareOneMallocArena();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vigilor"));

  QWidget* mainWindow = nullptr;  // dialogs are parented to it once it exists
  vigilor::QtUi ui([&mainWindow] { return mainWindow; });
  vigilor::SystemClock clock;
  vigilor::KeychainSecretStore secrets(QStringLiteral("Vigilor"));
  vigilor::GstVideoSource video;
  vigilor::DesktopShell shell;
  vigilor::GstSoundPlayer sound;
  vigilor::LibJpegWriter jpeg;
  vigilor::CurlMailClient mail;
  vigilor::CurlFtpClient ftp;
  vigilor::OpenDmlAviWriter avi;
  vigilor::GstMediaPlayer player;

  vigilor::TForm1 form1({ui, clock, secrets, video, shell, sound, jpeg, mail, ftp, avi,
                         QApplication::applicationFilePath()});
  mainWindow = &form1;
  vigilor::TForm2 form2(form1, ui, clock, &form1);
  vigilor::TForm3 form3(shell, form1.helpFilePath(), &form1);
  vigilor::TForm4 form4(form1.settings(), ui, &form1);
  vigilor::TForm5 form5(form1.settings(), ui, player, &form1);
  form1.setOtherWindows(&form2, &form3, &form4, &form5);

  form1.show();
  return QApplication::exec();
}
