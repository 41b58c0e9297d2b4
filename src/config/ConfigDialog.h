#pragma once

#include "AreaEditor.h"
#include "ConfigHost.h"
#include "DebugModeSource.h"
#include "EmailPages.h"
#include "ExtrasPage.h"
#include "FtpPage.h"
#include "HomePage.h"
#include "MotionPage.h"
#include "OverlaysPage.h"
#include "PageContext.h"
#include "PhonePage.h"
#include "SnapshotPage.h"
#include "SoundChoice.h"
#include "VideoPage.h"

#include <QDialog>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace vigilor {

class Clock;
class Ui;

// The configuration dialog. Created once; its controls are loaded from the
// settings once and from then on are the working copy of them, taken over
// on "Apply" and whenever the dialog closes. Each page is its own class with
// its own loading and take-over; this class holds what the pages share.
class ConfigDialog : public QDialog, public SoundChoice, public DebugModeSource {
  Q_OBJECT

 public:
  ConfigDialog(ConfigHost& host, Ui& ui, Clock& clock, QWidget* parent = nullptr);

  // The main window's part of opening: place the dialog by the main window's
  // top-left corner, show it modally, take the controls over when it closes.
  void execute(QPoint mainWindowTopLeft);
  void selectPage(ConfigPage page);

  void refreshPreview();
  void onCommonChange();
  void apply();
  void onOkClicked();
  void toggleAreaOutline() { areaEditor_->toggleOutline(); }
  void onMotionPageShown();
  void onEmailMessagePageShown();
  void onEmailServerPageShown();
  void testEmail();
  void testFtp();
  void offerToTrust(const QString& server, const QString& sha256, QLineEdit* field);
  // A Test button of the Phone page, with the values the page shows now.
  void testPhoneChannel(PhoneChannel channel);

  // The motion monitor's first frame and its indicator.
  void setPreviewPicture(const QImage& frame);
  void setIndicatorColour(const QColor& colour) { motionPage->setIndicatorColour(colour); }
  // A storage check has measured.
  void showStorageUse() { extrasPage->showStorageUse(); }

  // The boxes other parts of the program read directly, and the file names
  // and the compression box the main window keeps in step.
  QCheckBox* debugCheck() const { return extrasPage->debugCheck; }
  QCheckBox* sirenCheck() const { return extrasPage->sirenCheck; }
  QCheckBox* userSoundCheck() const { return extrasPage->userSoundCheck; }
  bool sirenChecked() const override { return sirenCheck()->isChecked(); }
  bool userSoundChecked() const override { return userSoundCheck()->isChecked(); }
  bool debugModeChecked() const override { return debugCheck()->isChecked(); }
  QLineEdit* snapshotFileEdit() const { return snapshotPage->fileEdit; }
  QLineEdit* videoFileEdit() const { return videoPage->fileEdit; }
  QCheckBox* askCodecCheck() const { return videoPage->askCodecCheck; }
  const AreaEditor& areaEditor() const { return *areaEditor_; }

  // What the e-mail and FTP "Test" buttons and the sound button run: the
  // main window's sending routines, with the values the pages show, and the
  // alarm. Unset, they do nothing.
  // They return the SHA-256 fingerprint of a server certificate that was
  // not trusted, which the Test then offers to pin; otherwise nothing.
  std::function<QString(const Settings&)> sendEmail;
  std::function<QString(const Settings&)> sendFtp;
  std::function<void()> playAlarm;
  std::function<void(PhoneChannel, const Settings&)> testPhone;

  QTabWidget* pages;
  MotionPage* motionPage;
  SnapshotPage* snapshotPage;
  VideoPage* videoPage;
  OverlaysPage* overlaysPage;
  QWidget* emailTab;
  QTabWidget* emailPages;
  EmailMessagePage* emailMessagePage;
  EmailServerPage* emailServerPage;
  QLabel* emailDebugMark;  // "Debug Mode" over the e-mail pages
  FtpPage* ftpPage;
  PhonePage* phonePage;
  ExtrasPage* extrasPage;
  HomePage* homePage;
  QPushButton* applyButton;
  QPushButton* okButton;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void loadControls();
  void takeOverControls();
  void onPageShown();

  ConfigHost& host_;
  Ui& ui_;
  Clock& clock_;
  PageContext context_;
  bool loading_ = false;
  std::unique_ptr<AreaEditor> areaEditor_;  // made once the picture exists
};

}  // namespace vigilor
