/*
 * Runs the main window, which owns every timer and the helpers for detection, snapshots, mail,
 * FTP, phone, recording, camera watching, storage, schedule and MQTT, all sharing settings_ and
 * state_. The constructor builds them, routes each timer's tick, then loadStartupState reads the
 * settings file and applies it. On first show, onFirstShown opens the saved camera or waits for
 * it, then arms the switches the settings ask for. Each motion tick asks the detector and, on a
 * trigger, runs snapshot, alarm, recording, launch and MQTT reactions in turn. Closing stops every
 * timer before the save.
 */
#include "MainWindow.h"

#include "BrowserWindows.h"
#include "ButtonPictures.h"
#include "ConfigDialog.h"
#include "DisplayText.h"
#include "FileDialogs.h"
#include "HelpFile.h"
#include "IndicatorSquare.h"
#include "MailSettingsCheck.h"
#include "Profile.h"
#include "RecordingRate.h"
#include "ScreenColour.h"
#include "Shell.h"
#include "SnapshotNumbering.h"
#include "SourceListRows.h"
#include "Ui.h"
#include "UserManual.h"
#include "VideoSource.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace vigilor {

namespace {

// What the live picture says while it has none.
QString noCameraText() {
  return QStringLiteral(
      "No camera open\nChoose one with the camera button or File > Video source...");
}
QString waitingForCameraText(const QString& cameraName) {
  return QStringLiteral("Waiting for %1...").arg(cameraName);
}

// A timer interval from a setting: negative values and overflow cannot reach
// the unsigned millisecond count.
std::uint32_t intervalMs(std::int64_t value, std::int64_t factorMs) {
  // Clamps before multiplying so the product fits in 64 bits: -5 s gives 0 ms, and 5 000 000 s
  // times 1000 gives 5 000 000 000 ms, which the min below cuts to 4 294 967 295.
  const std::int64_t ms =
      std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()) * factorMs;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

// Shown when a switch that needs an open camera is pressed without one.
const QString kNeedSource = QStringLiteral("A video source needs to be selected.");
// These subjects finish the switch tooltips, e.g. "Enable motion snapshot" or "Disable motion
// alarm".
const QString kSnapshotSubject = QStringLiteral("motion snapshot");
const QString kEmailSubject = QStringLiteral("motion e-mail");
const QString kAlarmSubject = QStringLiteral("motion alarm");

}  // namespace

