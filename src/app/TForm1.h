#pragma once

#include "Alarm.h"
#include "AppLauncher.h"
#include "MainWindowUi.h"
#include "MotionDetector.h"
#include "RunState.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "SnapshotCapture.h"
#include "Timer.h"

#include <QMainWindow>

namespace vigilor {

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
  QString executablePath;
};

// The main window. It owns the settings, the run-time state and the timers,
// and wires the widgets to the handlers below; the work itself is done by the
// small classes the handlers call.
class TForm1 : public QMainWindow, public SourcePanel {
  Q_OBJECT

 public:
  explicit TForm1(const TForm1Services& services, QWidget* parent = nullptr);
  ~TForm1() override;

  // The other windows are created after this one, as the program entry does.
  void setOtherWindows(TForm2* form2, TForm3* form3, TForm4* form4, TForm5* form5);

  Settings& settings() { return settings_; }
  RunState& runState() { return state_; }
  const MainWindowUi& widgets() const { return widgets_; }
  QString helpFilePath() const { return helpFilePath_; }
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

  // SourcePanel: the three settings the source panel's controls hold.
  bool sourceAuto() const override;
  void setSourceAuto(bool checked) override;
  int sourceItem() const override;
  void setSourceItem(int index) override;
  bool sourceAspect() const override;
  void setSourceAspect(bool checked) override;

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

  Ui& ui_;
  VideoSource& video_;
  Shell& shell_;
  Settings settings_;
  RunState state_;
  SettingsFile settingsFile_;
  QString helpFilePath_;
  MainWindowUi widgets_;
  MotionDetector motionDetector_;
  SnapshotCapture snapshots_;
  Alarm alarm_;
  AppLauncher launcher_;
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  TForm4* form4_ = nullptr;
  TForm5* form5_ = nullptr;
  bool shownOnce_ = false;
  bool closed_ = false;
};

}  // namespace vigilor
