#pragma once

#include "Alarm.h"
#include "AreaEditor.h"
#include "ConfigHost.h"
#include "DebugMode.h"
#include "EmailPages.h"
#include "ExtrasPage.h"
#include "FtpPage.h"
#include "MotionPage.h"
#include "OverlaysPage.h"
#include "PageContext.h"
#include "SnapshotPage.h"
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
class TForm2 : public QDialog, public SoundChoice, public DebugModeSource {
  Q_OBJECT

 public:
  TForm2(ConfigHost& host, Ui& ui, Clock& clock, QWidget* parent = nullptr);

  // The main window's part of opening: place the dialog by the main window's
  // top-left corner, show it modally, take the controls over when it closes.
  void execute(QPoint mainWindowTopLeft);
  void selectPage(ConfigPage page);

  void FormShow();
  void TrackBar1Change();
  void btnApplyClick();
  void Button2Click();
  void DrawAreaFrame() { areaEditor_->DrawAreaFrame(); }
  void TabSheet1Show();
  void TabSheet8Show();
  void TabSheet9Show();
  void Button1Click();
  void btnTestFTPClick();

  // The motion monitor's first frame and its indicator.
  void setPreviewPicture(const QImage& frame);
  void setIndicatorColour(const QColor& colour) { TabSheet1->setIndicatorColour(colour); }

  // The boxes other parts of the program read directly, and the file names
  // the main window's file commands keep in step.
  QCheckBox* cbDebug() const { return TabSheet7->cbDebug; }
  QCheckBox* cbSiren() const { return TabSheet7->cbSiren; }
  QCheckBox* cbUserSound() const { return TabSheet7->cbUserSound; }
  bool sirenChecked() const override { return cbSiren()->isChecked(); }
  bool userSoundChecked() const override { return cbUserSound()->isChecked(); }
  bool debugModeChecked() const override { return cbDebug()->isChecked(); }
  QLineEdit* edSnapFile() const { return TabSheet2->edSnapFile; }
  QLineEdit* edVideoFile() const { return TabSheet3->edVideoFile; }
  const AreaEditor& areaEditor() const { return *areaEditor_; }

  // What the e-mail and FTP "Test" buttons and the sound button run: the
  // main window's sending routines and the alarm. Unset, they do nothing.
  std::function<void()> sendEmail;
  std::function<void()> sendFtp;
  std::function<void()> playAlarm;

  QTabWidget* PageControl1;
  MotionPage* TabSheet1;
  SnapshotPage* TabSheet2;
  VideoPage* TabSheet3;
  OverlaysPage* TabSheet6;
  QWidget* TabSheet4;
  QTabWidget* PageControl2;
  EmailMessagePage* TabSheet8;
  EmailServerPage* TabSheet9;
  QLabel* Panel5;  // "Debug Mode" over the e-mail pages
  FtpPage* TabSheet5;
  ExtrasPage* TabSheet7;
  QPushButton* btnApply;
  QPushButton* Button2;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormCreate();
  void takeOverControls();
  void runPageShow();

  ConfigHost& host_;
  Ui& ui_;
  Clock& clock_;
  PageContext context_;
  bool loading_ = false;
  std::unique_ptr<AreaEditor> areaEditor_;  // made once the picture exists
};

}  // namespace vigilor
