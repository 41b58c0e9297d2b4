/*
 * Runs the main window of a motion watcher over one video source. The constructor binds each
 * Clock-driven timer's tick to a member and connects the buttons and menu actions. It then calls
 * FormCreate, which loads the settings and sets the timers from them; the first show opens the
 * chosen source when the auto-source box is checked. Each MotionTimer tick asks motionDetector_
 * for motion and, on motion, lights the indicator, starts a snapshot, sounds the alarm, feeds the
 * recording and may launch an app, and a saved motion snapshot goes on to the e-mail and FTP
 * senders. setOtherWindows links the dialogs; until then each dialog call is skipped.
 */
#include "TForm1.h"

#include "BrowserWindows.h"
#include "ButtonPictures.h"
#include "CheckMail.h"
#include "DisplayText.h"
#include "FileDialogs.h"
#include "HelpFile.h"
#include "IndicatorSquare.h"
#include "RecordingRate.h"
#include "ScreenColour.h"
#include "Shell.h"
#include "TForm2.h"
#include "Ui.h"
#include "VideoSource.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace vigilor {

namespace {

// A timer interval from a setting: negative values and overflow cannot reach
// the unsigned millisecond count.
std::uint32_t intervalMs(std::int64_t value, std::int64_t factorMs) {
  // The setting is clamped to 0..UINT32_MAX before the multiply, so the product fits in 64 bits,
  // and the result is then capped again. Examples: 5 minutes times 60'000 gives 300'000 ms, -3
  // gives 0, and 100'000 minutes gives 6'000'000'000, capped to 4'294'967'295.
  const std::int64_t ms =
      std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()) * factorMs;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

const QString kNeedSource = QStringLiteral("A video source needs to be selected.");
const QString kSnapshotSubject = QStringLiteral("motion snapshot");
const QString kEmailSubject = QStringLiteral("motion e-mail");
const QString kAlarmSubject = QStringLiteral("motion alarm");

}  // namespace

