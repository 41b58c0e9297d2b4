#include "ConfigDialogFixture.h"
#include "DisplayText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSpinBox>

namespace vigilor {
namespace {

using test::ConfigDialogFixture;
using test::TestVideoDevices;

const QColor kRed(255, 0, 0);

using ConfigDialogTest = ConfigDialogFixture;

TEST_F(ConfigDialogTest, ControlsShowTheLoadedSettings) {
  createDialog(
      "[Vigilor]\nSensitivity=120\n[Motion]\nAfterSnap=3\nIncSnap=1\nBeforeSnapDelayTime=250\n"
      "[Video]\nFps=16\nDelay=3600\n[Email]\nWait=1\n1st=0\nLogin=1\nBody=line one|line two\n"
      "[FTP]\nEvery=1\nInhibit=61\n[Extras]\nUserSound=1\nSound=/tmp/a.wav\n");
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vigilor Configuration"));
  EXPECT_EQ(dialog->size(), QSize(348, 417));
  EXPECT_EQ(dialog->PageControl1->currentWidget(), dialog->TabSheet1);
  QStringList tabs;
  for (int i = 0; i < dialog->PageControl1->count(); ++i) tabs << dialog->PageControl1->tabText(i);
  EXPECT_EQ(tabs.join(QLatin1Char(',')),
            QStringLiteral("Motion,Snapshot,Video,Overlays,E-mail,FTP,Extras"));
  EXPECT_EQ(dialog->PageControl2->tabText(1), QStringLiteral("Server && Timing"));

  EXPECT_EQ(dialog->TabSheet1->TrackBar1->value(), 120);
  EXPECT_EQ(dialog->TabSheet2->spSnapWait->value(), 5) << "a spin box clamps to its range";
  EXPECT_EQ(dialog->TabSheet2->Panel1->text(), QStringLiteral("00:00:05"));
  EXPECT_EQ(dialog->TabSheet2->spDelay->value(), 250);
  EXPECT_TRUE(dialog->TabSheet2->rbIncSnap->isChecked());
  EXPECT_EQ(dialog->TabSheet3->spFps->value(), 16);
  EXPECT_EQ(dialog->TabSheet3->Panel2->text(), QStringLiteral("01:00:00"));
  EXPECT_EQ(dialog->TabSheet5->Panel3->text(), QStringLiteral("00:01:01"));
  // Loading a box or radio button runs its handler, so the enabling follows.
  EXPECT_TRUE(dialog->TabSheet9->rbEmailWait->isChecked());
  EXPECT_TRUE(dialog->TabSheet9->spEmailWait->isEnabled());
  EXPECT_TRUE(dialog->TabSheet9->edEmailUser->isEnabled());
  EXPECT_TRUE(dialog->TabSheet5->cbFTPOverwrite->isEnabled());
  EXPECT_TRUE(dialog->TabSheet7->edSound->isEnabled());
  EXPECT_EQ(dialog->TabSheet7->edSound->text(), QStringLiteral("/tmp/a.wav"));
}

TEST_F(ConfigDialogTest, AStoredSensitivityOutsideTheSliderBecomesItsBound) {
  createDialog("[Vigilor]\nSensitivity=5\n");
  EXPECT_EQ(dialog->TabSheet1->TrackBar1->value(), 10);
  EXPECT_EQ(settings().Sensitivity, 10);
}

TEST_F(ConfigDialogTest, OkTakesOverEverythingButTheFourApplyOnlyBoxes) {
  createDialog("[Source]\nAuto=1\nItem=-1\n[Auto]\nVideo=0\n");
  ASSERT_TRUE(form->sourceAuto());
  openAndClose([&] {
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->btnApply->isEnabled()) << "every showing disables Apply";
    dialog->TabSheet5->rbFTPEvery->setChecked(true);
    dialog->TabSheet5->cbFTPOverwrite->setChecked(true);
    dialog->TabSheet3->cbStartVidAuto->setChecked(true);
    dialog->TabSheet3->edVideoFile->setText(QStringLiteral("/tmp/new.avi"));
    dialog->TabSheet8->edEmailTo->setText(QStringLiteral("me@example.org"));
    dialog->TabSheet8->Memo1->setPlainText(QStringLiteral("a\nb"));
    dialog->TabSheet6->cbTransp->setChecked(true);  // no handler, still taken over
    EXPECT_TRUE(dialog->btnApply->isEnabled());
  });
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(settings().VideoFile, QStringLiteral("/tmp/new.avi"));
  EXPECT_EQ(settings().EmailTo, QStringLiteral("me@example.org"));
  EXPECT_EQ(settings().EmailBody, QStringLiteral("a\r\nb"));
  EXPECT_TRUE(settings().FtpEvery);
  EXPECT_TRUE(settings().OverlayTransparent);
  EXPECT_FALSE(settings().FtpOverwrite);
  EXPECT_FALSE(settings().AutoVideo);
  // The boxes keep their state as the working copy, and Apply takes them.
  EXPECT_TRUE(dialog->TabSheet5->cbFTPOverwrite->isChecked());
  openAndClose([&] { dialog->btnApplyClick(); });
  EXPECT_TRUE(settings().FtpOverwrite);
  EXPECT_TRUE(settings().AutoVideo);
}

TEST_F(ConfigDialogTest, TheSliderTakesEffectAtOnce) {
  createDialog();
  dialog->TabSheet1->TrackBar1->setValue(222);
  EXPECT_EQ(settings().Sensitivity, 222);
}

TEST_F(ConfigDialogTest, FrameTimerFromTheFpsBox) {
  createDialog();
  struct Case {
    QString text;
    std::uint32_t fps;
    std::uint32_t intervalMs;
  };
  const Case cases[] = {{QStringLiteral("15"), 15, 67},
                        {QStringLiteral("16"), 16, 62},
                        {QStringLiteral("30"), 30, 33},
                        {QStringLiteral("abc"), 1, 1000},
                        {QString(), 1, 1000}};
  auto* line = dialog->TabSheet3->spFps->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  for (const Case& c : cases) {
    line->setText(c.text);
    dialog->btnApplyClick();
    EXPECT_EQ(settings().Fps, c.fps) << c.text.toStdString();
    EXPECT_EQ(form->FramesTimer.intervalMs(), c.intervalMs) << c.text.toStdString();
  }
}

TEST_F(ConfigDialogTest, TimerIntervalsBeyond32BitsBecomeTheLongest) {
  createDialog();
  dialog->TabSheet9->spEmailWait->setValue(999'999);
  dialog->TabSheet2->spSnapWait->setValue(99'999'999);
  dialog->TabSheet2->spDelay->setValue(40);
  dialog->TabSheet5->spFTPInhibit->setValue(7);
  dialog->btnApplyClick();
  EXPECT_EQ(form->EmailWaitTimer.intervalMs(), 4'294'967'295u);
  EXPECT_EQ(form->AfterSnapDelayTimer.intervalMs(), 4'294'967'295u);
  EXPECT_EQ(form->BeforeSnapTimer.intervalMs(), 40u);
  EXPECT_EQ(form->FTPTimer.intervalMs(), 7000u);
  EXPECT_EQ(settings().EmailWaitMinutes, 999'999);
}

TEST_F(ConfigDialogTest, AutoStartBoxesFollowTheRememberedSource) {
  createDialog("[Auto]\nSnap=1\nVideo=1\nEmail=1\n");
  ASSERT_FALSE(form->sourceAuto());
  EXPECT_FALSE(dialog->TabSheet2->cbStartSnapAuto->isChecked());
  EXPECT_FALSE(dialog->TabSheet2->cbStartSnapAuto->isEnabled());
  openAndClose([&] {
    EXPECT_TRUE(dialog->TabSheet3->cbStartVidAuto->isChecked());
    EXPECT_FALSE(dialog->TabSheet3->cbStartVidAuto->isEnabled());
    EXPECT_FALSE(dialog->TabSheet9->cbStartEmailAuto->isEnabled());
    dialog->btnApplyClick();
  });
  EXPECT_TRUE(settings().AutoVideo);
  EXPECT_FALSE(settings().AutoSnap);
}

TEST_F(ConfigDialogTest, DebugBoxIsReadAtOnceAndAppliedToTheMainWindow) {
  createDialog();
  bool debugWhenSent = false;
  dialog->sendEmail = [&] { debugWhenSent = dialog->cbDebug()->isChecked(); };
  dialog->cbDebug()->setChecked(true);
  EXPECT_TRUE(dialog->Panel5->isVisibleTo(dialog->TabSheet4));
  dialog->TabSheet8->Button1->click();
  EXPECT_TRUE(debugWhenSent);
  EXPECT_FALSE(settings().DebugMode);

  dialog->btnApplyClick();
  EXPECT_TRUE(settings().DebugMode);
  EXPECT_TRUE(form->widgets().Panel7->isVisibleTo(form.get()));
  EXPECT_EQ(form->widgets().btnEmail->toolTip(), QStringLiteral("Debug mode in operation."));
  dialog->cbDebug()->setChecked(false);
  dialog->btnApplyClick();
  EXPECT_FALSE(form->widgets().Panel7->isVisibleTo(form.get()));
}

// The alarm reads the sound boxes as they stand, applied or not.
TEST_F(ConfigDialogTest, SoundButtonPlaysWhatTheBoxesShow) {
  createDialog();
  dialog->cbSiren()->setChecked(true);
  dialog->TabSheet7->btnSound->click();
  ASSERT_TRUE(test::waitUntil([this] { return !sound.playingInBackground(); }, 10000));
  EXPECT_EQ(heard.heard().size(), 1);
  EXPECT_FALSE(settings().UseSiren);
}

TEST_F(ConfigDialogTest, UntickingTheFrameCounterClearsIt) {
  createDialog();
  form->widgets().Panel7->setText(QStringLiteral("12"));
  dialog->TabSheet3->cbShowFrames->setChecked(false);
  EXPECT_TRUE(form->widgets().Panel7->text().isEmpty());
}

TEST_F(ConfigDialogTest, EnablingRules) {
  createDialog();
  ExtrasPage& extras = *dialog->TabSheet7;
  extras.cbUserSound->setChecked(true);
  EXPECT_TRUE(extras.edSound->isEnabled());
  EXPECT_TRUE(extras.btnBrowseSound->isEnabled());
  extras.cbSiren->setChecked(true);
  EXPECT_FALSE(extras.cbUserSound->isChecked());
  EXPECT_FALSE(extras.edSound->isEnabled());
  EXPECT_FALSE(extras.btnBrowseSound->isEnabled());
  extras.cbSiren->setChecked(false);
  EXPECT_FALSE(extras.cbUserSound->isChecked()) << "both may be unticked";

  EmailServerPage& server = *dialog->TabSheet9;
  const QList<QWidget*> wait{server.spEmailWait, server.Label25, server.cbMaxEmail,
                             server.spMaxEmail, server.Label26};
  server.rbEmailWait->setChecked(true);
  for (QWidget* w : wait) EXPECT_TRUE(w->isEnabled());
  server.rbEmailSnap1st->setChecked(true);
  for (QWidget* w : wait) EXPECT_FALSE(w->isEnabled());
  const QList<QWidget*> login{server.Label12, server.Label13, server.edEmailUser,
                              server.edEmailPass, server.cbRemEmailPass};
  server.cbEmailLogin->setChecked(true);
  for (QWidget* w : login) EXPECT_TRUE(w->isEnabled());
  server.cbEmailLogin->setChecked(false);
  for (QWidget* w : login) EXPECT_FALSE(w->isEnabled());

  FtpPage& ftpPage = *dialog->TabSheet5;
  EXPECT_FALSE(ftpPage.cbFTPOverwrite->isEnabled());
  ftpPage.rbFTPEvery->setChecked(true);
  EXPECT_TRUE(ftpPage.cbFTPOverwrite->isEnabled());
  ftpPage.rbFTP1st->setChecked(true);
  EXPECT_FALSE(ftpPage.cbFTPOverwrite->isEnabled());
}

TEST_F(ConfigDialogTest, FtpNeedsAllFourServerDetails) {
  createDialog();
  FtpPage& ftpPage = *dialog->TabSheet5;
  ftpPage.edFTPServer->setText(QStringLiteral("127.0.0.1"));
  ftpPage.edFTPUser->setText(QStringLiteral("cam"));
  ftpPage.edFTPPass->setText(QStringLiteral("secret"));
  ftpPage.cbFTP->setChecked(true);  // directory still empty
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Server details not complete!")});
  EXPECT_FALSE(ftpPage.cbFTP->isChecked());
  ftpPage.edFTPDirectory->setText(QStringLiteral("pub"));
  ftpPage.cbFTP->setChecked(true);
  EXPECT_TRUE(ftpPage.cbFTP->isChecked());
  EXPECT_EQ(ui.messages.size(), 1);
}

TEST_F(ConfigDialogTest, LeavingTheFtpDirectoryEndsItWithASlash) {
  createDialog();
  FtpPage& ftpPage = *dialog->TabSheet5;
  for (const auto& [typed, kept] :
       {std::pair{"", "/"}, std::pair{"pub", "pub/"}, std::pair{"pub/", "pub/"}}) {
    ftpPage.edFTPDirectory->setText(QString::fromUtf8(typed));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(ftpPage.edFTPDirectory, &out);
    EXPECT_EQ(ftpPage.edFTPDirectory->text(), QString::fromUtf8(kept));
  }
}

TEST_F(ConfigDialogTest, FtpTestNeedsTheSnapshotFileItself) {
  createDialog();
  int uploads = 0;
  dialog->sendFtp = [&] { ++uploads; };
  settings().SnapFile = dir.path(QStringLiteral("snap.jpg"));
  test::TempDir::writeBytes(dir.path(QStringLiteral("snap0001.jpg")), "x");
  dialog->TabSheet5->btnTestFTP->click();
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("No file to upload!")});
  EXPECT_EQ(uploads, 0);
  test::TempDir::writeBytes(settings().SnapFile, "x");
  dialog->TabSheet5->btnTestFTP->click();
  EXPECT_EQ(uploads, 1);
}

TEST_F(ConfigDialogTest, IncrementCounterSurvivesLoadingAndIsResetByNameChanges) {
  createDialog("[Vigilor]\nSnapNumber=7\n[Motion]\nIncSnap=1\n");
  EXPECT_EQ(settings().SnapNumber, 7);
  openAndClose([&] {
    EXPECT_EQ(settings().SnapNumber, 7) << "opening neither asks nor resets";
    ui.answers = {MessageAnswer::No};
    dialog->edSnapFile()->setText(QStringLiteral("/tmp/a.jpg"));
    EXPECT_EQ(settings().SnapNumber, 7);
    ui.answers = {MessageAnswer::Yes};
    dialog->edSnapFile()->setText(QStringLiteral("/tmp/b.jpg"));
    EXPECT_EQ(settings().SnapNumber, 0);
  });
  ASSERT_EQ(ui.messages.size(), 2);
  EXPECT_EQ(ui.messages[0].text, QStringLiteral("Do you want to reset the increment counter?"));
  EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(ui.messages[0].position, dialog->pos() + QPoint(100, 50));

  // The file command changes the name while the dialog is hidden: no question.
  settings().SnapNumber = 3;
  ui.fileAnswers = {dir.path(QStringLiteral("c.jpg"))};
  form->Snapshotfilename1Click();
  EXPECT_EQ(dialog->edSnapFile()->text(), dir.path(QStringLiteral("c.jpg")));
  EXPECT_EQ(settings().SnapNumber, 0);
  EXPECT_EQ(ui.messages.size(), 2);
}

// The dialog's video file edit always shows the file the menu command chose.
TEST_F(ConfigDialogTest, TheVideoFileCommandKeepsTheEditInStep) {
  createDialog();
  ui.fileAnswers = {dir.path(QStringLiteral("door.avi"))};
  form->Videofilename1Click();
  EXPECT_EQ(settings().VideoFile, dir.path(QStringLiteral("door.avi")));
  EXPECT_EQ(dialog->edVideoFile()->text(), dir.path(QStringLiteral("door.avi")));
}

TEST_F(ConfigDialogTest, OverwriteModeResetsTheCounterSilently) {
  createDialog("[Vigilor]\nSnapNumber=7\n");
  openAndClose([&] { dialog->edSnapFile()->setText(QStringLiteral("/tmp/x.jpg")); });
  EXPECT_EQ(settings().SnapNumber, 0);
  EXPECT_TRUE(ui.messages.isEmpty());
  settings().SnapNumber = 4;
  dialog->TabSheet2->btnReset->click();
  EXPECT_EQ(settings().SnapNumber, 0);
}

TEST_F(ConfigDialogTest, ShiftLowersTheSnapshotWaitUntilTheBoxIsLeft) {
  createDialog();
  SpinEdit* spin = dialog->TabSheet2->spSnapWait;
  QLabel* readout = dialog->TabSheet2->Panel1;
  spin->setValue(5);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(spin, &down);
  EXPECT_EQ(spin->value(), 5) << "without Shift the minimum holds";
  QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
  QApplication::sendEvent(spin, &shiftDown);
  EXPECT_EQ(spin->value(), 4);
  EXPECT_EQ(readout->text(), QStringLiteral("00:00:04"));
  EXPECT_TRUE(readout->styleSheet().contains(QStringLiteral("red")));
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::ShiftModifier);
  QApplication::sendEvent(spin, &up);
  EXPECT_EQ(spin->value(), 4) << "the value stays until the box is left";
  dialog->btnApplyClick();
  EXPECT_EQ(settings().AfterSnapWait, 4);
  EXPECT_EQ(form->AfterSnapDelayTimer.intervalMs(), 4000u);
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(spin, &out);
  EXPECT_EQ(spin->value(), 5);
  EXPECT_FALSE(readout->styleSheet().contains(QStringLiteral("red")));
}

TEST_F(ConfigDialogTest, DurationReadouts) {
  createDialog();
  dialog->TabSheet3->spVideoDelay->setValue(99'999'999);
  EXPECT_EQ(dialog->TabSheet3->Panel2->text(), QStringLiteral("27777:46:39"));
  dialog->TabSheet5->spFTPInhibit->setValue(10);
  EXPECT_EQ(dialog->TabSheet5->Panel3->text(), QStringLiteral("00:00:10"));
}

TEST_F(ConfigDialogTest, BrowseButtonsWriteTheirSettingAtOnce) {
  createDialog();
  settings().SnapFile = QStringLiteral("/srv/cam/door.jpg");
  ui.fileAnswers = {QStringLiteral("/srv/cam/gate.jpg"), QStringLiteral("/srv/v.avi"),
                    QStringLiteral("/srv/bell.wav"), QStringLiteral("/srv/notify.sh")};
  dialog->TabSheet2->btnSnapBrowse->click();
  dialog->TabSheet3->btnVidBrowse->click();
  dialog->TabSheet7->cbUserSound->setChecked(true);
  dialog->TabSheet7->btnBrowseSound->click();
  dialog->TabSheet7->btnAppBrowse->click();
  ASSERT_EQ(ui.fileDialogs.size(), 4);
  EXPECT_EQ(ui.fileDialogs[0].initialDir, QStringLiteral("/srv/cam"));
  EXPECT_EQ(ui.fileDialogs[0].fileName, QStringLiteral("/srv/cam/door.jpg"));
  EXPECT_EQ(ui.fileDialogs[0].filter, QStringLiteral("JPEG (*.jpg)|*.jpg"));
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, QStringLiteral(".jpg"));
  EXPECT_EQ(ui.fileDialogs[1].filter, QStringLiteral("AVI Files (*.avi)|*.avi"));
  EXPECT_EQ(ui.fileDialogs[1].defaultExtension, QStringLiteral(".avi"));
  EXPECT_EQ(ui.fileDialogs[2].filter, QStringLiteral("WAVE Files (*.wav)|*.wav"));
  EXPECT_EQ(ui.fileDialogs[2].initialDir, dir.path());
  EXPECT_EQ(ui.fileDialogs[3].initialDir, dir.path());

  EXPECT_EQ(settings().SnapFile, QStringLiteral("/srv/cam/gate.jpg"));
  EXPECT_EQ(form->widgets().statusPanel0->text(), QStringLiteral("/srv/cam/gate.jpg"));
  EXPECT_EQ(settings().VideoFile, QStringLiteral("/srv/v.avi"));
  EXPECT_EQ(dialog->edVideoFile()->text(), QStringLiteral("/srv/v.avi"));
  EXPECT_EQ(settings().SoundFile, QStringLiteral("/srv/bell.wav"));
  EXPECT_EQ(settings().AppFile, QStringLiteral("/srv/notify.sh"));
  EXPECT_EQ(dialog->TabSheet7->edAppFile->text(), QStringLiteral("/srv/notify.sh"));
}

TEST_F(ConfigDialogTest, FontAndBackgroundDialogsWriteAtOnce) {
  createDialog("[TimeLine]\nColour=clBtnFace\n");
  FontChoice font;
  font.family = QStringLiteral("Liberation Mono");
  font.pointSize = 14;
  font.bold = true;
  font.underline = true;
  font.colour = QColor(1, 2, 3);
  ui.fontAnswers = {font};
  dialog->TabSheet6->Button3->click();
  ASSERT_EQ(ui.fontDialogs.size(), 1);
  EXPECT_EQ(ui.fontDialogs[0].family, QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(settings().OverlayFontName, QStringLiteral("Liberation Mono"));
  EXPECT_EQ(settings().OverlayFontSize, 14);
  EXPECT_EQ(settings().OverlayFontStyle, kFontBold | kFontUnderline);
  EXPECT_EQ(settings().OverlayTextColour, 0x00030201u);
  EXPECT_TRUE(dialog->btnApply->isEnabled());

  ui.colourAnswers = {QColor(0, 128, 255)};
  dialog->TabSheet6->Button4->click();
  EXPECT_EQ(settings().OverlayBackColour, 0x00FF8000u);
  // A cancelled dialog changes nothing; the chosen values are the next start.
  dialog->TabSheet6->Button4->click();
  EXPECT_EQ(ui.colourDialogs.last(), QColor(0, 128, 255));
  EXPECT_EQ(settings().OverlayBackColour, 0x00FF8000u);
}

TEST_F(ConfigDialogTest, UnchangedSystemColoursKeepTheirStoredValue) {
  createDialog("[TimeLine]\nColour=clBtnFace\n");
  const ColourValue stored = settings().OverlayTextColour;
  FontChoice font = {};
  ui.fontAnswers = {};
  dialog->TabSheet6->Button3->click();  // cancelled
  ASSERT_EQ(ui.fontDialogs.size(), 1);
  font = ui.fontDialogs[0];
  ui.fontAnswers = {font};  // OK without changing anything
  dialog->TabSheet6->Button3->click();
  EXPECT_EQ(settings().OverlayTextColour, stored);
  EXPECT_GE(stored, 0xFF000000u);
}

TEST_F(ConfigDialogTest, ConfigureMenuOpensTheChosenPage) {
  createDialog();
  QWidget* outer = nullptr;
  QWidget* inner = nullptr;
  openAndClose(
      [&] {
        outer = dialog->PageControl1->currentWidget();
        inner = dialog->PageControl2->currentWidget();
      },
      [&] { form->widgets().Server1->trigger(); });
  EXPECT_EQ(outer, dialog->TabSheet4);
  EXPECT_EQ(inner, dialog->TabSheet9);
  // The button opens on the page last shown.
  openAndClose([&] { outer = dialog->PageControl1->currentWidget(); });
  EXPECT_EQ(outer, dialog->TabSheet4);
  openAndClose([&] { outer = dialog->PageControl1->currentWidget(); },
               [&] { form->widgets().ConfigureSound1->trigger(); });
  EXPECT_EQ(outer, dialog->TabSheet7);
  EXPECT_EQ(dialog->pos(), form->pos() + QPoint(90, 5));
}

TEST_F(ConfigDialogTest, DebugMarksFollowTheAppliedSetting) {
  createDialog("[Extras]\nDebug=1\n");
  openAndClose([&] { EXPECT_TRUE(dialog->TabSheet5->Label34->isVisible()); },
               [&] { form->ConfigureFTP1Click(); });
  openAndClose([&] { EXPECT_TRUE(dialog->Panel5->isVisible()); }, [&] { form->Message1Click(); });
  dialog->cbDebug()->setChecked(false);
  dialog->btnApplyClick();
  openAndClose([&] { EXPECT_FALSE(dialog->TabSheet5->Label34->isVisible()); },
               [&] { form->ConfigureFTP1Click(); });
}

TEST_F(ConfigDialogTest, WithoutASourceThePreviewStaysEmpty) {
  createDialog();
  openAndClose([&] {
    EXPECT_TRUE(dialog->TabSheet1->Image1->picture().isNull());
    EXPECT_FALSE(dialog->TabSheet1->Label21->isEnabled());
  });
}

// ---- preview and area editor ------------------------------------------------

struct PreviewTest : ConfigDialogFixture {
  void SetUp() override {
    createDialog();
    openDevice(TestVideoDevices::fedName());
    ASSERT_TRUE(video->isActive());
  }
  void feed(const QImage& frame) {
    ASSERT_TRUE(devices.feed->push(frame));
    QImage grabbed;
    ASSERT_TRUE(test::waitUntil([&] {
      return form->GrabFrame(grabbed) && grabbed.size() == frame.size() &&
             grabbed.pixelColor(0, 0) == frame.pixelColor(0, 0);
    }));
  }
  QImage picture() const { return dialog->TabSheet1->Image1->picture(); }
  void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers, QPoint at) {
    PreviewImage* image = dialog->TabSheet1->Image1;
    QMouseEvent event(type, QPointF(at), image->mapToGlobal(QPointF(at)), button, buttons,
                      modifiers);
    QApplication::sendEvent(image, &event);
  }
};

TEST_F(PreviewTest, ShowsTheFrameScaledWithTheStoredAreaOutlined) {
  QImage frame(640, 480, QImage::Format_BGR888);
  frame.fill(QColor(40, 80, 120));
  feed(frame);
  settings().AreaX1 = 10;
  settings().AreaY1 = 20;
  settings().AreaX2 = 100;
  settings().AreaY2 = 200;
  dialog->FormShow();
  const QImage shown = picture();
  ASSERT_EQ(shown.size(), QSize(320, 240));
  EXPECT_TRUE(dialog->TabSheet1->Label21->isEnabled());
  EXPECT_EQ(shown.pixelColor(50, 100), QColor(40, 80, 120));
  EXPECT_EQ(shown.pixelColor(10, 20), QColor(255 - 40, 255 - 80, 255 - 120));
  EXPECT_EQ(shown.pixelColor(11, 20), QColor(40, 80, 120)) << "dotted";
  // Drawing the same outline again restores the picture.
  dialog->DrawAreaFrame();
  EXPECT_EQ(picture().pixelColor(10, 20), QColor(40, 80, 120));
}

TEST_F(PreviewTest, SnapshotOverlayIsStampedOnThePreview) {
  QImage frame(320, 240, QImage::Format_BGR888);
  frame.fill(Qt::black);
  feed(frame);
  settings().AreaX1 = settings().AreaX2 = 300;  // keep the outline away
  settings().OverlayX = 0;
  settings().OverlayY = 0;
  dialog->FormShow();
  EXPECT_EQ(picture().pixelColor(1, 1), QColor(Qt::black)) << "no overlay switched on";
  settings().UseManualSnapOverlay = true;
  dialog->FormShow();
  EXPECT_EQ(picture().pixelColor(1, 1), QColor(0, 0, 255)) << "the blue text background";
}

TEST_F(PreviewTest, AreaMarkedRightToLeftIsStoredAsMarked) {
  QImage frame(320, 240, QImage::Format_BGR888);
  frame.fill(QColor(10, 10, 10));
  feed(frame);
  dialog->FormShow();
  const QImage before = picture();
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, {300, 200});
  EXPECT_EQ(settings().AreaX1, 300);
  EXPECT_EQ(settings().AreaY1, 200);
  EXPECT_TRUE(dialog->areaEditor().areaDragging());
  mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, {50, 30});
  EXPECT_EQ(picture().pixelColor(50, 30), QColor(245, 245, 245)) << "outline follows";
  // Releasing with Shift held keeps the marking going.
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, {50, 30});
  EXPECT_TRUE(dialog->areaEditor().areaDragging());
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, {-5, 30});
  EXPECT_FALSE(dialog->areaEditor().areaDragging());
  EXPECT_EQ(settings().AreaX2, -5) << "stored as it comes; the comparison clips it";
  EXPECT_EQ(settings().AreaY2, 30);
  EXPECT_EQ(settings().AreaX1, 300);
  // The old outline (the stored default area) was erased on button-down.
  EXPECT_EQ(picture().pixelColor(0, 0), before.pixelColor(2, 2));
}

