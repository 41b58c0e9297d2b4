/*
 * Builds the configuration dialog: nine tabbed pages, with the e-mail tab holding two sub-pages of
 * its own. It wires their widgets to shared callbacks and moves values between the host's Settings
 * and the controls. The constructor fills the controls once, from a copy of the settings. From
 * then on the controls are the working values: takeOverControls writes them back into
 * host_.settings() on Apply and whenever the modal loop in execute ends. Pages reach the dialog
 * only through context_, whose callbacks report a common change, enable Apply and expose the
 * loading flag, visibility and position. The Test buttons overlay page values on a copy of the
 * settings, so nothing is applied, and may pin a returned certificate fingerprint into a field.
 */
#include "ConfigDialog.h"

#include "BilinearResize.h"
#include "CertificatePin.h"
#include "Clock.h"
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

// Size of the motion preview; a grabbed frame of any other size is rescaled to it before an
// overlay is stamped on it.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 240;

// A timer interval from a spin value: a product beyond the 32-bit
// millisecond count becomes the longest interval instead of wrapping.
std::uint32_t intervalMs(std::int64_t value, std::int64_t factorMs) {
  // Negative spin values count as zero. Example: the e-mail wait spin allows up to 999'999
  // minutes, which times 60'000 is 59'999'940'000 ms. That is above the 4'294'967'295 a uint32
  // holds, so it is capped rather than wrapped.
  const std::int64_t ms = std::max<std::int64_t>(value, 0) * factorMs;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

// One nominal frame period, rounded to nearest with halves to even.
std::uint32_t framePeriodMs(std::uint32_t fps) {
  // A zero rate is treated as 1 fps, giving 1000 ms. Example: 30 fps gives 33.33, so 33; 16 fps
  // gives exactly 62.5, which goes to 62.
  return static_cast<std::uint32_t>(std::nearbyint(1000.0 / std::max<std::uint32_t>(fps, 1)));
}

}  // namespace

