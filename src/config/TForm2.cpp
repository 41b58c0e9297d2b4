/*
 * Builds the seven-tab configuration dialog, whose E-mail tab holds its own two-tab control, then
 * loads every page once from a copy of the host's settings. Pages talk back through a shared
 * PageContext whose callbacks reach this dialog's Apply button, loading flag, visibility and
 * position. On Apply and after the modal exec returns, takeOverControls writes the pages into the
 * host settings and pushes the derived timer intervals. Each show refreshes the preview frame, the
 * area outline and the visible page's state.
 */
#include "TForm2.h"

#include "Clock.h"
#include "ImgResize.h"
#include "NativeFile.h"
#include "Overlay.h"
#include "Ui.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vigilor {

namespace {

// The size every grabbed preview frame is brought to before it reaches the picture control.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 240;

// A timer interval from a spin value: a product beyond the 32-bit
// millisecond count becomes the longest interval instead of wrapping.
std::uint32_t intervalMs(std::int64_t value, std::int64_t factorMs) {
  // Negative values count as 0; e.g. 5'000'000 minutes × 60'000 = 300'000'000'000 ms exceeds
  // 4'294'967'295 and is clamped to it.
  const std::int64_t ms = std::max<std::int64_t>(value, 0) * factorMs;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

// One nominal frame period, rounded to nearest with halves to even.
std::uint32_t framePeriodMs(std::uint32_t fps) {
  // 0 fps counts as 1, giving 1000 ms; 30 fps gives 33.33, rounded to 33; 400 fps gives 2.5,
  // rounded to the even 2 under the default rounding mode.
  return static_cast<std::uint32_t>(std::nearbyint(1000.0 / std::max<std::uint32_t>(fps, 1)));
}

}  // namespace

// The context callbacks reach btnApply and the pages, which the body creates later, so none may
// run before construction ends; FormCreate comes last for that reason.
TForm2::TForm2(ConfigHost& host, Ui& ui, Clock& clock, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      host_(host),
      ui_(ui),
      clock_(clock),
      context_{host,
               ui,
               [this] { TrackBar1Change(); },
               [this] { btnApply->setEnabled(true); },
               [this] { return loading_; },
               [this] { return isVisible(); },
               [this] { return pos(); }} {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Vigilor Configuration"));
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(348, 417);

  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(4, 4, 340, 372);
  // Narrow tabs, so the seven pages fit side by side without scroll arrows.
  PageControl1->tabBar()->setStyleSheet(QStringLiteral(
      "QTabBar::tab { padding: 3px 5px; border: 1px solid palette(mid); border-bottom: none;"
      " border-top-left-radius: 3px; border-top-right-radius: 3px; background: palette(button); }"
      "QTabBar::tab:selected { background: palette(window); }"
      "QTabBar::tab:!selected { margin-top: 2px; }"));
  // Construction order differs from tab order; only the addTab calls below decide the tab order.
  TabSheet1 = new MotionPage(context_, PageControl1);
  TabSheet2 = new SnapshotPage(context_, PageControl1);
  TabSheet3 = new VideoPage(context_, PageControl1);
  TabSheet6 = new OverlaysPage(context_, PageControl1);
  TabSheet4 = new QWidget(PageControl1);
  PageControl2 = new QTabWidget(TabSheet4);
  PageControl2->setGeometry(4, 4, 324, 336);
  TabSheet8 = new EmailMessagePage(context_, PageControl2);
  TabSheet9 = new EmailServerPage(context_, PageControl2);
  PageControl2->addTab(TabSheet8, QStringLiteral("Message"));
  PageControl2->addTab(TabSheet9, QStringLiteral("Server && Timing"));
  Panel5 = makeDebugMark(TabSheet4, 244, 4);
  // Raised so the mark sits above PageControl2, a sibling created before it.
  Panel5->raise();
  TabSheet5 = new FtpPage(context_, PageControl1);
  TabSheet7 = new ExtrasPage(context_, PageControl1);
  PageControl1->addTab(TabSheet1, QStringLiteral("Motion"));
  PageControl1->addTab(TabSheet2, QStringLiteral("Snapshot"));
  PageControl1->addTab(TabSheet3, QStringLiteral("Video"));
  PageControl1->addTab(TabSheet6, QStringLiteral("Overlays"));
  PageControl1->addTab(TabSheet4, QStringLiteral("E-mail"));
  PageControl1->addTab(TabSheet5, QStringLiteral("FTP"));
  PageControl1->addTab(TabSheet7, QStringLiteral("Extras"));

  btnApply = makeButton(this, QStringLiteral("Apply"), 8, 384);
  btnApply->setEnabled(false);
  Button2 = makeButton(this, QStringLiteral("OK"), 265, 384);

  // Made only after TabSheet1 exists, because it works on that page's picture control; its
  // callback refreshes the dialog through FormShow.
  areaEditor_ =
      std::make_unique<AreaEditor>(host_.settings(), *TabSheet1->Image1, [this] { FormShow(); });
  PreviewImage* image = TabSheet1->Image1;
  // Press and release drop the button arguments; only the move handler receives the held buttons.
  connect(image, &PreviewImage::mouseDown, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers modifiers, Qt::MouseButtons, QPoint at) {
            areaEditor_->Image1MouseDown(modifiers, at);
          });
  connect(image, &PreviewImage::mouseMove, this,
          [this](Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, QPoint at) {
            areaEditor_->Image1MouseMove(modifiers, buttons, at);
          });
  connect(image, &PreviewImage::mouseUp, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers modifiers, Qt::MouseButtons, QPoint at) {
            areaEditor_->Image1MouseUp(modifiers, at);
          });
  connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(TabSheet8->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(TabSheet5->btnTestFTP, &QPushButton::clicked, this, [this] { btnTestFTPClick(); });
  connect(TabSheet7->btnSound, &QToolButton::clicked, this, [this] {
    if (playAlarm) playAlarm();
  });
  // Either tab level changing reruns the visible page's show step.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { runPageShow(); });
  connect(PageControl2, &QTabWidget::currentChanged, this, [this] { runPageShow(); });

  // Runs after every connection exists, so the signals fired by loading reach their handlers while
  // loading_ is true.
  FormCreate();
}

void TForm2::FormCreate() {
  // Handlers read this through the context; e.g. onFileNameEdited keeps the stored counter while
  // it is true.
  loading_ = true;
  PageControl1->setCurrentWidget(TabSheet1);
  // e.g. TrackBar1Change writes Sensitivity into the live settings when the Motion page loads.
  const Settings settings = host_.settings();  // a copy: loading writes back
  const bool autoSource = host_.autoSourceChecked();
  TabSheet1->load(settings);
  TabSheet2->load(settings, autoSource);
  TabSheet3->load(settings);
  TabSheet6->load(settings);
  TabSheet8->load(settings);
  TabSheet9->load(settings, autoSource);
  TabSheet5->load(settings);
  TabSheet7->load(settings);
  loading_ = false;
}

void TForm2::execute(QPoint mainWindowTopLeft) {
  move(mainWindowTopLeft + QPoint(90, 5));
  // exec blocks until the dialog closes; the take-over below then runs however it was closed.
  exec();
  takeOverControls();
}

void TForm2::selectPage(ConfigPage page) {
  switch (page) {
    case ConfigPage::kMotion:
      PageControl1->setCurrentWidget(TabSheet1);
      break;
    case ConfigPage::kSnapshot:
      PageControl1->setCurrentWidget(TabSheet2);
      break;
    case ConfigPage::kVideo:
      PageControl1->setCurrentWidget(TabSheet3);
      break;
    case ConfigPage::kOverlays:
      PageControl1->setCurrentWidget(TabSheet6);
      break;
    case ConfigPage::kMessage:
      // E-mail pages need both levels selected: the outer E-mail tab, then the inner page.
      PageControl1->setCurrentWidget(TabSheet4);
      PageControl2->setCurrentWidget(TabSheet8);
      break;
    case ConfigPage::kServer:
      PageControl1->setCurrentWidget(TabSheet4);
      PageControl2->setCurrentWidget(TabSheet9);
      break;
    case ConfigPage::kFtp:
      PageControl1->setCurrentWidget(TabSheet5);
      break;
    case ConfigPage::kExtras:
      PageControl1->setCurrentWidget(TabSheet7);
      break;
  }
}

// The values closing the dialog takes over, in the order the timers and the
// status bar see them.
void TForm2::takeOverControls() {
  Settings& settings = host_.settings();
  // The Snapshot page goes first so the status bar shows the file name just taken over.
  TabSheet2->takeOver(settings);
  TabSheet3->takeOver(settings);
  host_.setStatusPathText(settings.SnapFile);
  // Each interval follows the page that sets its value; the factors turn milliseconds, seconds and
  // minutes into milliseconds.
  host_.setTimerInterval(ConfigTimer::kBeforeSnap, intervalMs(settings.BeforeSnapDelay, 1));
  TabSheet1->takeOver(settings);
  host_.setTimerInterval(ConfigTimer::kAfterSnapDelay, intervalMs(settings.AfterSnapWait, 1000));
  TabSheet6->takeOver(settings);
  host_.setTimerInterval(ConfigTimer::kFrames, framePeriodMs(settings.Fps));
  TabSheet7->takeOver(settings);
  TabSheet8->takeOver(settings);
  TabSheet9->takeOver(settings);
  host_.setTimerInterval(ConfigTimer::kEmailWait, intervalMs(settings.EmailWaitMinutes, 60'000));
  TabSheet5->takeOver(settings);
  host_.setTimerInterval(ConfigTimer::kFtp, intervalMs(settings.FtpInhibit, 1000));
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The base show runs first; then the frame is refreshed and the visible page's show step runs.
  FormShow();
  runPageShow();
}

// The dialog has no cancel button, so Escape does not close it.
void TForm2::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // QDialog::keyPressEvent is skipped, so the dialog stays open on Escape.
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Only the Motion, FTP and E-mail pages have a show step; the other tabs do nothing here.
void TForm2::runPageShow() {
  QWidget* page = PageControl1->currentWidget();
  if (page == TabSheet1) {
    TabSheet1Show();
  } else if (page == TabSheet5) {
    TabSheet5->TabSheet5Show();
  } else if (page == TabSheet4) {
    if (PageControl2->currentWidget() == TabSheet8) {
      TabSheet8Show();
    } else {
      TabSheet9Show();
    }
  }
}

void TForm2::FormShow() {
  const Settings& settings = host_.settings();
  // A frame is grabbed only from an active source; otherwise the previous picture stays.
  if (host_.sourceActive()) {
    QImage frame;
    host_.grabFrame(frame);
    if (frame.width() != kPreviewWidth || frame.height() != kPreviewHeight) {
      // Any other frame size is resized to 320 × 240 first.
      ImgResize(frame, kPreviewWidth, kPreviewHeight);
    }
    if (settings.UseSnapOverlay || settings.UseManualSnapOverlay) {
      DrawOverlay(frame, settings.SnapOverlayFormat, settings, clock_.localNow());
    }
    TabSheet1->Image1->setPicture(frame);
    // setPicture replaced the picture, so the stored area outline is drawn again into the new one.
    areaEditor_->showStoredArea();
  }
  TabSheet1->Label21->setEnabled(!TabSheet1->Image1->picture().isNull());
  // Showing counts as the unchanged state, so Apply starts disabled.
  btnApply->setEnabled(false);
  Panel5->setVisible(cbDebug()->isChecked());
  const bool autoSource = host_.autoSourceChecked();
  TabSheet2->cbStartSnapAuto->setEnabled(autoSource);
  TabSheet3->cbStartVidAuto->setEnabled(autoSource);
  // E-mail auto-start needs both an automatic source and automatic snapshots.
  TabSheet9->cbStartEmailAuto->setEnabled(autoSource && settings.AutoSnap);
}

// Writes Sensitivity into the live settings at once, without waiting for Apply, then refreshes the
// states that depend on other controls.
void TForm2::TrackBar1Change() {
  host_.settings().Sensitivity = TabSheet1->TrackBar1->value();
  Panel5->setVisible(cbDebug()->isChecked());
  if (!TabSheet3->cbShowFrames->isChecked()) {
    host_.clearFrameCounter();
  }
  btnApply->setEnabled(true);
  TabSheet5->cbFTPOverwrite->setEnabled(TabSheet5->rbFTPEvery->isChecked());
}

// Only Apply copies the three auto-start boxes; closing the dialog takes over the rest but not
// these.
void TForm2::btnApplyClick() {
  Settings& settings = host_.settings();
  settings.AutoSnap = TabSheet2->cbStartSnapAuto->isChecked();
  settings.AutoVideo = TabSheet3->cbStartVidAuto->isChecked();
  settings.AutoEmail = TabSheet9->cbStartEmailAuto->isChecked();
  takeOverControls();
  TabSheet5->takeOverOverwrite(settings);
  host_.setFrameCounterVisible(settings.DebugMode);
  if (settings.DebugMode) {
    host_.setEmailButtonHint(QStringLiteral("Debug mode in operation."));
  }
  // FormShow grabs a fresh frame and redraws the area with the applied settings.
  FormShow();
  btnApply->setEnabled(false);
}

void TForm2::Button2Click() { close(); }

void TForm2::TabSheet1Show() {
  TabSheet1->Label21->setEnabled(!TabSheet1->Image1->picture().isNull());
  const OverlaysPage* overlays = TabSheet6;
  TabSheet1->Label33->setVisible(
      overlays->cbOverlay->isChecked() || overlays->cbManualOverlay->isChecked() ||
      overlays->cbVidOverlay->isChecked() || overlays->cbManualVidOverlay->isChecked());
}

// The e-mail pages show the mark from the applied DebugMode setting, whereas FormShow uses the
// Extras page's box.
void TForm2::TabSheet8Show() { Panel5->setVisible(host_.settings().DebugMode); }

void TForm2::TabSheet9Show() { Panel5->setVisible(host_.settings().DebugMode); }

void TForm2::Button1Click() {
  if (sendEmail) {
    sendEmail();
  }
}

void TForm2::btnTestFTPClick() {
  // The file the settings name, not the last numbered or dated one.
  if (!nativeFileExists(host_.settings().SnapFile)) {
    ui_.showMessage(QStringLiteral("No file to upload!"));
    return;
  }
  if (sendFtp) {
    sendFtp();
  }
}

// Only replaces the picture; no area outline is drawn into it here.
void TForm2::setPreviewPicture(const QImage& frame) { TabSheet1->Image1->setPicture(frame); }

}  // namespace vigilor