TEST_F(PreviewTest, ShiftDragMovesTheOverlayOnlyWithTheLeftButton) {
  QImage frame(320, 240, QImage::Format_BGR888);
  frame.fill(Qt::black);
  feed(frame);
  settings().OverlayX = 40;
  settings().OverlayY = 60;
  const int x1 = settings().AreaX1;
  mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier, {50, 70});
  mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, Qt::ShiftModifier, {90, 100});
  EXPECT_EQ(settings().OverlayX, 40);
  EXPECT_EQ(settings().OverlayY, 60);
  EXPECT_EQ(settings().AreaX1, x1) << "nothing marked";
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, {50, 70});
  mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier, {90, 100});
  EXPECT_EQ(settings().OverlayX, 80);
  EXPECT_EQ(settings().OverlayY, 90);
  EXPECT_FALSE(dialog->btnApply->isEnabled()) << "every refresh disables Apply";
}

TEST_F(PreviewTest, FirstFrameOfTheMonitorAndTheIndicator) {
  QImage frame(64, 48, QImage::Format_BGR888);
  frame.fill(QColor(10, 40, 200));
  feed(frame);
  clock.advance(250);
  EXPECT_EQ(picture().size(), QSize(64, 48)) << "the first reference, as grabbed";
  frame.fill(QColor(250, 40, 200));
  feed(frame);
  clock.advance(250);
  EXPECT_EQ(dialog->TabSheet1->indicatorColour(), kRed);
  clock.advance(100);
  EXPECT_EQ(dialog->TabSheet1->indicatorColour(), QColor(192, 192, 192));
}

TEST_F(PreviewTest, Label33ShowsWithAnyOverlayBox) {
  dialog->TabSheet6->cbVidOverlay->setChecked(true);
  dialog->TabSheet1Show();
  EXPECT_TRUE(dialog->TabSheet1->Label33->isVisibleTo(dialog->TabSheet1));
  dialog->TabSheet6->cbVidOverlay->setChecked(false);
  dialog->TabSheet1Show();
  EXPECT_FALSE(dialog->TabSheet1->Label33->isVisibleTo(dialog->TabSheet1));
}

}  // namespace
}  // namespace vigilor