// Timers get the clock and a start interval in ms (250 ms motion checks, 86 400 000 ms for the
// daily e-mail, 67 ms frames, about 15 a second) and are handed by reference, with settings_ and
// state_, to the helpers that start and stop them.
MainWindow::MainWindow(const MainWindowServices& services, QWidget* parent)
    // Minimise but no maximise; without the customise hint Qt and the window
    // manager add both.
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      motionTimer(services.clock, 250, false, nullptr),
      indicatorTimer(services.clock, 100, false, nullptr),
      snapshotDelayTimer(services.clock, 100, false, nullptr),
      snapshotHoldTimer(services.clock, 1000, false, nullptr),
      dailyEmailTimer(services.clock, 86'400'000, true, nullptr),
      emailWaitTimer(services.clock, 300'000, false, nullptr),
      videoTailTimer(services.clock, 1000, true, nullptr),
      frameTimer(services.clock, 67, false, nullptr),
      keepFramesTimer(services.clock, 67, false, nullptr),
      ftpInhibitTimer(services.clock, 5000, false, nullptr),
      cameraCheckTimer(services.clock, CameraWatch::kWatchCheckMs, false, nullptr),
      cameraRetryTimer(services.clock, 1000, false, nullptr),
      cameraMailTimer(services.clock, CameraMail::kLostMailDelayMs, false, nullptr),
      storageTimer(services.clock, 60'000, true, nullptr),
      scheduleTimer(services.clock, ScheduleWatch::kCheckMs, false, nullptr),
      mqttEventTimer(services.clock, 1000, false, nullptr),
      ui_(services.ui),
      clock_(services.clock),
      video_(services.video),
      shell_(services.shell),
      dataFiles_(
          DataFilesFor(services.executablePath, UserFoldersFromEnvironment(), services.profile)),
      autostart_(UserFoldersFromEnvironment(), services.executablePath, services.profile),
      settingsFile_(dataFiles_.settingsFile, dataFiles_.filesFolder, services.secrets, services.ui),
      motionDetector_(settings_, state_, services.video),
      snapshots_(settings_, services.video, services.jpeg, services.clock),
      alarm_(settings_, services.sound),
      launcher_(settings_, state_, services.shell),
      debugMode_(settings_),
      email_(settings_, state_, services.ui, services.clock, services.mail, debugMode_,
             emailWaitTimer, dailyEmailTimer),
      ftp_(settings_, state_, services.ui, services.ftp, debugMode_, ftpInhibitTimer),
      phone_(settings_, services.ui, services.clock, services.http, debugMode_),
      recordingView_(
          widgets_, *this,
          [this](bool on) {
            // The recording helpers reach the window only through these three callbacks; the
            // config dialog may not exist yet, hence the null checks on its fields.
            showSwitch(widgets_.videoButton, on, QStringLiteral("video"),
                       QStringLiteral("motion video"));
          },
          [this](const QString& path) {
            if (configDialog_) {
              configDialog_->videoFileEdit()->setText(path);
            }
          },
          [this](bool ask) {
            if (configDialog_) {
              configDialog_->askCodecCheck()->setChecked(ask);
            }
          }),
      recordingState_(state_),
      recorder_({settings_, state_, recordingState_, services.video, services.videoWriter,
                 services.streamCopy, services.ui, services.clock, frameTimer, videoTailTimer,
                 recordingView_}),
      recording_({settings_, state_, recordingState_, services.video, services.videoWriter,
                  services.streamCopy, services.ui, services.clock, frameTimer, videoTailTimer,
                  recordingView_},
                 recorder_, keepFramesTimer),
      networkCameras_(settings_, services.secrets, services.video, services.ui),
      cameraWatch_(settings_, services.video, services.clock, cameraCheckTimer, cameraRetryTimer,
                   *this),
      cameraMail_(settings_, services.ui, services.mail, debugMode_, email_, cameraMailTimer),
      storage_(services.disk, dataFiles_.storageLog, *this),
      schedule_(settings_, services.clock, scheduleTimer, *this),
      mqtt_(settings_, services.mqtt, mqttEventTimer, *this, services.profile,
            dataFiles_.settingsFile,
            {QStringLiteral("Vigilor"), QStringLiteral(VIGILOR_VERSION),
             QStringLiteral(VIGILOR_SUPPORT_URL)}) {
  // ProgramDir is the folder that holds the executable.
  state_.ProgramDir = QFileInfo(services.executablePath).absolutePath();
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(ProgramTitle(services.profile));
  // The widgets exist before connectWidgets runs and before any timer tick can touch them.
  widgets_.setup(this, video_);
  video_.setPlaceholder(noCameraText());
  widgets_.central->installEventFilter(this);
  connectWidgets();
  // Failures from the video layer come back through onCaptureFailure; the destructor clears this
  // callback so a late report cannot reach a destroyed window.
  video_.onFailure = [this](const CameraFailure& reason) { onCaptureFailure(reason); };
  // Timers only call back; each tick goes either to a window method or straight to the helper that
  // owns the job.
  motionTimer.setOnTick([this] { onMotionTick(); });
  indicatorTimer.setOnTick([this] { onIndicatorTimeout(); });
  snapshotDelayTimer.setOnTick([this] { onSnapshotDelayElapsed(); });
  snapshotHoldTimer.setOnTick([this] { onSnapshotHoldElapsed(); });
  emailWaitTimer.setOnTick([this] { email_.onWaitElapsed(); });
  dailyEmailTimer.setOnTick([this] { email_.onDailyPeriodElapsed(); });
  ftpInhibitTimer.setOnTick([this] { ftp_.onInhibitElapsed(); });
  videoTailTimer.setOnTick([this] { onVideoTailElapsed(); });
  frameTimer.setOnTick([this] { onFrameTick(); });
  keepFramesTimer.setOnTick([this] { recording_.onKeepFramesTick(); });
  cameraCheckTimer.setOnTick([this] { onCameraCheckTick(); });
  cameraRetryTimer.setOnTick([this] { onCameraRetryTick(); });
  cameraMailTimer.setOnTick([this] { onCameraMailDelayElapsed(); });
  storageTimer.setOnTick([this] { checkStorage(); });
  scheduleTimer.setOnTick([this] { schedule_.onCheckTick(); });
  mqttEventTimer.setOnTick([this] { mqtt_.onEventTailElapsed(clock_.localNow()); });
  // Before the recorder opens a new file the storage guard may free room first.
  recording_.beforeNewFile = [this] { checkStorage(); };
  // Runs after every tick is routed, because it sets timer intervals and flips the motion switch.
  loadStartupState();

  // The window opens at its smallest layout, cannot shrink below it, and is centred on the primary
  // screen's usable area when there is a screen.
  resize(minimumSizeHint());
  setMinimumSize(minimumSizeHint());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

MainWindow::~MainWindow() { video_.onFailure = nullptr; }

// Called after construction because the companion windows are made separately; with a null
// configDialog the hooks stay unset, and every later use of configDialog_ checks it for null.
void MainWindow::setCompanionWindows(ConfigDialog* configDialog, AboutBox* aboutBox,
                                     ImageBrowser* imageBrowser, VideoBrowser* videoBrowser) {
  configDialog_ = configDialog;
  if (configDialog_) {
    // The detector's first reference frame becomes the config dialog's preview picture.
    motionDetector_.onFirstReference = [configDialog](const QImage& frame) {
      configDialog->setPreviewPicture(frame);
    };
    alarm_.setChoice(configDialog);
    debugMode_.setSource(configDialog);
    // The dialog's test buttons run the real alarm, e-mail, FTP and phone paths on the values
    // being edited, not the saved ones.
    configDialog->playAlarm = [this] { alarm_.sound(); };
    configDialog->sendEmail = [this](const Settings& values) { return email_.send(values); };
    configDialog->sendFtp = [this](const Settings& values) { return ftp_.upload(values); };
    configDialog->testPhone = [this](PhoneChannel channel, const Settings& values) {
      testPhone(channel, values);
    };
  }
  aboutBox_ = aboutBox;
  imageBrowser_ = imageBrowser;
  videoBrowser_ = videoBrowser;
}

// Every button and command goes through a lambda into one window method; only the reconnect box
// uses the checked argument, writing it straight into settings_.
void MainWindow::connectWidgets() {
  const MainWindowUi& w = widgets_;
  connect(w.motionButton, &QToolButton::clicked, this, [this] { toggleMotionDetection(); });
  connect(w.snapshotButton, &QToolButton::clicked, this, [this] { toggleMotionSnapshots(); });
  connect(w.emailButton, &QToolButton::clicked, this, [this] { toggleMotionEmail(); });
  connect(w.alarmButton, &QToolButton::clicked, this, [this] { toggleMotionAlarm(); });
  connect(w.sourceButton, &QToolButton::clicked, this, [this] { showSourcePanel(); });
  connect(w.videoSourceAction, &QAction::triggered, this, [this] { showSourcePanel(); });
  connect(w.sourceList, &QListWidget::itemSelectionChanged, this,
          [this] { onSourceSelectionChanged(); });
  connect(w.sourceOkButton, &QPushButton::clicked, this, [this] { openSelectedSource(); });
  connect(w.addCameraButton, &QPushButton::clicked, this, [this] { addNetworkCamera(); });
  connect(w.editCameraButton, &QPushButton::clicked, this, [this] { editNetworkCamera(); });
  connect(w.removeCameraButton, &QPushButton::clicked, this, [this] { removeNetworkCamera(); });
  connect(w.keepAspectCheck, &QCheckBox::toggled, this, [this] { applyKeepAspect(); });
  connect(w.reconnectCheck, &QCheckBox::toggled, this,
          [this](bool checked) { settings_.Reconnect = checked; });
  connect(w.manualSnapshotButton, &QPushButton::clicked, this, [this] { takeManualSnapshot(); });
  connect(w.videoButton, &QToolButton::clicked, this, [this] { toggleMotionVideo(); });
  connect(w.manualVideoButton, &QPushButton::clicked, this, [this] { toggleManualVideo(); });
  connect(w.pauseButton, &QToolButton::clicked, this, [this] { togglePause(); });
  connect(w.videoFileAction, &QAction::triggered, this, [this] { chooseVideoFile(); });
  connect(w.snapshotFileAction, &QAction::triggered, this, [this] { chooseSnapshotFile(); });
  connect(w.configButton, &QToolButton::clicked, this, [this] { openConfigDialog(); });
  // Each configure command opens the dialog on its own page; the page is captured by value so
  // every lambda keeps its own.
  const std::pair<QAction*, ConfigPage> configureActions[] = {
      {w.configureMotionAction, ConfigPage::kMotion},
      {w.configureSnapshotAction, ConfigPage::kSnapshot},
      {w.configureVideoAction, ConfigPage::kVideo},
      {w.configureOverlaysAction, ConfigPage::kOverlays},
      {w.emailMessageAction, ConfigPage::kMessage},
      {w.emailServerAction, ConfigPage::kServer},
      {w.configureFtpAction, ConfigPage::kFtp},
      {w.configureExtrasAction, ConfigPage::kExtras},
  };
  for (const auto& [action, page] : configureActions) {
    connect(action, &QAction::triggered, this,
            [this, target = page] { openConfigDialogOn(target); });
  }
  connect(w.browseImagesAction, &QAction::triggered, this, [this] { showImageBrowser(); });
  connect(w.browseVideosAction, &QAction::triggered, this, [this] { showVideoBrowser(); });
  connect(w.exitAction, &QAction::triggered, this, [this] { exitProgram(); });
  connect(w.helpAction, &QAction::triggered, this, [this] { openManual(); });
  connect(w.aboutAction, &QAction::triggered, this, [this] { showAboutBox(); });
}

// ---- start-up and shutdown --------------------------------------------------

void MainWindow::loadStartupState() {
  // The device list is filled before the settings load so a saved row can be chosen; the snapshot
  // number is then worked out from the snapshot file, the stored number and the settings file's
  // save time.
  widgets_.sourceList->addItems(video_.deviceNames());
  settingsFile_.load(settings_, *this);
  settings_.SnapNumber = SnapNumberAfterLastRun(settings_.SnapFile, settings_.SnapNumber,
                                                SettingsSavedMs(dataFiles_.settingsFile));
  // A manual in the program's own folder is rewritten and owned by this run; anywhere else an
  // existing copy is kept as it is.
  if (dataFiles_.helpFileIsOwn) {
    helpFileWritten_ = WriteHelpFile(dataFiles_.helpFile);
  } else {
    WriteHelpFileIfAbsent(dataFiles_.helpFile);
  }
  toggleMotionDetection();  // the file stores the inverse of the switch
  if (settings_.DebugMode) {
    widgets_.emailButton->setToolTip(QStringLiteral("Debug mode in operation."));
  }
  settings_.EmailBody = decodeBodyText(settings_.EmailBody);
  // Reaction switches always start disarmed; armAtStart turns on the ones the settings ask for
  // once a camera is open.
  state_.SnapshotArmed = false;
  state_.EmailArmed = false;
  state_.AlarmArmed = false;
  state_.ReferenceFrame = QImage();
  state_.CurrentFrame = QImage();
  widgets_.statusPath->setText(StatusPathText(settings_.SnapFile));
  // Settings keep their own units: the delay in ms, the hold in seconds, the e-mail wait in
  // minutes, so a 5-minute wait gives 300 000 ms.
  snapshotDelayTimer.setIntervalMs(intervalMs(settings_.SnapshotDelayMs, 1));
  snapshotHoldTimer.setIntervalMs(intervalMs(settings_.SnapshotHoldSeconds, 1000));
  emailWaitTimer.setIntervalMs(intervalMs(settings_.EmailWaitMinutes, 60'000));
  state_.EmailsSent = 0;
  // An empty file name falls back to untitled.jpg or untitled.avi in the data files folder.
  if (settings_.SnapFile.isEmpty()) {
    settings_.SnapFile = dataFiles_.filesFolder + QStringLiteral("/untitled.jpg");
  }
  if (settings_.VideoFile.isEmpty()) {
    settings_.VideoFile = dataFiles_.filesFolder + QStringLiteral("/untitled.avi");
  }
  // The frame period follows the stored frames-per-second value.
  frameTimer.setIntervalMs(FramePeriodMs(settings_.Fps));
  state_.FtpFirstDone = false;
  ftpInhibitTimer.setIntervalMs(intervalMs(settings_.FtpInhibitSeconds, 1000));
  state_.AppLaunched = false;
  widgets_.frameCounter->setVisible(settings_.DebugMode);
  applyKeepAspect();
  widgets_.reconnectCheck->setChecked(settings_.Reconnect);
  // Schedule and MQTT read the loaded settings last, once everything else is in place.
  settingsApplied();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show opens the camera; later shows, such as after a minimise, do nothing.
  if (!shownOnce_) {
    shownOnce_ = true;
    // After the window is on screen, as the event loop runs it.
    QTimer::singleShot(0, this, [this] { onFirstShown(); });
  }
}

// Runs only when the open-at-start box is checked. With reconnect on and a saved camera name, the
// camera is looked up by name; if it is not listed or fails to open, the watch waits for it and
// arming waits for cameraBack. Otherwise the chosen row is opened and arming follows at once.
void MainWindow::onFirstShown() {
  if (!widgets_.openAtStartCheck->isChecked()) {
    return;
  }
  if (settings_.Reconnect && !settings_.CameraName.isEmpty()) {
    // A computer that starts before its camera (a USB camera not ready yet,
    // a network camera still booting after the same power cut) waits for it
    // by its name, as for a lost one; arming follows its first picture.
    const int index = static_cast<int>(video_.deviceNames().indexOf(settings_.CameraName));
    if (index >= 0) {
      setSourceItem(index);
    }
    // An unlisted name skips the open, so the wait starts with an empty failure reason.
    const CameraFailure failed = index < 0 ? CameraFailure{} : openSource(index);
    if (index < 0 || !failed.isEmpty()) {
      armWhenCameraComes_ = true;
      cameraWatch_.awaitMissing(settings_.CameraName, failed);
      return;
    }
  } else {
    openSelectedSource();
  }
  armAtStart();
}

// E-mail is armed only with auto-snapshot too, because toggleMotionEmail refuses without an armed
// snapshot switch; each toggle still checks for an open camera.
void MainWindow::armAtStart() {
  if (settings_.AutoSnap) {
    toggleMotionSnapshots();
  }
  if (settings_.AutoVideo) {
    toggleMotionVideo();
  }
  if (settings_.AutoEmail && settings_.AutoSnap) {
    toggleMotionEmail();
  }
}

// Stops the camera watch and closes the camera, then close() raises closeEvent, which saves.
void MainWindow::exitProgram() {
  cameraWatch_.stop();
  if (video_.isActive()) {
    video_.close();
  }
  state_.ReferenceFrame = QImage();
  state_.CurrentFrame = QImage();
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  saveAndShutDown();
  event->accept();
}

// closed_ lets the shutdown run once even when it is reached twice.
void MainWindow::saveAndShutDown() {
  if (closed_) {
    return;
  }
  closed_ = true;
  // The save waits for the keyring in a nested event loop: a tick meanwhile
  // would take a numbered snapshot the saved counter does not know of.
  stopTimers();
  // A transfer waiting for a silent server must not keep the program open.
  email_.shutDown();
  ftp_.shutDown();
  phone_.shutDown();
  mqtt_.shutDown();
  if (state_.RecordingFileOpen) {
    stopRecording();  // leaves a recording in progress complete and playable
  }
  // A camera awaited while it is away keeps its name.
  if (!selectedSourceName().isEmpty()) {
    settings_.CameraName = selectedSourceName();
  }
  settingsFile_.save(settings_, *this);
  // An owned help file is removed only if this run wrote it; a shared one is removed whenever it
  // exists.
  if (dataFiles_.helpFileIsOwn ? helpFileWritten_ : QFileInfo::exists(dataFiles_.helpFile)) {
    QFile::remove(dataFiles_.helpFile);
  }
}

void MainWindow::stopTimers() {
  // All sixteen timers built in the constructor are listed; any timer added to the window belongs
  // here too, or it could tick during the save.
  for (Timer* timer : {&motionTimer, &indicatorTimer, &snapshotDelayTimer, &snapshotHoldTimer,
                       &dailyEmailTimer, &emailWaitTimer, &videoTailTimer, &frameTimer,
                       &keepFramesTimer, &ftpInhibitTimer, &cameraCheckTimer, &cameraRetryTimer,
                       &cameraMailTimer, &storageTimer, &scheduleTimer, &mqttEventTimer}) {
    timer->setEnabled(false);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A resize of the central area makes widgets_ lay its widgets out again; the event still passes
  // on.
  if (watched == widgets_.central && event->type() == QEvent::Resize) {
    widgets_.relayout();
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- switches and menu commands ---------------------------------------------

void MainWindow::showSwitch(QToolButton* button, bool on, const QString& picture,
                            const QString& subject) {
  // The off picture is the on name plus "off", e.g. "motion" becomes "motionoff", found as
  // MOTIONOFF since lookup ignores case; the tooltip offers the opposite action.
  const QString shown = on ? picture : picture + QStringLiteral("off");
  button->setIcon(ButtonPicture(shown, button->iconSize().width()));
  button->setProperty("picture", shown);
  button->setToolTip((on ? QStringLiteral("Disable ") : QStringLiteral("Enable ")) + subject);
}

// Flips the setting, repaints the switch and reports the new state over MQTT.
void MainWindow::toggleMotionDetection() {
  settings_.MotionEnabled = !settings_.MotionEnabled;
  showMotionSwitch();
  mqtt_.detectionChanged();
}

void MainWindow::showMotionSwitch() {
  showSwitch(widgets_.motionButton, settings_.MotionEnabled, QStringLiteral("motion"),
             QStringLiteral("motion detection"));
}

// Switching off needs no camera only while a lost camera is awaited; switching on always needs an
// open source. An empty snapshot file name prompts for one, and the switch arms whatever the
// prompt returns.
void MainWindow::toggleMotionSnapshots() {
  // A camera awaited after a loss has no open source, but what is armed can
  // still be switched off.
  const bool disarmingWhileLost = state_.SnapshotArmed && cameraWatch_.waiting();
  if (!video_.isActive() && !disarmingWhileLost) {
    ui_.showMessage(kNeedSource);
    return;
  }
  if (state_.SnapshotArmed) {
    state_.SnapshotArmed = false;
    showSwitch(widgets_.snapshotButton, false, QStringLiteral("snapshot"), kSnapshotSubject);
    return;
  }
  if (settings_.SnapFile.isEmpty()) {
    chooseSnapshotFile();
  }
  state_.SnapshotArmed = true;
  showSwitch(widgets_.snapshotButton, true, QStringLiteral("snapshot"), kSnapshotSubject);
}

// Arming needs, in this order, an open camera, an armed snapshot switch, since mails follow saved
// snapshots, and mail settings that CheckMailSettings accepts; that check reports its own problem.
void MainWindow::toggleMotionEmail() {
  // A camera awaited after a loss has no open source, but what is armed can
  // still be switched off.
  const bool disarmingWhileLost = state_.EmailArmed && cameraWatch_.waiting();
  if (!video_.isActive() && !disarmingWhileLost) {
    ui_.showMessage(kNeedSource);
    return;
  }
  if (state_.EmailArmed) {
    state_.EmailArmed = false;
    showSwitch(widgets_.emailButton, false, QStringLiteral("email"), kEmailSubject);
    return;
  }
  if (!state_.SnapshotArmed) {
    ui_.showMessage(QStringLiteral("Enable \"Snapshot capture\" before enabling e-mails."));
    return;
  }
  if (!CheckMailSettings(settings_, ui_)) {
    return;
  }
  state_.EmailArmed = true;
  showSwitch(widgets_.emailButton, true, QStringLiteral("email"), kEmailSubject);
}

// Needs no camera; refused until a siren or a user sound is chosen.
void MainWindow::toggleMotionAlarm() {
  if (state_.AlarmArmed) {
    state_.AlarmArmed = false;
    showSwitch(widgets_.alarmButton, false, QStringLiteral("alarm"), kAlarmSubject);
    return;
  }
  if (!settings_.UseSiren && !settings_.UseUserSound) {
    ui_.showMessage(QStringLiteral("Select an alarm sound on the \"Extras\" Tab"));
    return;
  }
  state_.AlarmArmed = true;
  showSwitch(widgets_.alarmButton, true, QStringLiteral("alarm"), kAlarmSubject);
}

// A cancelled dialog keeps the old name; a chosen one is copied to the config dialog, if any, and
// to the status bar.
void MainWindow::chooseSnapshotFile() {
  const std::optional<QString> chosen = ui_.askSaveFileName(SnapshotSaveDialog(settings_.SnapFile));
  if (!chosen) {
    return;
  }
  settings_.SnapFile = *chosen;
  if (configDialog_) {
    configDialog_->snapshotFileEdit()->setText(settings_.SnapFile);
  }
  widgets_.statusPath->setText(StatusPathText(settings_.SnapFile));
}

// Does nothing without a dialog; the dialog opens at the window's position.
void MainWindow::openConfigDialog() {
  if (configDialog_) {
    configDialog_->execute(pos());
  }
}

void MainWindow::openConfigDialogOn(ConfigPage page) {
  if (configDialog_) {
    configDialog_->selectPage(page);
  }
  openConfigDialog();
}

void MainWindow::openManual() { openUserManual(shell_, ui_, dataFiles_.helpFile, this); }

void MainWindow::showAboutBox() {
  if (!aboutBox_) {
    return;
  }
  // Placed 100 px below the window's top-left corner and run with exec().
  aboutBox_->move(x(), y() + 100);
  aboutBox_->exec();
}

// Both browsers open without blocking, 20 px right and 40 px down from the window's corner.
void MainWindow::showImageBrowser() {
  if (imageBrowser_) {
    imageBrowser_->move(x() + 20, y() + 40);
    imageBrowser_->show();
  }
}

void MainWindow::showVideoBrowser() {
  if (videoBrowser_) {
    videoBrowser_->move(x() + 20, y() + 40);
    videoBrowser_->show();
  }
}

// ---- video source -----------------------------------------------------------

void MainWindow::showSourcePanel() {
  // The panel floats over the window at (8, 40) above its siblings; its buttons are brought up to
  // date for the current row.
  widgets_.sourcePanel->move(8, 40);
  widgets_.sourcePanel->show();
  widgets_.sourcePanel->raise();
  onSourceSelectionChanged();
}

void MainWindow::onSourceSelectionChanged() {
  // Open-at-start needs a chosen row; edit and remove apply only to names the network camera list
  // holds.
  widgets_.openAtStartCheck->setEnabled(sourceItem() >= 0);
  const bool network = networkCameras_.contains(selectedSourceName());
  widgets_.editCameraButton->setEnabled(network);
  widgets_.removeCameraButton->setEnabled(network);
}

QString MainWindow::selectedSourceName() const { return chosenSourceName(*widgets_.sourceList); }

void MainWindow::addNetworkCamera() { showCameraChosen(networkCameras_.add()); }

void MainWindow::editNetworkCamera() {
  showCameraChosen(networkCameras_.edit(selectedSourceName()));
}

void MainWindow::showCameraChosen(const QString& name) {
  // An empty name means the add or edit was cancelled; otherwise the list is rebuilt and the
  // camera chosen by its name.
  if (!name.isEmpty()) {
    showDevices(video_.deviceNames(), -1);
    selectSourceNamed(name);
  }
}

void MainWindow::removeNetworkCamera() {
  if (networkCameras_.remove(selectedSourceName())) {
    showDevices(video_.deviceNames(), -1);
    onSourceSelectionChanged();
  }
}

// Choosing a source ends any wait for a lost camera and closes the open one first, so one source
// at most is open; with no row chosen the window stays without a camera.
void MainWindow::openSelectedSource() {
  widgets_.sourcePanel->hide();
  if (cameraWatch_.waiting()) {
    showMotionIndicator(kClSilver);  // the user's choice ends the wait
  }
  cameraWatch_.stop();
  video_.setPlaceholder(noCameraText());
  if (video_.isActive()) {
    video_.close();
  }
  const int index = sourceItem();
  if (index < 0) {
    return;
  }
  if (const CameraFailure failure = openSource(index); !failure.isEmpty()) {
    onCaptureFailure(failure);
  }
}

// Returns the open's failure unchanged so the caller decides: onFirstShown waits for the camera,
// openSelectedSource reports it.
CameraFailure MainWindow::openSource(int index) {
  if (CameraFailure failure = video_.open(index); !failure.isEmpty()) {
    return failure;
  }
  // The recorders find the open network camera by this name.
  settings_.CameraName = video_.deviceNames().value(index);
  // Only a camera that opened is watched, under the name just stored.
  cameraWatch_.watch(settings_.CameraName);
  startWatching();
  return {};
}

// Starts motion ticks and the manual snapshot button; detection is set on unless a schedule is
// active and outside its window, whatever the switch showed before.
void MainWindow::startWatching() {
  motionTimer.setEnabled(true);
  widgets_.manualSnapshotButton->setEnabled(true);
  // A camera opened outside the schedule's windows is not watched.
  settings_.MotionEnabled = !schedule_.active() || schedule_.watchingNow();
  showMotionSwitch();
  mqtt_.detectionChanged();
}

void MainWindow::onCaptureFailure(const CameraFailure& reason) {
  // The watch may take the failure over to reconnect; otherwise the camera closes, ticks stop and
  // a failure box shows the network camera's own reason or a generic text.
  if (cameraWatch_.takeOverFailure(reason)) {
    return;  // reconnecting: the watch waits for the camera and tells why
  }
  video_.close();
  motionTimer.setEnabled(false);
  // A network camera's reason tells the user what to fix; it never holds
  // the password.
  ui_.showFailure(FailureKind::kCamera,
                  networkCameras_.contains(selectedSourceName()) && !reason.text.isEmpty()
                      ? reason.text
                      : QStringLiteral("Unable to continue. \n\n"
                                       "Another application may be using the video source."));
}

// Paints the same colour on the main indicator and on the config dialog's copy.
void MainWindow::showMotionIndicator(ColourValue colour) {
  widgets_.motionIndicator->setBrushColour(ScreenColour(colour));
  if (configDialog_) {
    configDialog_->setIndicatorColour(ScreenColour(colour));
  }
}

// On a lost camera: ticks and the indicator timer stop, the indicator turns grey, the picture
// names the awaited camera, and recording, the loss mail and MQTT are told.
void MainWindow::cameraLost(const QDateTime& at, const QString& statusText) {
  motionTimer.setEnabled(false);
  indicatorTimer.setEnabled(false);
  widgets_.statusPath->setText(statusText);
  showMotionIndicator(kClGray);
  video_.setPlaceholder(waitingForCameraText(cameraWatch_.cameraName()));
  recording_.onCameraLost();
  cameraMail_.cameraLost(at, cameraWatch_.cameraName());
  mqtt_.cameraLost();
}

// On the camera's return the indicator turns silver and ticks resume; a start-up open that had to
// wait is finished here as onFirstShown would have done.
void MainWindow::cameraBack(const QDateTime& at, std::int64_t /*lostSeconds*/,
                            const QString& statusText) {
  widgets_.statusPath->setText(statusText);
  showMotionIndicator(kClSilver);
  video_.setPlaceholder(noCameraText());
  // The first picture after the return is the new reference, so the return
  // itself is no motion.
  state_.ReferenceFrame = QImage();
  motionTimer.setEnabled(true);
  cameraMail_.cameraBack(at);
  mqtt_.cameraBack();
  // exchange reads and clears the flag in one step, so the start-up arming runs on the first
  // return only.
  if (std::exchange(armWhenCameraComes_, false)) {
    settings_.CameraName = cameraWatch_.cameraName();
    startWatching();
    armAtStart();
  }
}

void MainWindow::showDevices(const QStringList& names, int selected) {
  // A negative index leaves the row choice to showSourceNames.
  showSourceNames(*widgets_.sourceList, names);
  if (selected >= 0) {
    setSourceItem(selected);
  }
}

void MainWindow::showWaiting(const QString& statusText) {
  widgets_.statusPath->setText(statusText);
}

void MainWindow::tellLastingFailure(const QString& text) {
  ui_.showFailure(FailureKind::kCamera, text);
}

void MainWindow::cameraGivenUp() {
  // When the watch stops waiting, the indicator and picture show no camera and the last attempt's
  // reason goes to onCaptureFailure.
  showMotionIndicator(kClSilver);
  video_.setPlaceholder(noCameraText());
  // The box gives the reason of the last attempt, if one failed with it.
  onCaptureFailure(cameraWatch_.lastFailure());
}

void MainWindow::setMotionDetection(bool on) {
  // Toggles only on a real change, so MQTT hears no repeated state.
  if (settings_.MotionEnabled != on) {
    toggleMotionDetection();
  }
}

void MainWindow::showScheduleState(const QString& text) {
  // The schedule label hides when it has nothing to say.
  widgets_.statusSchedule->setText(text);
  widgets_.statusSchedule->setVisible(!text.isEmpty());
}

void MainWindow::showStatusNotice(const QString& text) { widgets_.statusPath->setText(text); }

void MainWindow::settingsApplied() {
  schedule_.apply();
  mqtt_.apply();
}

void MainWindow::setStartAtLogin(bool start) {
  // Writes or removes the login start entry; a non-empty string is an error to show.
  if (const QString error = start ? autostart_.write() : autostart_.remove(); !error.isEmpty()) {
    ui_.showMessage(error);
  }
}

void MainWindow::applyKeepAspect() { video_.setKeepAspect(widgets_.keepAspectCheck->isChecked()); }

bool MainWindow::grabFrame(QImage& bitmap) { return video_.grabFrame(bitmap); }

// ---- motion monitor and snapshots ---------------------------------------------

void MainWindow::onMotionTick() {
  // While a lost camera is awaited nothing is compared, also when an upload
  // or a manual snapshot has switched the ticks back on meanwhile.
  if (!video_.isActive() || cameraWatch_.waiting()) {
    return;
  }
  // The detector gives two flags: motion paints the indicator red until the next 100 ms indicator
  // tick; only trigger starts the reactions.
  const MotionTick found = motionDetector_.tick();
  if (!found.motion) {
    return;
  }
  widgets_.motionIndicator->setBrushColour(ScreenColour(kClRed));
  if (configDialog_) {
    configDialog_->setIndicatorColour(ScreenColour(kClRed));
  }
  indicatorTimer.setEnabled(true);
  // The indicator shows every detection; the reactions may wait for a run.
  if (!found.trigger) {
    return;
  }
  // A snapshot is due only when armed and outside the hold after the last one; MQTT hears the
  // trigger first with that fact, and the finished reactions last with the recording file.
  const bool snapshotComing = state_.SnapshotArmed && !state_.SnapshotHoldActive;
  mqtt_.motionTriggered(clock_.localNow(), snapshotComing);
  if (snapshotComing) {
    startSnapshotDelay();
  }
  if (state_.AlarmArmed) {
    alarm_.sound();  // a user sound plays to its end before the tick goes on
  }
  recording_.onMotion();
  // AppLaunched, cleared at start-up, stops the program from being launched on every trigger.
  if (settings_.LaunchProgramEnabled && !state_.AppLaunched) {
    launchProgram();
  }
  mqtt_.motionReactionsDone(recording_.fileBeingWritten());
}

void MainWindow::startSnapshotDelay() {
  // A running delay keeps counting from the first motion. A delay of 0 ms
  // would never fire, so it means "at once".
  if (snapshotDelayTimer.intervalMs() == 0) {
    onSnapshotDelayElapsed();
  } else {
    snapshotDelayTimer.setEnabled(true);
  }
}

// Ends the red flash on both indicators; disabling the timer here makes each flash one tick long.
void MainWindow::onIndicatorTimeout() {
  widgets_.motionIndicator->setBrushColour(ScreenColour(kClSilver));
  if (configDialog_) {
    configDialog_->setIndicatorColour(ScreenColour(kClSilver));
  }
  indicatorTimer.setEnabled(false);
}

void MainWindow::onSnapshotDelayElapsed() {
  // Stopping the delay first makes one delay yield one snapshot; storage is checked before the
  // write. Only a saved snapshot starts the hold and tells e-mail, FTP and phone.
  snapshotDelayTimer.setEnabled(false);
  checkStorage();
  const SnapshotResult result = snapshots_.takeMotionSnapshot();
  showSnapshotResult(result);
  const bool saved = result.outcome == SnapshotResult::Outcome::kSaved;
  mqtt_.motionSnapshotTaken(saved ? result.path : QString());
  if (!saved) {
    return;  // no hold: the next motion tries again
  }
  // A wait of 0 s would never end the hold, so it means no hold at all.
  if (snapshotHoldTimer.intervalMs() > 0) {
    snapshotHoldTimer.setEnabled(true);
    state_.SnapshotHoldActive = true;
  }
  email_.motionSnapshotSaved();
  ftp_.motionSnapshotSaved();
  phone_.motionSnapshotSaved();
}

void MainWindow::onSnapshotHoldElapsed() {
  snapshotHoldTimer.setEnabled(false);
  state_.SnapshotHoldActive = false;
}

void MainWindow::takeManualSnapshot() {
  if (!video_.isActive()) {
    return;
  }
  // Ticks that are off (a lost camera awaited) stay off.
  const bool ticking = motionTimer.enabled();
  motionTimer.setEnabled(false);
  checkStorage();
  const SnapshotResult result = snapshots_.takeManualSnapshot();
  showSnapshotResult(result);
  motionTimer.setEnabled(ticking);
  if (result.outcome == SnapshotResult::Outcome::kSaved) {
    mqtt_.manualSnapshotTaken(result.path);
  }
}

void MainWindow::showSnapshotResult(const SnapshotResult& result) {
  // The status bar shows the full path only when the result asks for it; only a write failure
  // raises a box.
  if (result.showFullPath) {
    widgets_.statusPath->setText(result.path);
  }
  if (result.outcome == SnapshotResult::Outcome::kWriteFailed) {
    ui_.showFailure(FailureKind::kSnapshotWrite, result.error);
  }
}

// ---- the source panel's settings ---------------------------------------------

bool MainWindow::sourceAuto() const { return widgets_.openAtStartCheck->isChecked(); }

void MainWindow::setSourceAuto(bool checked) { widgets_.openAtStartCheck->setChecked(checked); }

int MainWindow::sourceItem() const { return chosenSourceRow(*widgets_.sourceList); }

void MainWindow::setSourceItem(int index) { chooseSourceRow(*widgets_.sourceList, index); }

// Network cameras join the video layer's device list, then the source list is redrawn from it
// without forcing a row.
void MainWindow::listNetworkCameras(const std::vector<NetworkCamera>& cameras) {
  video_.setNetworkCameras(cameras);
  showDevices(video_.deviceNames(), -1);
}

bool MainWindow::selectSourceNamed(const QString& name) {
  return chooseSourceNamed(*widgets_.sourceList, name);
}

bool MainWindow::sourceAspect() const { return widgets_.keepAspectCheck->isChecked(); }

void MainWindow::setSourceAspect(bool checked) {
  widgets_.keepAspectCheck->setChecked(checked);
  applyKeepAspect();  // also when the box already had that state
}

// ---- what the configuration dialog reaches ------------------------------------

bool MainWindow::sourceActive() const { return video_.isActive(); }

void MainWindow::setStatusPathText(const QString& text) { widgets_.statusPath->setText(text); }

void MainWindow::clearFrameCounter() { widgets_.frameCounter->clear(); }

void MainWindow::setFrameCounterVisible(bool visible) {
  widgets_.frameCounter->setVisible(visible);
}

void MainWindow::setEmailButtonHint(const QString& hint) { widgets_.emailButton->setToolTip(hint); }

// Values from the config dialog arrive already in ms; only these five timers can be reset this
// way.
void MainWindow::setTimerInterval(ConfigTimer timer, std::uint32_t intervalMs) {
  switch (timer) {
    case ConfigTimer::kBeforeSnap:
      snapshotDelayTimer.setIntervalMs(intervalMs);
      break;
    case ConfigTimer::kAfterSnapDelay:
      snapshotHoldTimer.setIntervalMs(intervalMs);
      break;
    case ConfigTimer::kFrames:
      frameTimer.setIntervalMs(intervalMs);
      break;
    case ConfigTimer::kEmailWait:
      emailWaitTimer.setIntervalMs(intervalMs);
      break;
    case ConfigTimer::kFtp:
      ftpInhibitTimer.setIntervalMs(intervalMs);
      break;
  }
}

// ---- storage guard -----------------------------------------------------------

// The file being recorded, with its backups, and the last snapshot, which a
// message or an upload may still read, stay whatever the limits say.
void MainWindow::checkStorage() {
  // Runs before each snapshot, before each new recording file and once a minute through
  // storageTimer.
  storage_.check(
      settings_, clock_.localNow(),
      StorageGuard::keptFiles(recording_.fileBeingWritten(), settings_.LastSnapshotPath));
}

void MainWindow::showStorageShortfall(const QString& text) { widgets_.statusPath->setText(text); }

void MainWindow::storageMeasured() {
  // After the guard measures, an open config dialog refreshes its storage figures.
  if (configDialog_) {
    configDialog_->showStorageUse();
  }
}

}  // namespace vigilor
