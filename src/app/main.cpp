#include "BrowserWindows.h"
#include "CommandLine.h"
#include "ConfigDialog.h"
#include "DataFiles.h"
#include "MainWindow.h"
#include "MallocArenas.h"
#include "PlatformServices.h"
#include "SingleInstance.h"
#include "TerminationSignal.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

// Whether a box can be seen: a desktop session, and not a platform that
// draws nowhere.
bool canShowBox() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("offscreen") || platform.startsWith("minimal")) {
    return false;
  }
  return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A start that stops says why: on the terminal and, for a start from the
// desktop's menu or its autostart, in a box. Makes an application for the
// box when there is none yet.
void tellWhyNotStarted(const QString& text, int& argc, char** argv) {
  std::fprintf(stderr, "vigilor: %s\n", text.toLocal8Bit().constData());
  if (!canShowBox()) {
    return;
  }
  std::unique_ptr<QApplication> made;
  if (!QApplication::instance()) {
    made = std::make_unique<QApplication>(argc, argv);
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Vigilor"), text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

// The composition root: the real platform, the main window and the windows
// it opens.
int main(int argc, char* argv[]) {
  // Answered before any window, so it works without a display too.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  const vigilor::CommandLine line = vigilor::ReadCommandLine(arguments);
  switch (line.action) {
    case vigilor::CommandLine::Action::kPrintHelp:
    case vigilor::CommandLine::Action::kPrintVersion:
      std::printf("%s\n", line.text.trimmed().toLocal8Bit().constData());
      return 0;
    case vigilor::CommandLine::Action::kRefuse:
    case vigilor::CommandLine::Action::kInvalid:
      tellWhyNotStarted(line.text, argc, argv);
      return 2;
    case vigilor::CommandLine::Action::kRun:
      break;
  }

  vigilor::shareOneMallocArena();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vigilor"));

  // A shutdown or a logout ends the watcher as its Exit button does: the
  // recording finished, the settings and snapshot counter saved. Caught
  // from the start, so a signal during start-up waits for the main loop.
  vigilor::MainWindow* watcher = nullptr;
  vigilor::TerminationSignal termination([&watcher] {
    if (watcher != nullptr) {
      watcher->exitProgram();
    }
    QApplication::quit();
  });

  // A second start with the same settings (an autostart and a click) would
  // number its snapshots from the same counter: it shows the first instead.
  vigilor::SingleInstance instance(vigilor::DataFilesFor(QApplication::applicationFilePath(),
                                                         vigilor::UserFoldersFromEnvironment(),
                                                         line.profile)
                                       .settingsFile);
  switch (instance.claim()) {
    case vigilor::SingleInstance::Claim::kRaised:
      return 0;  // the running watcher shows its window
    case vigilor::SingleInstance::Claim::kNotAnswering:
    case vigilor::SingleInstance::Claim::kInvalid:
      tellWhyNotStarted(instance.problem(), argc, argv);
      return 1;
    case vigilor::SingleInstance::Claim::kOurs:
      if (!instance.problem().isEmpty()) {
        std::fprintf(stderr, "vigilor: %s\n", instance.problem().toLocal8Bit().constData());
      }
      break;
  }

  QWidget* dialogParent = nullptr;  // dialogs are parented to the main window once it exists
  vigilor::PlatformChoices choices;
  choices.dialogParent = [&dialogParent] { return dialogParent; };
  vigilor::PlatformServices platform(std::move(choices), line.profile);

  vigilor::MainWindow mainWindow(platform.mainWindowServices(QApplication::applicationFilePath()));
  dialogParent = &mainWindow;
  watcher = &mainWindow;
  vigilor::ConfigDialog configDialog(mainWindow, platform.ui(), platform.clock(), &mainWindow);
  vigilor::AboutBox aboutBox(platform.shell(), platform.ui(), mainWindow.helpFilePath(),
                             &mainWindow);
  vigilor::ImageBrowser imageBrowser(mainWindow.settings(), platform.ui(), platform.jpegReader(),
                                     &mainWindow);
  vigilor::VideoBrowser videoBrowser(mainWindow.settings(), platform.ui(), platform.mediaPlayer(),
                                     &mainWindow);
  mainWindow.setCompanionWindows(&configDialog, &aboutBox, &imageBrowser, &videoBrowser);

  instance.onRaiseRequested = [&mainWindow] {
    mainWindow.showNormal();
    mainWindow.raise();
    mainWindow.activateWindow();
  };
  mainWindow.show();
  termination.startAnswering();
  return QApplication::exec();
}