// The intervals given to the timers here are starting values in ms: 86'400'000 is one day, and 67
// is about fifteen ticks a second. FormCreate resets five of them from the settings, and
// setTimerInterval changes the same five later.
TForm1::TForm1(const TForm1Services& services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      MotionTimer(services.clock, 250, false, nullptr),
      LEDTimer(services.clock, 100, false, nullptr),
      BeforeSnapTimer(services.clock, 100, false, nullptr),
      AfterSnapDelayTimer(services.clock, 1000, false, nullptr),
      MasterEmailTimer(services.clock, 86'400'000, true, nullptr),
      EmailWaitTimer(services.clock, 300'000, false, nullptr),
      VideoTimer(services.clock, 1000, true, nullptr),
      FramesTimer(services.clock, 67, false, nullptr),
      FTPTimer(services.clock, 5000, false, nullptr),
      ui_(services.ui),
      video_(services.video),
      shell_(services.shell),
      dataFiles_(DataFilesFor(services.executablePath, UserFoldersFromEnvironment())),
      settingsFile_(dataFiles_.settingsFile, dataFiles_.filesFolder, services.secrets, services.ui),
      motionDetector_(settings_, state_, services.video),
      snapshots_(settings_, services.video, services.jpeg, services.clock),
      alarm_(settings_, services.sound),
      launcher_(settings_, state_, services.shell),
      debugMode_(settings_),
      email_(settings_, state_, services.ui, services.clock, services.mail, debugMode_,
             EmailWaitTimer, MasterEmailTimer),
      ftp_(settings_, state_, services.ui, services.ftp, debugMode_, FTPTimer, MotionTimer,
           [this] { return video_.isActive(); }),
      recordingView_(
          widgets_, *this,
          [this](bool on) {
            showSwitch(widgets_.btnVideo, on, QStringLiteral("video"),
                       QStringLiteral("motion video"));
          },
          [this](const QString& path) {
            // form2_ is null until setOtherWindows links the dialog, and until then the new video
            // file path is not shown there.
            if (form2_) {
              form2_->edVideoFile()->setText(path);
            }
          }),
      recorder_({settings_, state_, services.video, services.avi, services.ui, services.clock,
                 FramesTimer, VideoTimer, recordingView_}),
      recording_({settings_, state_, services.video, services.avi, services.ui, services.clock,
                  FramesTimer, VideoTimer, recordingView_},
                 recorder_) {
  state_.ProgramDir = QFileInfo(services.executablePath).absolutePath();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Vigilor"));
  widgets_.setup(this, video_);
  widgets_.central->installEventFilter(this);
  connectWidgets();
  // The lambda captures this, so the destructor clears it. A failure the source reports later
  // takes the same path as a failed open.
  video_.onFailure = [this](const QString&) { onCaptureFailure(); };
  MotionTimer.setOnTick([this] { MotionTimerTimer(); });
  LEDTimer.setOnTick([this] { LEDTimerTimer(); });
  BeforeSnapTimer.setOnTick([this] { BeforeSnapTimerTimer(); });
  AfterSnapDelayTimer.setOnTick([this] { AfterSnapDelayTimerTimer(); });
  EmailWaitTimer.setOnTick([this] { email_.EmailWaitTimerTimer(); });
  MasterEmailTimer.setOnTick([this] { email_.MasterEmailTimerTimer(); });
  FTPTimer.setOnTick([this] { ftp_.FTPTimerTimer(); });
  VideoTimer.setOnTick([this] { VideoTimerTimer(); });
  FramesTimer.setOnTick([this] { FramesTimerBakTimer(); });
  // This runs last among the set-up steps because it sets timer intervals, draws the motion switch
  // and reads the checkboxes, all of which must already exist.
  FormCreate();

  resize(minimumSizeHint());
  setMinimumSize(minimumSizeHint());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centres the window on the primary screen's free area by moving its centre point onto that
    // area's centre. With no primary screen the window stays where Qt put it.
    move(screen->availableGeometry().center() - rect().center());
  }
}

TForm1::~TForm1() { video_.onFailure = nullptr; }

// Any of the four may be null. Only the configuration dialog gets hooks, which let it show the
// first reference frame, play the alarm, and send e-mail or FTP through this window's senders.
void TForm1::setOtherWindows(TForm2* form2, TForm3* form3, TForm4* form4, TForm5* form5) {
  form2_ = form2;
  if (form2_) {
    motionDetector_.onFirstReference = [form2](const QImage& frame) {
      form2->setPreviewPicture(frame);
    };
    alarm_.setChoice(form2);
    debugMode_.setSource(form2);
    form2->playAlarm = [this] { alarm_.sound(); };
    form2->sendEmail = [this] { SendEmail(); };
    form2->sendFtp = [this] { SendFTP(); };
  }
  form3_ = form3;
  form4_ = form4;
  form5_ = form5;
}

void TForm1::connectWidgets() {
  const MainWindowUi& w = widgets_;
  connect(w.btnMotion, &QToolButton::clicked, this, [this] { btnMotionClick(); });
  connect(w.btnSnapshot, &QToolButton::clicked, this, [this] { btnSnapshotClick(); });
  connect(w.btnEmail, &QToolButton::clicked, this, [this] { btnEmailClick(); });
  connect(w.btnAlarm, &QToolButton::clicked, this, [this] { btnAlarmClick(); });
  connect(w.btnSource, &QToolButton::clicked, this, [this] { btnSourceClick(); });
  connect(w.Videosource1, &QAction::triggered, this, [this] { btnSourceClick(); });
  connect(w.ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(); });
  connect(w.btnVideoSourceClose, &QPushButton::clicked, this,
          [this] { btnVideoSourceCloseClick(); });
  connect(w.cbAspectRatio, &QCheckBox::toggled, this, [this] { cbAspectRatioClick(); });
  connect(w.btnManualSnap, &QPushButton::clicked, this, [this] { btnManualSnapClick(); });
  connect(w.btnVideo, &QToolButton::clicked, this, [this] { btnVideoClick(); });
  connect(w.btnManualVideo, &QPushButton::clicked, this, [this] { btnManualVideoClick(); });
  connect(w.btnPause, &QToolButton::clicked, this, [this] { btnPauseClick(); });
  connect(w.Videofilename1, &QAction::triggered, this, [this] { Videofilename1Click(); });
  connect(w.Snapshotfilename1, &QAction::triggered, this, [this] { Snapshotfilename1Click(); });
  connect(w.btnConfig, &QToolButton::clicked, this, [this] { btnConfigClick(); });
  connect(w.Configuremotion1, &QAction::triggered, this, [this] { Configuremotion1Click(); });
  connect(w.Configuresnapshot1, &QAction::triggered, this, [this] { Configuresnapshot1Click(); });
  connect(w.Configurevideo1, &QAction::triggered, this, [this] { Configurevideo1Click(); });
  connect(w.Overlays1, &QAction::triggered, this, [this] { Overlays1Click(); });
  connect(w.Message1, &QAction::triggered, this, [this] { Message1Click(); });
  connect(w.Server1, &QAction::triggered, this, [this] { Server1Click(); });
  connect(w.ConfigureFTP1, &QAction::triggered, this, [this] { ConfigureFTP1Click(); });
  connect(w.ConfigureSound1, &QAction::triggered, this, [this] { ConfigureSound1Click(); });
  connect(w.mnuBrowse, &QAction::triggered, this, [this] { mnuBrowseClick(); });
  connect(w.BrowseVideos1, &QAction::triggered, this, [this] { BrowseVideos1Click(); });
  connect(w.Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
  connect(w.Help2, &QAction::triggered, this, [this] { Help2Click(); });
  connect(w.About1, &QAction::triggered, this, [this] { About1Click(); });
}

// ---- start-up and shutdown --------------------------------------------------

void TForm1::FormCreate() {
  // The rows exist before the settings load through this window, since setSourceItem chooses only
  // a row already in the list.
  widgets_.ListBox1->addItems(video_.deviceNames());
  settingsFile_.LoadSettings(settings_, *this);
  WriteHelpFileIfAbsent(dataFiles_.helpFile);
  // Flips MotionEnabled as loaded and draws the motion switch in one step.
  btnMotionClick();  // the file stores the inverse of the switch
  if (settings_.DebugMode) {
    widgets_.btnEmail->setToolTip(QStringLiteral("Debug mode in operation."));
  }
  settings_.EmailBody = decodeBodyText(settings_.EmailBody);
  // Nothing starts armed, whatever was saved; each switch is turned on by its button or by
  // FormShow.
  state_.SnapshotArmed = false;
  state_.VideoArmed = false;
  state_.EmailArmed = false;
  state_.AlarmArmed = false;
  state_.ReferenceFrame = QImage();
  state_.CurrentFrame = QImage();
  widgets_.statusPanel0->setText(StatusPathText(settings_.SnapFile));
  // Units differ: BeforeSnapDelay is in ms, AfterSnapWait and FtpInhibit are in seconds, and
  // EmailWaitMinutes is in minutes. For example, AfterSnapWait 10 gives 10'000 ms.
  BeforeSnapTimer.setIntervalMs(intervalMs(settings_.BeforeSnapDelay, 1));
  AfterSnapDelayTimer.setIntervalMs(intervalMs(settings_.AfterSnapWait, 1000));
  EmailWaitTimer.setIntervalMs(intervalMs(settings_.EmailWaitMinutes, 60'000));
  state_.EmailsSent = 0;
  // Empty file names fall back to files in the data folder, so snapshots and recordings always
  // have a path.
  if (settings_.SnapFile.isEmpty()) {
    settings_.SnapFile = dataFiles_.filesFolder + QStringLiteral("/untitled.jpg");
  }
  if (settings_.VideoFile.isEmpty()) {
    settings_.VideoFile = dataFiles_.filesFolder + QStringLiteral("/untitled.avi");
  }
  FramesTimer.setIntervalMs(FramePeriodMs(settings_.Fps));
  state_.FtpFirstDone = false;
  FTPTimer.setIntervalMs(intervalMs(settings_.FtpInhibit, 1000));
  state_.AppLaunched = false;
  widgets_.Panel7->setVisible(settings_.DebugMode);
  // Pushes the loaded aspect box state to the video source even when no toggled signal came.
  cbAspectRatioClick();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // shownOnce_ makes FormShow run for the first show only, not each time the window is shown
  // again.
  if (!shownOnce_) {
    shownOnce_ = true;
    // After the window is on screen, as the event loop runs it.
    QTimer::singleShot(0, this, [this] { FormShow(); });
  }
}

// Auto start happens only when the source panel's auto box is checked. It opens the chosen source,
// then arms snapshots and video as set. E-mail is armed only together with AutoSnap, since
// btnEmailClick refuses unless snapshots are armed.
void TForm1::FormShow() {
  if (!widgets_.cbAutoSource->isChecked()) {
    return;
  }
  btnVideoSourceCloseClick();
  if (settings_.AutoSnap) {
    btnSnapshotClick();
  }
  if (settings_.AutoVideo) {
    btnVideoClick();
  }
  if (settings_.AutoEmail && settings_.AutoSnap) {
    btnEmailClick();
  }
}

void TForm1::Exit1Click() {
  if (video_.isActive()) {
    video_.close();
  }
  state_.ReferenceFrame = QImage();
  state_.CurrentFrame = QImage();
  close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  event->accept();
}

void TForm1::FormCloseQuery() {
  // closed_ makes the shutdown run once, even if close events come again.
  if (closed_) {
    return;
  }
  closed_ = true;
  // A transfer waiting for a silent server must not keep the program open.
  email_.shutDown();
  ftp_.shutDown();
  if (state_.AviOpen) {
    StopVideo();  // leaves a recording in progress complete and playable
  }
  settingsFile_.SaveSettings(settings_, *this);
  // The help file is written at start-up when absent and removed here on the way out.
  if (QFileInfo::exists(dataFiles_.helpFile)) {
    QFile::remove(dataFiles_.helpFile);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The event goes on to QMainWindow either way; only resizes of the central widget trigger
  // relayout.
  if (watched == widgets_.central && event->type() == QEvent::Resize) {
    widgets_.relayout();
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- switches and menu commands ---------------------------------------------

void TForm1::showSwitch(QToolButton* button, bool on, const QString& picture,
                        const QString& subject) {
  // Off pictures take an "off" suffix, so "alarm" switched off shows "alarmoff". The shown name is
  // kept in the "picture" property, and the tooltip offers the opposite action, e.g. "Disable
  // motion alarm" while on.
  const QString shown = on ? picture : picture + QStringLiteral("off");
  button->setIcon(ButtonPicture(shown, button->iconSize().width()));
  button->setProperty("picture", shown);
  button->setToolTip((on ? QStringLiteral("Disable ") : QStringLiteral("Enable ")) + subject);
}

void TForm1::btnMotionClick() {
  settings_.MotionEnabled = !settings_.MotionEnabled;
  showMotionSwitch();
}

void TForm1::showMotionSwitch() {
  showSwitch(widgets_.btnMotion, settings_.MotionEnabled, QStringLiteral("motion"),
             QStringLiteral("motion detection"));
}

// The checks run in order. With no open source it shows kNeedSource; an armed switch is disarmed;
// otherwise a file is asked for when none is set, and the switch is armed.
void TForm1::btnSnapshotClick() {
  if (!video_.isActive()) {
    ui_.showMessage(kNeedSource);
    return;
  }
  if (state_.SnapshotArmed) {
    state_.SnapshotArmed = false;
    showSwitch(widgets_.btnSnapshot, false, QStringLiteral("snapshot"), kSnapshotSubject);
    return;
  }
  if (settings_.SnapFile.isEmpty()) {
    Snapshotfilename1Click();
  }
  state_.SnapshotArmed = true;
  showSwitch(widgets_.btnSnapshot, true, QStringLiteral("snapshot"), kSnapshotSubject);
}

// Disarming needs only an open source. Arming also needs armed snapshots and mail settings that
// pass CheckMail.
void TForm1::btnEmailClick() {
  if (!video_.isActive()) {
    ui_.showMessage(kNeedSource);
    return;
  }
  if (state_.EmailArmed) {
    state_.EmailArmed = false;
    showSwitch(widgets_.btnEmail, false, QStringLiteral("email"), kEmailSubject);
    return;
  }
  if (!state_.SnapshotArmed) {
    ui_.showMessage(QStringLiteral("Enable \"Snapshot capture\" before enabling e-mails."));
    return;
  }
  if (!CheckMail(settings_, ui_)) {
    return;
  }
  state_.EmailArmed = true;
  showSwitch(widgets_.btnEmail, true, QStringLiteral("email"), kEmailSubject);
}

void TForm1::btnAlarmClick() {
  if (state_.AlarmArmed) {
    state_.AlarmArmed = false;
    showSwitch(widgets_.btnAlarm, false, QStringLiteral("alarm"), kAlarmSubject);
    return;
  }
  // Unlike the other switches, this one needs no open source, only a siren or a user sound chosen.
  if (!settings_.UseSiren && !settings_.UseUserSound) {
    ui_.showMessage(QStringLiteral("Select an alarm sound on the \"Extras\" Tab"));
    return;
  }
  state_.AlarmArmed = true;
  showSwitch(widgets_.btnAlarm, true, QStringLiteral("alarm"), kAlarmSubject);
}

void TForm1::Snapshotfilename1Click() {
  const std::optional<QString> chosen = ui_.askSaveFileName(SnapshotSaveDialog(settings_.SnapFile));
  // Cancelling keeps the old file. A chosen one is shown in the dialog's field and in the status
  // bar.
  if (!chosen) {
    return;
  }
  settings_.SnapFile = *chosen;
  if (form2_) {
    form2_->edSnapFile()->setText(settings_.SnapFile);
  }
  widgets_.statusPanel0->setText(StatusPathText(settings_.SnapFile));
}

void TForm1::btnConfigClick() {
  if (form2_) {
    form2_->execute(pos());
  }
}

void TForm1::configureOn(ConfigPage page) {
  if (form2_) {
    // The page is chosen before the dialog opens, so the dialog opens on that page.
    form2_->selectPage(page);
  }
  btnConfigClick();
}

void TForm1::Help2Click() {
  if (QFileInfo::exists(dataFiles_.helpFile)) {
    shell_.openDocument(dataFiles_.helpFile);
    return;
  }
  ui_.showMessage(
      QStringLiteral("The help file cannot be located. Please shut down Vigilor and restart.\n\n"
                     "Vigilor motion capture for Linux, by the Vigilor developers"));
}

void TForm1::About1Click() {
  if (!form3_) {
    return;
  }
  form3_->move(x(), y() + 100);
  form3_->exec();
}

void TForm1::mnuBrowseClick() {
  if (form4_) {
    form4_->move(x() + 20, y() + 40);
    form4_->show();
  }
}

void TForm1::BrowseVideos1Click() {
  if (form5_) {
    form5_->move(x() + 20, y() + 40);
    form5_->show();
  }
}

// ---- video source -----------------------------------------------------------

void TForm1::btnSourceClick() {
  // The source panel floats at 8,40 over the other widgets. ListBox1Click then sets whether the
  // auto box can be ticked.
  widgets_.Panel4->move(8, 40);
  widgets_.Panel4->show();
  widgets_.Panel4->raise();
  ListBox1Click();
}

// The auto-source box is enabled only while a row is chosen.
void TForm1::ListBox1Click() { widgets_.cbAutoSource->setEnabled(sourceItem() >= 0); }

void TForm1::btnVideoSourceCloseClick() {
  // Any open source is closed first, even when no row is chosen, which leaves no source open.
  // open() returns empty on success and an error text otherwise. Success starts motion ticks and
  // switches motion detection on, whatever the switch was.
  widgets_.Panel4->hide();
  if (video_.isActive()) {
    video_.close();
  }
  const int index = sourceItem();
  if (index < 0) {
    return;
  }
  if (!video_.open(index).isEmpty()) {
    onCaptureFailure();
    return;
  }
  MotionTimer.setEnabled(true);
  widgets_.btnManualSnap->setEnabled(true);
  settings_.MotionEnabled = true;
  showMotionSwitch();
}

void TForm1::onCaptureFailure() {
  // Shared by a failed open and by failures the source reports while running. Stopping MotionTimer
  // ends ticks until a source opens again.
  video_.close();
  MotionTimer.setEnabled(false);
  ui_.showMessage(
      QStringLiteral("Unable to continue. \n\n"
                     "Another application may be using the video source."));
}

void TForm1::cbAspectRatioClick() { video_.setKeepAspect(widgets_.cbAspectRatio->isChecked()); }

bool TForm1::GrabFrame(QImage& bitmap) { return video_.grabFrame(bitmap); }

// ---- motion monitor and snapshots ---------------------------------------------

void TForm1::MotionTimerTimer() {
  if (!video_.isActive()) {
    return;
  }
  if (!motionDetector_.tick().motion) {
    return;
  }
  // On motion the steps run in a fixed order. The indicator turns red, with LEDTimer to turn it
  // back to silver; then come the snapshot delay, the alarm, the recording, and last the app
  // launch when enabled and not yet launched.
  widgets_.Shape1->setBrushColour(ScreenColour(kClRed));
  if (form2_) {
    form2_->setIndicatorColour(ScreenColour(kClRed));
  }
  LEDTimer.setEnabled(true);
  // SnapHold is set by a saved snapshot and cleared by AfterSnapDelayTimer, so motion during the
  // hold takes no snapshot.
  if (state_.SnapshotArmed && !state_.SnapHold) {
    startSnapshotDelay();
  }
  if (state_.AlarmArmed) {
    alarm_.sound();  // a user sound plays to its end before the tick goes on
  }
  recording_.onMotion();
  if (settings_.AppEnabled && !state_.AppLaunched) {
    LaunchApp();
  }
}

void TForm1::startSnapshotDelay() {
  // A running delay keeps counting from the first motion. A delay of 0 ms
  // would never fire, so it means "at once".
  if (BeforeSnapTimer.intervalMs() == 0) {
    BeforeSnapTimerTimer();
  } else {
    BeforeSnapTimer.setEnabled(true);
  }
}

void TForm1::LEDTimerTimer() {
  widgets_.Shape1->setBrushColour(ScreenColour(kClSilver));
  if (form2_) {
    form2_->setIndicatorColour(ScreenColour(kClSilver));
  }
  // One-shot: the timer turns itself off after restoring silver.
  LEDTimer.setEnabled(false);
}

void TForm1::BeforeSnapTimerTimer() {
  // Turned off first, so the delay fires once per start.
  BeforeSnapTimer.setEnabled(false);
  const SnapshotResult result = snapshots_.takeMotionSnapshot();
  showSnapshotResult(result);
  if (result.outcome != SnapshotResult::Outcome::kSaved) {
    return;  // no hold: the next motion tries again
  }
  // A wait of 0 s would never end the hold, so it means no hold at all.
  if (AfterSnapDelayTimer.intervalMs() > 0) {
    // For example, AfterSnapWait 10 gives a 10'000 ms hold in which motion takes no snapshot.
    AfterSnapDelayTimer.setEnabled(true);
    state_.SnapHold = true;
  }
  // Both senders hear of every saved motion snapshot, whether a hold began or not.
  email_.motionSnapshotSaved();
  ftp_.motionSnapshotSaved();
}

void TForm1::AfterSnapDelayTimerTimer() {
  AfterSnapDelayTimer.setEnabled(false);
  state_.SnapHold = false;
}

void TForm1::btnManualSnapClick() {
  // With no source this does nothing. The motion timer is off during the manual snapshot and
  // switched on again after it.
  if (!video_.isActive()) {
    return;
  }
  MotionTimer.setEnabled(false);
  showSnapshotResult(snapshots_.takeManualSnapshot());
  MotionTimer.setEnabled(true);
}

void TForm1::showSnapshotResult(const SnapshotResult& result) {
  // The status bar gets the full path only when the result asks for it, and a write failure is
  // shown as a message.
  if (result.showFullPath) {
    widgets_.statusPanel0->setText(result.path);
  }
  if (result.outcome == SnapshotResult::Outcome::kWriteFailed) {
    ui_.showMessage(result.error);
  }
}

// ---- the source panel's settings ---------------------------------------------

bool TForm1::sourceAuto() const { return widgets_.cbAutoSource->isChecked(); }

void TForm1::setSourceAuto(bool checked) { widgets_.cbAutoSource->setChecked(checked); }

int TForm1::sourceItem() const {
  const QList<QListWidgetItem*> selected = widgets_.ListBox1->selectedItems();
  return selected.isEmpty() ? -1 : widgets_.ListBox1->row(selected.constFirst());
}

void TForm1::setSourceItem(int index) {
  QListWidget* list = widgets_.ListBox1;
  // An index outside the list, such as 7 with three rows, chooses none and clears the selection.
  if (index >= 0 && index < list->count()) {
    list->setCurrentRow(index);
  } else {
    list->setCurrentRow(-1);
    list->clearSelection();
  }
}

bool TForm1::sourceAspect() const { return widgets_.cbAspectRatio->isChecked(); }

void TForm1::setSourceAspect(bool checked) {
  widgets_.cbAspectRatio->setChecked(checked);
  cbAspectRatioClick();  // also when the box already had that state
}

// ---- what the configuration dialog reaches ------------------------------------

bool TForm1::sourceActive() const { return video_.isActive(); }

void TForm1::setStatusPathText(const QString& text) { widgets_.statusPanel0->setText(text); }

void TForm1::clearFrameCounter() { widgets_.Panel7->clear(); }

void TForm1::setFrameCounterVisible(bool visible) { widgets_.Panel7->setVisible(visible); }

void TForm1::setEmailButtonHint(const QString& hint) { widgets_.btnEmail->setToolTip(hint); }

void TForm1::setTimerInterval(ConfigTimer timer, std::uint32_t intervalMs) {
  // Only these five timers are reachable from the configuration dialog. The value is already in
  // ms, so no unit conversion happens here.
  switch (timer) {
    case ConfigTimer::kBeforeSnap:
      BeforeSnapTimer.setIntervalMs(intervalMs);
      break;
    case ConfigTimer::kAfterSnapDelay:
      AfterSnapDelayTimer.setIntervalMs(intervalMs);
      break;
    case ConfigTimer::kFrames:
      FramesTimer.setIntervalMs(intervalMs);
      break;
    case ConfigTimer::kEmailWait:
      EmailWaitTimer.setIntervalMs(intervalMs);
      break;
    case ConfigTimer::kFtp:
      FTPTimer.setIntervalMs(intervalMs);
      break;
  }
}

}  // namespace vigilor