// The context_ callbacks capture this and read applyButton and loading_. applyButton is only
// created near the end of the body, so none of them may run before then.
ConfigDialog::ConfigDialog(ConfigHost& host, Ui& ui, Clock& clock, QWidget* parent)
    // Without the customise hint a window manager adds minimise and maximise.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      host_(host),
      ui_(ui),
      clock_(clock),
      context_{host,
               ui,
               [this] { onCommonChange(); },
               [this] { applyButton->setEnabled(true); },
               [this] { return loading_; },
               [this] { return isVisible(); },
               [this] { return pos(); }} {
  setObjectName(QStringLiteral("configDialog"));
  setWindowTitle(QStringLiteral("Vigilor Configuration"));
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(11);
  setFont(font);
  // Every child below is placed at fixed pixel coordinates, which only fit because the dialog
  // cannot be resized.
  setFixedSize(348, 485);

  pages = new QTabWidget(this);
  pages->setGeometry(4, 4, 340, 440);
  // Narrow tabs, so the nine pages fit side by side without scroll arrows.
  pages->tabBar()->setStyleSheet(QStringLiteral(
      "QTabBar::tab { padding: 3px 1px; border: 1px solid palette(mid); border-bottom: none;"
      " border-top-left-radius: 3px; border-top-right-radius: 3px; background: palette(button); }"
      "QTabBar::tab:selected { background: palette(window); }"
      "QTabBar::tab:!selected { margin-top: 2px; }"));
  motionPage = new MotionPage(context_, pages);
  snapshotPage = new SnapshotPage(context_, pages);
  videoPage = new VideoPage(context_, pages);
  overlaysPage = new OverlaysPage(context_, pages);
  emailTab = new QWidget(pages);
  emailPages = new QTabWidget(emailTab);
  emailPages->setGeometry(4, 4, 324, 336);
  emailMessagePage = new EmailMessagePage(context_, emailPages);
  emailServerPage = new EmailServerPage(context_, emailPages);
  emailPages->addTab(emailMessagePage, QStringLiteral("Message"));
  emailPages->addTab(emailServerPage, QStringLiteral("Server && Timing"));
  // The mark sits over the e-mail tab's top-right area, and raise() keeps it above the sub-page
  // tab widget that shares its parent.
  emailDebugMark = makeDebugMark(emailTab, 244, 4);
  emailDebugMark->raise();
  ftpPage = new FtpPage(context_, pages);
  phonePage = new PhonePage(context_, pages);
  extrasPage = new ExtrasPage(context_, pages);
  homePage = new HomePage(context_, pages);
  pages->addTab(motionPage, QStringLiteral("Motion"));
  pages->addTab(snapshotPage, QStringLiteral("Snapshot"));
  pages->addTab(videoPage, QStringLiteral("Video"));
  pages->addTab(overlaysPage, QStringLiteral("Overlays"));
  pages->addTab(emailTab, QStringLiteral("E-mail"));
  pages->addTab(ftpPage, QStringLiteral("FTP"));
  pages->addTab(phonePage, QStringLiteral("Phone"));
  pages->addTab(extrasPage, QStringLiteral("Extras"));
  pages->addTab(homePage, QStringLiteral("Home"));

  applyButton = makeButton(this, QStringLiteral("Apply"), 8, 452);
  applyButton->setEnabled(false);
  okButton = makeButton(this, QStringLiteral("OK"), 265, 452);

  // The editor binds to the Motion page's preview, so it can only be made after that page. The
  // mouse connections below dereference it, so they follow it. Its callback redraws the preview
  // after an area edit.
  areaEditor_ = std::make_unique<AreaEditor>(host_.settings(), *motionPage->preview,
                                             [this] { refreshPreview(); });
  PreviewImage* image = motionPage->preview;
  connect(image, &PreviewImage::mouseDown, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers modifiers, Qt::MouseButtons, QPoint at) {
            areaEditor_->onMousePress(modifiers, at);
          });
  connect(image, &PreviewImage::mouseMove, this,
          [this](Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, QPoint at) {
            areaEditor_->onMouseMove(modifiers, buttons, at);
          });
  connect(image, &PreviewImage::mouseUp, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers modifiers, Qt::MouseButtons, QPoint at) {
            areaEditor_->onMouseRelease(modifiers, at);
          });
  connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
  connect(okButton, &QPushButton::clicked, this, [this] { onOkClicked(); });
  connect(emailMessagePage->testButton, &QPushButton::clicked, this, [this] { testEmail(); });
  connect(ftpPage->testButton, &QPushButton::clicked, this, [this] { testFtp(); });
  // The Phone page takes a plain std::function rather than a signal; the channel picks which Test
  // was pressed.
  phonePage->onTest = [this](PhoneChannel channel) { testPhoneChannel(channel); };
  connect(extrasPage->playSoundButton, &QToolButton::clicked, this, [this] {
    // playAlarm may be left unset by the host, in which case the button does nothing.
    if (playAlarm) {
      playAlarm();
    }
  });
  // Both tab widgets feed one handler, which looks at the inner sub-page itself when the e-mail
  // tab is current.
  connect(pages, &QTabWidget::currentChanged, this, [this] { onPageShown(); });
  connect(emailPages, &QTabWidget::currentChanged, this, [this] { onPageShown(); });

  // Loaded only here; later openings show whatever the controls were left holding.
  loadControls();
}

void ConfigDialog::loadControls() {
  // While true, the pages can tell through context_ that controls are being filled, not edited by
  // the user.
  loading_ = true;
  pages->setCurrentWidget(motionPage);
  // Filling a control fires its change handler, and onCommonChange writes ChangeThreshold straight
  // into the live settings. Reading from this copy keeps every page loading the stored values.
  const Settings settings = host_.settings();  // a copy: loading writes back
  const bool autoSource = host_.autoSourceChecked();
  motionPage->load(settings);
  snapshotPage->load(settings, autoSource);
  videoPage->load(settings);
  overlaysPage->load(settings);
  emailMessagePage->load(settings);
  emailServerPage->load(settings, autoSource);
  ftpPage->load(settings);
  phonePage->load(settings);
  extrasPage->load(settings);
  homePage->load(settings);
  loading_ = false;
}

// The dialog opens 90 px right of and 5 px below the main window's corner. exec blocks until the
// dialog closes, by OK or by the close button, and every close hands the values over.
void ConfigDialog::execute(QPoint mainWindowTopLeft) {
  move(mainWindowTopLeft + QPoint(90, 5));
  exec();
  takeOverControls();
}

void ConfigDialog::selectPage(ConfigPage page) {
  switch (page) {
    case ConfigPage::kMotion:
      pages->setCurrentWidget(motionPage);
      break;
    case ConfigPage::kSnapshot:
      pages->setCurrentWidget(snapshotPage);
      break;
    case ConfigPage::kVideo:
      pages->setCurrentWidget(videoPage);
      break;
    case ConfigPage::kOverlays:
      pages->setCurrentWidget(overlaysPage);
      break;
    case ConfigPage::kMessage:
      // Selecting the outer tab first fires onPageShown with the old sub-page; switching the
      // sub-page then fires it again for the new one.
      pages->setCurrentWidget(emailTab);
      emailPages->setCurrentWidget(emailMessagePage);
      break;
    case ConfigPage::kServer:
      pages->setCurrentWidget(emailTab);
      emailPages->setCurrentWidget(emailServerPage);
      break;
    case ConfigPage::kFtp:
      pages->setCurrentWidget(ftpPage);
      break;
    case ConfigPage::kPhone:
      pages->setCurrentWidget(phonePage);
      break;
    case ConfigPage::kHome:
      pages->setCurrentWidget(homePage);
      break;
    case ConfigPage::kExtras:
      pages->setCurrentWidget(extrasPage);
      break;
  }
}

