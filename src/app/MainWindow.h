#pragma once

#include "Alarm.h"
#include "AppLauncher.h"
#include "AutostartEntry.h"
#include "AviRecorder.h"
#include "CameraMail.h"
#include "CameraWatch.h"
#include "ConfigHost.h"
#include "DataFiles.h"
#include "DebugMode.h"
#include "EmailSender.h"
#include "FtpUploader.h"
#include "MainWindowRecordingView.h"
#include "MainWindowUi.h"
#include "MotionDetector.h"
#include "MqttBridge.h"
#include "NetworkCameraList.h"
#include "PhoneNotifier.h"
#include "RunState.h"
#include "ScheduleWatch.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "SnapshotCapture.h"
#include "StorageGuard.h"
#include "Timer.h"
#include "VideoRecordingControl.h"

#include <QMainWindow>

namespace vigilor {

class VideoWriter;
class CameraStreamRecorder;
class Clock;
class DiskSpace;
class JpegWriter;
class SecretStore;
class Shell;
class SoundPlayer;
class Ui;
class VideoSource;
class ConfigDialog;
class AboutBox;
class ImageBrowser;
class VideoBrowser;

// What the program entry hands the main window: the real platform in the
// program, fakes or test devices in tests.
struct MainWindowServices {
  Ui& ui;
  Clock& clock;
  SecretStore& secrets;
  VideoSource& video;
  Shell& shell;
  SoundPlayer& sound;
  JpegWriter& jpeg;
  MailClient& mail;
  FtpClient& ftp;
  VideoWriter& videoWriter;
  CameraStreamRecorder& streamCopy;
  HttpClient& http;
  DiskSpace& disk;
  MqttClient& mqtt;
  QString executablePath;
  QString profile;  // empty for none
};

// The main window. It owns the settings, the run-time state and the timers,
// and wires the widgets to the handlers below; the work itself is done by the
// small classes the handlers call.
class MainWindow : public QMainWindow,
                   public SourcePanel,
                   public ConfigHost,
                   private CameraWatchView,
                   private StorageGuardView,
                   private ScheduleView,
                   private MqttBridgeView {
  Q_OBJECT

 public:
  explicit MainWindow(const MainWindowServices& services, QWidget* parent = nullptr);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The other windows are created after this one, as the program entry does.
  void setCompanionWindows(ConfigDialog* configDialog, AboutBox* aboutBox,
                           ImageBrowser* imageBrowser, VideoBrowser* videoBrowser);

  Settings& settings() override { return settings_; }
  RunState& runState() override { return state_; }
  const MainWindowUi& widgets() const { return widgets_; }
  QString helpFilePath() const { return dataFiles_.helpFile; }
  // The alarm the dialog's play button shares with the motion monitor.
  Alarm& alarm() { return alarm_; }

  // Start-up and shutdown.
  void loadStartupState();
  void onFirstShown();
  void armAtStart();
  void exitProgram();
  void saveAndShutDown();

  // Toolbar switches and menu commands.
  void toggleMotionDetection();
  void toggleMotionSnapshots();
  void toggleMotionEmail();
  void toggleMotionAlarm();
  void chooseSnapshotFile();
  void openConfigDialog();
  void openConfigDialogOn(ConfigPage page);
  void openManual();
  void showAboutBox();
  void showImageBrowser();
  void showVideoBrowser();

  // Video source panel and capture graph.
  void showSourcePanel();
  void onSourceSelectionChanged();
  void openSelectedSource();
  // Opens device `index` and watches it; the reason when it fails.
  CameraFailure openSource(int index);
  void startWatching();
  void applyKeepAspect();
  // Network cameras, beside the source list.
  void addNetworkCamera();
  void editNetworkCamera();
  void removeNetworkCamera();
  // The camera watch: a lost camera is waited for while Reconnect is set.
  void onCameraCheckTick() { cameraWatch_.onCheckTick(); }
  void onCameraRetryTick() { cameraWatch_.onRetryTick(); }
  void onCameraMailDelayElapsed() { cameraMail_.onDelayElapsed(); }
  bool waitingForCamera() const { return cameraWatch_.waiting(); }

  // Motion monitor and snapshots.
  void onMotionTick();
  void onIndicatorTimeout();
  void onSnapshotDelayElapsed();
  void onSnapshotHoldElapsed();
  void takeManualSnapshot();

  // The external program.
  void launchProgram() { launcher_.launch(); }
  // E-mail and FTP notification.
  void sendEmail() { email_.send(); }
  void uploadSnapshot() { ftp_.upload(); }
  // The Phone page's Test buttons, with the values the page shows.
  void testPhone(PhoneChannel channel, const Settings& values) { phone_.test(channel, values); }

  // Video recording.
  void toggleMotionVideo() { recording_.toggleMotionVideo(cameraWatch_.waiting()); }
  void toggleManualVideo() { recording_.toggleManualVideo(); }
  void togglePause() { recording_.togglePause(); }
  void chooseVideoFile() { recording_.chooseVideoFile(); }
  void onVideoTailElapsed() { recording_.onVideoTailElapsed(); }
  void onFrameTick() { recording_.onFrameTick(); }
  void stopRecording() { recording_.finishFile(); }

  // SourcePanel: the three settings the source panel's controls hold.
  bool sourceAuto() const override;
  void setSourceAuto(bool checked) override;
  int sourceItem() const override;
  void setSourceItem(int index) override;
  bool sourceAspect() const override;
  void setSourceAspect(bool checked) override;
  void listNetworkCameras(const std::vector<NetworkCamera>& cameras) override;
  bool selectSourceNamed(const QString& name) override;

  // ConfigHost: what the configuration dialog reaches of this window.
  bool sourceActive() const override;
  bool grabFrame(QImage& bitmap) override;
  bool autoSourceChecked() const override { return sourceAuto(); }
  void setStatusPathText(const QString& text) override;
  void clearFrameCounter() override;
  void setFrameCounterVisible(bool visible) override;
  void setEmailButtonHint(const QString& hint) override;
  void setTimerInterval(ConfigTimer timer, std::uint32_t intervalMs) override;
  StorageUse storageUse() const override { return storage_.lastUse(); }
  void measureStorage() override { checkStorage(); }
  bool startsAtLogin() const override { return autostart_.exists(); }
  QString defaultMqttTopic() const override { return mqtt_.defaultTopic(); }
  void setStartAtLogin(bool start) override;

  // The storage guard: hands a check to its worker and returns at once.
  void checkStorage();

  Timer motionTimer;
  Timer indicatorTimer;
  Timer snapshotDelayTimer;
  Timer snapshotHoldTimer;
  Timer dailyEmailTimer;
  Timer emailWaitTimer;
  Timer videoTailTimer;
  Timer frameTimer;
  Timer keepFramesTimer;  // keeps frames from before the motion while motion video waits
  Timer ftpInhibitTimer;
  Timer cameraCheckTimer;
  Timer cameraRetryTimer;
  Timer cameraMailTimer;
  Timer storageTimer;  // checks the disks we write to once a minute
  Timer scheduleTimer;
  Timer mqttEventTimer;  // ends a motion event for the broker after the video's tail

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Every switch shows its state through this one function: the picture
  // `picture` or `picture`+"off", the hint "Disable "/"Enable " + `subject`.
  static void showSwitch(QToolButton* button, bool on, const QString& picture,
                         const QString& subject);
  void showMotionSwitch();
  void connectWidgets();
  void onCaptureFailure(const CameraFailure& reason);
  QString selectedSourceName() const;
  // The list after a camera was added or changed, with `name` chosen; an
  // empty name changed nothing.
  void showCameraChosen(const QString& name);
  void startSnapshotDelay();
  void showSnapshotResult(const SnapshotResult& result);
  void stopTimers();
  // CameraWatchView
  void cameraLost(const QDateTime& at, const QString& statusText) override;
  void cameraBack(const QDateTime& at, std::int64_t lostSeconds,
                  const QString& statusText) override;
  void showDevices(const QStringList& names, int selected) override;
  void showWaiting(const QString& statusText) override;
  void tellLastingFailure(const QString& text) override;
  void cameraGivenUp() override;
  void showMotionIndicator(ColourValue colour);
  // StorageGuardView
  void showStorageShortfall(const QString& text) override;
  void storageMeasured() override;
  // ScheduleView and MqttBridgeView
  void setMotionDetection(bool on) override;
  void showStatusNotice(const QString& text) override;
  void showScheduleState(const QString& text) override;
  void takeSnapshotByCommand() override { takeManualSnapshot(); }
  // The settings the dialog took over are now in force.
  void settingsApplied() override;

  Ui& ui_;
  Clock& clock_;
  VideoSource& video_;
  Shell& shell_;
  Settings settings_;
  RunState state_;
  DataFiles dataFiles_;
  bool helpFileWritten_ = false;  // by this run, so its close may remove it
  AutostartEntry autostart_;
  SettingsFile settingsFile_;
  MainWindowUi widgets_;
  MotionDetector motionDetector_;
  SnapshotCapture snapshots_;
  Alarm alarm_;
  AppLauncher launcher_;
  DebugMode debugMode_;
  EmailSender email_;
  FtpUploader ftp_;
  PhoneNotifier phone_;
  MainWindowRecordingView recordingView_;
  RecordingState recordingState_;
  AviRecorder recorder_;
  VideoRecordingControl recording_;
  NetworkCameraList networkCameras_;
  CameraWatch cameraWatch_;
  CameraMail cameraMail_;
  StorageGuard storage_;
  ScheduleWatch schedule_;
  MqttBridge mqtt_;
  ConfigDialog* configDialog_ = nullptr;
  AboutBox* aboutBox_ = nullptr;
  ImageBrowser* imageBrowser_ = nullptr;
  VideoBrowser* videoBrowser_ = nullptr;
  bool shownOnce_ = false;
  // The camera to open at start was not there: the start's arming waits
  // for its first picture.
  bool armWhenCameraComes_ = false;
  bool closed_ = false;
};

}  // namespace vigilor
