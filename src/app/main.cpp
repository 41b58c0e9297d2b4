#include "BrowserWindows.h"
#include "Clock.h"
#include "ConfigDialog.h"
#include "CurlFtpClient.h"
#include "CurlMailClient.h"
#include "GstMediaPlayer.h"
#include "GstSoundPlayer.h"
#include "GstVideoSource.h"
#include "KeychainSecretStore.h"
#include "LibJpegWriter.h"
#include "MainWindow.h"
#include "MallocArenas.h"
#include "OpenDmlAviWriter.h"
#include "QtUi.h"
#include "Shell.h"

#include <QApplication>

// The composition root: the only place that makes the real platform objects.
int main(int argc, char* argv[]) {
  vigilor::shareOneMallocArena();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vigilor"));

  QWidget* dialogParent = nullptr;  // dialogs are parented to it once it exists
  vigilor::QtUi ui([&dialogParent] { return dialogParent; });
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

  vigilor::MainWindow mainWindow({ui, clock, secrets, video, shell, sound, jpeg, mail, ftp, avi,
                                  QApplication::applicationFilePath()});
  dialogParent = &mainWindow;
  vigilor::ConfigDialog configDialog(mainWindow, ui, clock, &mainWindow);
  vigilor::AboutBox aboutBox(shell, mainWindow.helpFilePath(), &mainWindow);
  vigilor::ImageBrowser imageBrowser(mainWindow.settings(), ui, &mainWindow);
  vigilor::VideoBrowser videoBrowser(mainWindow.settings(), ui, player, &mainWindow);
  mainWindow.setCompanionWindows(&configDialog, &aboutBox, &imageBrowser, &videoBrowser);

  mainWindow.show();
  return QApplication::exec();
}