// The values closing the dialog takes over, in the order the timers and the
// status bar see them.
void ConfigDialog::takeOverControls() {
  // A reference, so each page's takeOver writes the live settings in place.
  Settings& settings = host_.settings();
  snapshotPage->takeOver(settings);
  videoPage->takeOver(settings);
  host_.setStatusPathText(settings.SnapFile);
  // The delay is held in milliseconds, so the factor is 1.
  host_.setTimerInterval(ConfigTimer::kBeforeSnap, intervalMs(settings.SnapshotDelayMs, 1));
  motionPage->takeOver(settings);
  host_.setTimerInterval(ConfigTimer::kAfterSnapDelay,
                         intervalMs(settings.SnapshotHoldSeconds, 1000));
  overlaysPage->takeOver(settings);
  host_.setTimerInterval(ConfigTimer::kFrames, framePeriodMs(settings.Fps));
  extrasPage->takeOver(settings);
  emailMessagePage->takeOver(settings);
  emailServerPage->takeOver(settings);
  // Held in minutes: 5 becomes 300'000 ms.
  host_.setTimerInterval(ConfigTimer::kEmailWait, intervalMs(settings.EmailWaitMinutes, 60'000));
  ftpPage->takeOver(settings);
  host_.setTimerInterval(ConfigTimer::kFtp, intervalMs(settings.FtpInhibitSeconds, 1000));
  phonePage->takeOver(settings);
  homePage->takeOver(settings);
  // The host hears of the change only after every page and timer has been updated.
  host_.settingsApplied();
}

void ConfigDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The preview is refreshed on each opening. No currentChanged fires for the tab already current,
  // so its on-show work is run here.
  refreshPreview();
  onPageShown();
}

// The dialog has no cancel button, so Escape does not close it.
void ConfigDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ConfigDialog::onPageShown() {
  // Only the Motion page, the FTP page and the two e-mail sub-pages have on-show work; other tabs
  // do nothing.
  QWidget* page = pages->currentWidget();
  if (page == motionPage) {
    onMotionPageShown();
  } else if (page == ftpPage) {
    ftpPage->onShown();
  } else if (page == emailTab) {
    if (emailPages->currentWidget() == emailMessagePage) {
      onEmailMessagePageShown();
    } else {
      onEmailServerPageShown();
    }
  }
}

void ConfigDialog::refreshPreview() {
  const Settings& settings = host_.settings();
  // With no active source nothing is grabbed, and the preview keeps its last picture.
  if (host_.sourceActive()) {
    QImage frame;
    host_.grabFrame(frame);
    if (frame.width() != kPreviewWidth || frame.height() != kPreviewHeight) {
      // Example: a 640x480 frame is scaled to 320x240.
      ResizeBilinear(frame, kPreviewWidth, kPreviewHeight);
    }
    if (settings.UseSnapOverlay || settings.UseManualSnapOverlay) {
      // Stamped when either the motion or the manual snapshot overlay is on in the stored
      // settings, using the clock's local time.
      StampOverlay(frame, settings.SnapOverlayFormat, settings, clock_.localNow());
    }
    motionPage->preview->setPicture(frame);
    // The stored motion area is drawn again over the new picture.
    areaEditor_->showStoredArea();
  }
  motionPage->areaHint->setEnabled(!motionPage->preview->picture().isNull());
  // A refresh runs on every show and after Apply, so Apply starts disabled until the next edit.
  applyButton->setEnabled(false);
  emailDebugMark->setVisible(debugCheck()->isChecked());
  const bool autoSource = host_.autoSourceChecked();
  snapshotPage->autoStartCheck->setEnabled(autoSource);
  videoPage->autoStartCheck->setEnabled(autoSource);
  // E-mail auto start requires both the source option and the stored AutoSnap, not the snapshot
  // page's unapplied box.
  emailServerPage->autoStartCheck->setEnabled(autoSource && settings.AutoSnap);
}

// Every page's change handler reaches this through context_. The sensitivity slider goes straight
// into the live settings, ahead of Apply, unlike other values.
void ConfigDialog::onCommonChange() {
  host_.settings().ChangeThreshold = motionPage->sensitivitySlider->value();
  emailDebugMark->setVisible(debugCheck()->isChecked());
  if (!videoPage->frameCounterCheck->isChecked()) {
    host_.clearFrameCounter();
  }
  applyButton->setEnabled(true);
  // Overwrite applies only when every snapshot is uploaded, so the box is usable only with that
  // radio chosen.
  ftpPage->overwriteCheck->setEnabled(ftpPage->everySnapshotRadio->isChecked());
}

void ConfigDialog::apply() {
  Settings& settings = host_.settings();
  settings.AutoSnap = snapshotPage->autoStartCheck->isChecked();
  settings.AutoVideo = videoPage->autoStartCheck->isChecked();
  // EmailServerPage::takeOver leaves AutoEmail alone, so only Apply writes it from the box.
  settings.AutoEmail = emailServerPage->autoStartCheck->isChecked();
  takeOverControls();
  // The overwrite choice is taken separately, after the general take-over.
  ftpPage->takeOverOverwrite(settings);
  host_.setFrameCounterVisible(settings.DebugMode);
  if (settings.DebugMode) {
    host_.setEmailButtonHint(QStringLiteral("Debug mode in operation."));
  }
  // The refresh also re-checks which auto-start boxes are usable against the newly stored
  // AutoSnap.
  refreshPreview();
  applyButton->setEnabled(false);
}

// Closing ends exec, and execute then takes the controls over.
void ConfigDialog::onOkClicked() { close(); }

void ConfigDialog::onMotionPageShown() {
  motionPage->areaHint->setEnabled(!motionPage->preview->picture().isNull());
  const OverlaysPage* overlays = overlaysPage;
  // The boxes are read rather than the settings, so an unapplied overlay choice already shows the
  // drag hint.
  motionPage->overlayDragHint->setVisible(overlays->motionSnapshotOverlayCheck->isChecked() ||
                                          overlays->manualSnapshotOverlayCheck->isChecked() ||
                                          overlays->motionVideoOverlayCheck->isChecked() ||
                                          overlays->manualVideoOverlayCheck->isChecked());
}

void ConfigDialog::onEmailMessagePageShown() {
  emailDebugMark->setVisible(host_.settings().DebugMode);
}

void ConfigDialog::onEmailServerPageShown() {
  emailDebugMark->setVisible(host_.settings().DebugMode);
}

// A test takes the values as typed, without applying them: a user who
// corrects the server and presses Test expects the correction to be tried.
void ConfigDialog::testEmail() {
  // A copy, so host settings stay untouched by a test.
  Settings values = host_.settings();
  emailMessagePage->takeOver(values);
  emailServerPage->takeOver(values);
  if (sendEmail) {
    // An empty result means no untrusted certificate was met, and nothing is offered.
    offerToTrust(values.EmailServer, sendEmail(values), emailServerPage->certificateEdit);
  }
}

// Shown the fingerprint, the user may pin the certificate; the field then
// holds it like anything typed, for Apply or OK.
void ConfigDialog::offerToTrust(const QString& server, const QString& sha256, QLineEdit* field) {
  // Nothing is asked for an empty fingerprint, and only Yes fills the field.
  if (!sha256.isEmpty() && ui_.showMessage(trustCertificateQuestion(server, sha256),
                                           MessageButtons::kYesNo) == MessageAnswer::kYes) {
    // For the e-mail field this fires textChanged, hence a common change, enabling Apply; the pin
    // is stored only when applied.
    field->setText(sha256);
  }
}

void ConfigDialog::testFtp() {
  // The file the settings name, not the last numbered or dated one.
  if (!nativeFileExists(host_.settings().SnapFile)) {
    ui_.showMessage(QStringLiteral("No file to upload!"));
    return;
  }
  Settings values = host_.settings();
  ftpPage->takeOver(values);
  // The overwrite choice is taken as well, as Apply does, so the test uploads the way the page
  // reads.
  ftpPage->takeOverOverwrite(values);
  if (sendFtp) {
    offerToTrust(values.FtpServer, sendFtp(values), ftpPage->certificateEdit);
  }
}

void ConfigDialog::testPhoneChannel(PhoneChannel channel) {
  Settings values = host_.settings();
  phonePage->takeOver(values);
  if (testPhone) {
    testPhone(channel, values);
  }
}

void ConfigDialog::setPreviewPicture(const QImage& frame) {
  // Shown as given: unlike refreshPreview, there is no rescale, overlay or area redraw.
  motionPage->preview->setPicture(frame);
}

}  // namespace vigilor
