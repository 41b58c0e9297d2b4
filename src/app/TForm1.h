#pragma once

#include "Alarm.h"
#include "AppLauncher.h"
#include "AviRecorder.h"
#include "ConfigHost.h"
#include "DataFiles.h"
#include "DebugMode.h"
#include "EmailSender.h"
#include "FtpUploader.h"
#include "MainWindowRecordingView.h"
#include "MainWindowUi.h"
#include "MotionDetector.h"
#include "RunState.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "SnapshotCapture.h"
#include "Timer.h"
#include "VideoRecordingControl.h"

#include <QMainWindow>

namespace vigilor {

class AviWriter;
class Clock;
class JpegWriter;
class SecretStore;
class Shell;
class SoundPlayer;
class Ui;
class VideoSource;
class TForm2;
class TForm3;
class TForm4;
class TForm5;

// What the program entry hands the main window: the real platform in the
// program, fakes or test devices in tests.
struct TForm1Services {
  Ui& ui;
  Clock& clock;
  SecretStore& secrets;
  VideoSource& video;
  Shell& shell;
  SoundPlayer& sound;
  JpegWriter& jpeg;
  MailClient& mail;
  FtpClient& ftp;
  AviWriter& avi;
  QString executablePath;
};

// The main window. It owns the settings, the run-time state and the timers,
// and wires the widgets to the handlers below; the work itself is done by the
// small classes the handlers call.
class TForm1 : public QMainWindow, public SourcePanel, public ConfigHost {
  Q_OBJECT

 public:
  explicit TForm1(const TForm1Services& services, QWidget* parent = nullptr);
  ~TForm1() override;

  // The other windows are created after this one, as the program entry does.
  void setOtherWindows(TForm2* form2, TForm3* form3, TForm4* form4, TForm5* form5);

  Settings& settings() override { return settings_; }
  RunState& runState() override { return state_; }
  const MainWindowUi& widgets() const { return widgets_; }
  QString helpFilePath() const { return dataFiles_.helpFile; }
  // The alarm the dialog's play button shares with the motion monitor.
  Alarm& alarm() { return alarm_; }

  // Start-up and shutdown.
  void FormCreate();
  void FormShow();
  void Exit1Click();
  void FormCloseQuery();

  // Toolbar switches and menu commands.
  void btnMotionClick();
  void btnSnapshotClick();
  void btnEmailClick();
  void btnAlarmClick();
  void Snapshotfilename1Click();
  void btnConfigClick();
  void Configuremotion1Click() { configureOn(ConfigPage::kMotion); }
  void Configuresnapshot1Click() { configureOn(ConfigPage::kSnapshot); }
  void Configurevideo1Click() { configureOn(ConfigPage::kVideo); }
  void Overlays1Click() { configureOn(ConfigPage::kOverlays); }
  void Message1Click() { configureOn(ConfigPage::kMessage); }
  void Server1Click() { configureOn(ConfigPage::kServer); }
  void ConfigureFTP1Click() { configureOn(ConfigPage::kFtp); }
  void ConfigureSound1Click() { configureOn(ConfigPage::kExtras); }
  void Help2Click();
  void About1Click();
  void mnuBrowseClick();
  void BrowseVideos1Click();

  // Video source panel and capture graph.
  void btnSourceClick();
  void ListBox1Click();
  void btnVideoSourceCloseClick();
  void cbAspectRatioClick();
  bool GrabFrame(QImage& bitmap);

  // Motion monitor and snapshots.
  void MotionTimerTimer();
  void LEDTimerTimer();
  void BeforeSnapTimerTimer();
  void AfterSnapDelayTimerTimer();
  void btnManualSnapClick();

  // The external program.
  void LaunchApp() { launcher_.LaunchApp(); }
  // E-mail and FTP notification.
  void SendEmail() { email_.SendEmail(); }
  void SendFTP() { ftp_.SendFTP(); }

  // Video recording.
  void btnVideoClick() { recording_.btnVideoClick(); }
  void btnManualVideoClick() { recording_.btnManualVideoClick(); }
  void btnPauseClick() { recording_.btnPauseClick(); }
  void Videofilename1Click() { recording_.Videofilename1Click(); }
  void VideoTimerTimer() { recording_.VideoTimerTimer(); }
  void FramesTimerBakTimer() { recording_.FramesTimerBakTimer(); }
  void StopVideo() { recorder_.StopVideo(); }

  // SourcePanel: the three settings the source panel's controls hold.
  bool sourceAuto() const override;
  void setSourceAuto(bool checked) override;
  int sourceItem() const override;
  void setSourceItem(int index) override;
  bool sourceAspect() const override;
  void setSourceAspect(bool checked) override;

  // ConfigHost: what the configuration dialog reaches of this window.
  bool sourceActive() const override;
  bool grabFrame(QImage& bitmap) override { return GrabFrame(bitmap); }
  bool autoSourceChecked() const override { return sourceAuto(); }
  void setStatusPathText(const QString& text) override;
  void clearFrameCounter() override;
  void setFrameCounterVisible(bool visible) override;
  void setEmailButtonHint(const QString& hint) override;
  void setTimerInterval(ConfigTimer timer, std::uint32_t intervalMs) override;

  Timer MotionTimer;
  Timer LEDTimer;
  Timer BeforeSnapTimer;
  Timer AfterSnapDelayTimer;
  Timer MasterEmailTimer;
  Timer EmailWaitTimer;
  Timer VideoTimer;
  Timer FramesTimer;
  Timer FTPTimer;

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
  void onCaptureFailure();
  void startSnapshotDelay();
  void showSnapshotResult(const SnapshotResult& result);
  void configureOn(ConfigPage page);

  Ui& ui_;
  VideoSource& video_;
  Shell& shell_;
  Settings settings_;
  RunState state_;
  DataFiles dataFiles_;
  SettingsFile settingsFile_;
  MainWindowUi widgets_;
  MotionDetector motionDetector_;
  SnapshotCapture snapshots_;
  Alarm alarm_;
  AppLauncher launcher_;
  DebugMode debugMode_;
  EmailSender email_;
  FtpUploader ftp_;
  MainWindowRecordingView recordingView_;
  AviRecorder recorder_;
  VideoRecordingControl recording_;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  TForm4* form4_ = nullptr;
  TForm5* form5_ = nullptr;
  bool shownOnce_ = false;
  bool closed_ = false;
};

}  // namespace vigilor
