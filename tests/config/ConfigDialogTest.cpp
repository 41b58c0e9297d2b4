/*
 * Tests the configuration dialog inside the real main window. Each test builds the window from an
 * ini text and creates the dialog through the fixture. Controls are changed inside the dialog's
 * modal loop with `openAndClose`, which then presses OK. The tests check which settings,
 * main-window timers and widgets take over the values, how controls enable one another, where
 * controls sit, and what the scripted `ui` recorded as messages and as file, font or colour
 * dialogs. `settings()` is the main window's own object: some controls write to it at once, others
 * only on OK or `apply`. `PreviewTest` feeds a test camera so that the motion page's preview and
 * its mouse-driven area editing can be checked.
 */
#include "ConfigDialogFixture.h"
#include "DisplayText.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>

#include <utility>
#include <vector>

namespace vigilor {
namespace {

using test::ConfigDialogFixture;
using test::TestVideoDevices;

// The colour the motion page's indicator takes when a comparison finds motion.
const QColor kRed(255, 0, 0);

using ConfigDialogTest = ConfigDialogFixture;

TEST_F(ConfigDialogTest, ControlsShowTheLoadedSettings) {
  createDialog(
      "[Vigilor]\nSensitivity=120\n[Motion]\nAfterSnap=3\nIncSnap=1\nBeforeSnapDelayTime=250\n"
      "[Video]\nFps=16\nDelay=3600\n[Email]\nWait=1\n1st=0\nLogin=1\nBody=line one|line two\n"
      "[FTP]\nEvery=1\nInhibit=61\n[Extras]\nUserSound=1\nSound=/tmp/a.wav\n");
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vigilor Configuration"));
  // The dialog has a fixed size.
  EXPECT_EQ(dialog->size(), QSize(348, 485));
  // Unless customised, a window manager adds minimise and maximise.
  EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_EQ(dialog->pages->currentWidget(), dialog->motionPage);
  QStringList tabs;
  for (int i = 0; i < dialog->pages->count(); ++i) tabs << dialog->pages->tabText(i);
  // The tab order the dialog must keep.
  EXPECT_EQ(tabs.join(QLatin1Char(',')),
            QStringLiteral("Motion,Snapshot,Video,Overlays,E-mail,FTP,Phone,Extras,Home"));
  // `&&` shows a single ampersand, since a lone `&` would mark a keyboard mnemonic.
  EXPECT_EQ(dialog->emailPages->tabText(1), QStringLiteral("Server && Timing"));

  EXPECT_EQ(dialog->motionPage->sensitivitySlider->value(), 120);
  // No 5 is stored; the spin box clamps to its range, and 5 is the smallest value it allows.
  EXPECT_EQ(dialog->snapshotPage->holdSecondsSpin->value(), 5) << "a spin box clamps to its range";
  EXPECT_EQ(dialog->snapshotPage->holdReadout->text(), QStringLiteral("00:00:05"));
  EXPECT_EQ(dialog->snapshotPage->delayMsSpin->value(), 250);
  EXPECT_TRUE(dialog->snapshotPage->incrementRadio->isChecked());
  EXPECT_EQ(dialog->videoPage->fpsSpin->value(), 16);
  // 3600 seconds shown as one hour; the readout below shows 61 s as one minute and one second.
  EXPECT_EQ(dialog->videoPage->delayReadout->text(), QStringLiteral("01:00:00"));
  EXPECT_EQ(dialog->ftpPage->inhibitReadout->text(), QStringLiteral("00:01:01"));
  // Loading a box or radio button runs its handler, so the enabling follows.
  EXPECT_TRUE(dialog->emailServerPage->waitRadio->isChecked());
  EXPECT_TRUE(dialog->emailServerPage->waitMinutesSpin->isEnabled());
  EXPECT_TRUE(dialog->emailServerPage->userEdit->isEnabled());
  EXPECT_TRUE(dialog->ftpPage->overwriteCheck->isEnabled());
  EXPECT_TRUE(dialog->extrasPage->soundFileEdit->isEnabled());
  EXPECT_EQ(dialog->extrasPage->soundFileEdit->text(), QStringLiteral("/tmp/a.wav"));
}

// A caption runs under the control beside it when the two overlap; the
// dialog's fixed layout has to leave room for every caption's text.
TEST_F(ConfigDialogTest, NoCaptionIsHiddenUnderAControl) {
  createDialog();
  QStringList covered;
  for (const QLabel* label : dialog->findChildren<QLabel*>()) {
    // Hidden, empty, word-wrapped and picture labels are skipped, since their text is not one line
    // drawn from the label's position.
    if (label->isHidden() || label->text().isEmpty() || label->wordWrap() ||
        !label->pixmap().isNull()) {
      continue;
    }
    // The rectangle covers only the width the text takes in the label's font, so a label box that
    // runs on past its text is not counted.
    const QRect text(label->pos(),
                     QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
    for (const QObject* child : label->parentWidget()->children()) {
      const auto* sibling = qobject_cast<const QWidget*>(child);
      // Only other controls count; another caption or a group frame lying over the text is not
      // checked here.
      if (!sibling || sibling == label || qobject_cast<const QLabel*>(sibling) ||
          qobject_cast<const QGroupBox*>(sibling) || sibling->isHidden()) {
        continue;
      }
      if (sibling->geometry().intersects(text)) {
        covered << label->text() + QStringLiteral(" under ") +
                       QString::fromLatin1(sibling->metaObject()->className());
      }
    }
  }
  EXPECT_TRUE(covered.isEmpty()) << covered.join(QStringLiteral(" | ")).toStdString();
}

// A control in a group sits inside the group's frame, never across its line
// or over its title. The style's contents area keeps a few pixels from the
// line; the line itself is what must not be crossed.
TEST_F(ConfigDialogTest, EveryControlOfAGroupIsInsideItsFrame) {
  createDialog();
  QStringList across;
  for (QGroupBox* group : dialog->findChildren<QGroupBox*>()) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // The contents area is widened by 2 px on each side, so a control may reach into the style's
    // margin but never across the frame line.
    const QRect inside =
        group->style()
            ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group)
            .adjusted(-2, -2, 2, 2);
    for (const QObject* child : group->children()) {
      const auto* control = qobject_cast<const QWidget*>(child);
      if (!control || control->isHidden()) {
        continue;
      }
      // A caption's box may run on past its text; the text is what shows.
      const auto* label = qobject_cast<const QLabel*>(control);
      // A frameless label is judged by its text's width, a framed one by its whole box.
      const QRect shown =
          label && label->frameShape() == QFrame::NoFrame
              ? QRect(label->pos(),
                      QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()))
              : control->geometry();
      if (!inside.contains(shown)) {
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        across << group->title() + QStringLiteral(": ") +
                      (button ? button->text()
                              : QString::fromLatin1(control->metaObject()->className()));
      }
    }
  }
  EXPECT_TRUE(across.isEmpty()) << across.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(ConfigDialogTest, TheOverlaysPageSaysWhenVideosKeepTheCamerasOwnStream) {
  createDialog();
  Settings shown = settings();
  for (const auto& [codec, noted] :
       {std::pair{"COPY", true}, std::pair{"H264", false}, std::pair{"", false}}) {
    shown.VideoCodecChoice = QString::fromLatin1(codec);
    // `isVisibleTo` is used because the dialog is not shown; the note appears only for the `COPY`
    // choice.
    dialog->overlaysPage->load(shown);
    EXPECT_EQ(dialog->overlaysPage->cameraStreamNote->isVisibleTo(dialog->overlaysPage), noted)
        << codec;
  }
}

// The way back from "Use this choice without asking": the box shows
// AskCodec, is taken over like the page's other boxes, means something only
// with compression, and follows the compression dialog's own box, so that
// closing this dialog does not bring the question back.
TEST_F(ConfigDialogTest, TheVideoPageSaysWhetherTheCompressionIsAskedEachTime) {
  // Compression is on, and the question is switched off in the stored settings.
  createDialog("[Video]\nComp=1\n[Recording]\nAskCodec=0\n");
  QCheckBox* ask = dialog->videoPage->askCodecCheck;
  EXPECT_EQ(ask->text(), QStringLiteral("Ask for the compression each time"));
  EXPECT_FALSE(ask->isChecked());
  EXPECT_TRUE(ask->isEnabled());
  openAndClose([&] {
    ask->setChecked(true);
    // Ticking the box marks the dialog as changed.
    EXPECT_TRUE(dialog->applyButton->isEnabled());
  });
  EXPECT_TRUE(settings().AskCodec);
  dialog->videoPage->compressionCheck->setChecked(false);
  // The ask box means something only with compression, so it is enabled only while compression is
  // ticked.
  EXPECT_FALSE(ask->isEnabled());
  dialog->videoPage->compressionCheck->setChecked(true);
  EXPECT_TRUE(ask->isEnabled());

  openDevice(TestVideoDevices::fedName());
  ASSERT_TRUE(video().isActive());
  settings().ClipPerEvent = true;  // arming asks at once, before any picture
  ui.compressionUseWithoutAsking = true;
  // With a clip per event, arming asks for the compression at once; the scripted answer "use
  // without asking" clears `AskCodec`.
  form->toggleMotionVideo();
  ASSERT_EQ(ui.compressionDialogs.size(), 1);
  ASSERT_TRUE(form->runState().VideoArmed);
  EXPECT_FALSE(settings().AskCodec);
  // The dialog's box follows at once, so the OK below does not write the stale tick back.
  EXPECT_FALSE(ask->isChecked());
  openAndClose({});
  EXPECT_FALSE(settings().AskCodec);
}

// The check box is the desktop's autostart entry itself: nothing goes into
// the settings file.
TEST_F(ConfigDialogTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
  test::TempDir config;
  const QByteArray before = qgetenv("XDG_CONFIG_HOME");
  // The autostart entry is written under this folder, and the variable is set back at the end.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  createDialog();
  const QString entry = config.path(QStringLiteral("autostart/vigilor.desktop"));
  QCheckBox* check = dialog->extrasPage->startAtLoginCheck;
  EXPECT_FALSE(check->isChecked());
  openAndClose([&] { check->setChecked(true); });
  EXPECT_TRUE(QFileInfo::exists(entry));
  openAndClose([&] { check->setChecked(false); });
  EXPECT_FALSE(QFileInfo::exists(entry));
  // Neither writing nor removing the entry shows a message.
  EXPECT_TRUE(ui.texts().isEmpty());
  qputenv("XDG_CONFIG_HOME", before);
}

TEST_F(ConfigDialogTest, AStoredSensitivityOutsideTheSliderBecomesItsBound) {
  createDialog("[Vigilor]\nSensitivity=5\n");
  // 5 lies below the slider's minimum of 10; the clamped value is written back to the settings
  // too.
  EXPECT_EQ(dialog->motionPage->sensitivitySlider->value(), 10);
  EXPECT_EQ(settings().ChangeThreshold, 10);
}

TEST_F(ConfigDialogTest, OkTakesOverEverythingButTheFourApplyOnlyBoxes) {
  // Automatic source selection is on, so the auto-start boxes are enabled; automatic video starts
  // off.
  createDialog("[Source]\nAuto=1\nItem=-1\n[Auto]\nVideo=0\n");
  ASSERT_TRUE(form->sourceAuto());
  openAndClose([&] {
    EXPECT_TRUE(dialog->isVisible());
    // Apply is disabled each time the dialog is shown, until something changes.
    EXPECT_FALSE(dialog->applyButton->isEnabled()) << "every showing disables Apply";
    dialog->ftpPage->everySnapshotRadio->setChecked(true);
    dialog->ftpPage->overwriteCheck->setChecked(true);
    dialog->videoPage->autoStartCheck->setChecked(true);
    dialog->videoPage->fileEdit->setText(QStringLiteral("/tmp/new.avi"));
    dialog->emailMessagePage->toEdit->setText(QStringLiteral("me@example.org"));
    dialog->emailMessagePage->bodyEdit->setPlainText(QStringLiteral("a\nb"));
    dialog->overlaysPage->transparentCheck->setChecked(true);  // no handler, still taken over
    EXPECT_TRUE(dialog->applyButton->isEnabled());
  });
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(settings().VideoFile, QStringLiteral("/tmp/new.avi"));
  EXPECT_EQ(settings().EmailTo, QStringLiteral("me@example.org"));
  // The body's line break is stored as CR LF.
  EXPECT_EQ(settings().EmailBody, QStringLiteral("a\r\nb"));
  EXPECT_TRUE(settings().FtpEvery);
  EXPECT_TRUE(settings().OverlayTransparent);
  // The overwrite and video auto-start boxes are among the four that only Apply takes over, so OK
  // leaves these settings false.
  EXPECT_FALSE(settings().FtpOverwrite);
  EXPECT_FALSE(settings().AutoVideo);
  // The boxes keep their state as the working copy, and Apply takes them.
  EXPECT_TRUE(dialog->ftpPage->overwriteCheck->isChecked());
  // Calling `apply` while the dialog is open takes the apply-only boxes over.
  openAndClose([&] { dialog->apply(); });
  EXPECT_TRUE(settings().FtpOverwrite);
  EXPECT_TRUE(settings().AutoVideo);
}

TEST_F(ConfigDialogTest, TheCameraMailBoxShowsAndTakesOverLostEmail) {
  createDialog("[Camera]\nLostEmail=1\n");
  QCheckBox* box = dialog->emailMessagePage->cameraMailCheck;
  EXPECT_EQ(box->text(), QStringLiteral("E-mail when the camera is lost or back"));
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(box->parentWidget(), dialog->emailMessagePage);
  EXPECT_FALSE(box->geometry().intersects(dialog->emailMessagePage->testButton->geometry()));
  // The caption's width plus 20 px for the box itself must fit the control's width.
  EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()) + 20, box->width())
      << "the whole caption fits";
  openAndClose([&] { box->setChecked(false); });
  EXPECT_FALSE(settings().LostEmail);
  openAndClose([&] { box->setChecked(true); });
  EXPECT_TRUE(settings().LostEmail);
}

TEST_F(ConfigDialogTest, TheStorageGroupShowsTakesOverAndFitsThePage) {
  createDialog("[Storage]\nGuard=1\nKeepFreeMB=500\nMaxTotalMB=7000\nMaxAgeDays=30\n");
  ExtrasPage* page = dialog->extrasPage;
  EXPECT_TRUE(page->storageGuardCheck->isChecked());
  EXPECT_EQ(page->keepFreeSpin->value(), 500);
  EXPECT_EQ(page->maxTotalSpin->value(), 7000);
  EXPECT_EQ(page->maxAgeSpin->value(), 30);
  const QWidget* group = page->storageGuardCheck->parentWidget();
  // The storage group sits below the debug box on the Extras page.
  EXPECT_GT(group->geometry().top(), page->debugCheck->geometry().bottom());
  EXPECT_LE(
      page->storageGuardCheck->fontMetrics().horizontalAdvance(page->storageGuardCheck->text()) +
          20,
      page->storageGuardCheck->width())
      << "the whole caption fits";
  openAndClose(
      [&] {
        ASSERT_TRUE(page->isVisible());
        // Inside the modal loop the page is shown and laid out, so its height is real.
        EXPECT_LE(group->geometry().bottom(), page->height()) << "the group is not cut off";
        page->storageGuardCheck->setChecked(false);
        page->keepFreeSpin->setValue(100);
        page->maxTotalSpin->setValue(0);
        page->maxAgeSpin->setValue(2);
      },
      [&] { form->openConfigDialogOn(ConfigPage::kExtras); });
  EXPECT_FALSE(settings().StorageGuard);
  EXPECT_EQ(settings().KeepFreeMB, 100);
  EXPECT_EQ(settings().MaxTotalMB, 0);
  EXPECT_EQ(settings().MaxAgeDays, 2);
}

// Opening the page measures at once, on the guard's worker, and the figures
// appear when they come; the minute's check never runs here (the clock
// stands still).
TEST_F(ConfigDialogTest, TheStoragePageMeasuresWhenItOpens) {
  createDialog();
  QLabel* use = dialog->extrasPage->storageUseLabel;
  dialog->extrasPage->showStorageUse();
  // Before anything has measured, the label shows this text.
  EXPECT_EQ(use->text(), QStringLiteral("Free space: not measured yet"));
  openAndClose(
      [&] {
        // The measurement runs on the guard's worker and comes back through the event loop, so the
        // test waits up to 10 s for the figures.
        EXPECT_TRUE(test::waitUntil(
            [&] { return use->text().startsWith(QStringLiteral("Free: ")); }, 10'000))
            << use->text().toStdString();
        // No own files exist at the default paths, so none of the disk is theirs.
        EXPECT_TRUE(use->text().contains(QStringLiteral("Our files take: 0 bytes")))
            << use->text().toStdString();
      },
      [&] { form->openConfigDialogOn(ConfigPage::kExtras); });
}

TEST_F(ConfigDialogTest, TheFalseAlarmRulesSitUnderTheSliderAndAreTakenOver) {
  // Non-default values for the three false-alarm controls, to show that they are loaded.
  createDialog("[Detect]\nLightPercent=60\nMinFrames=3\nDespeckle=1\n");
  MotionPage* page = dialog->motionPage;
  EXPECT_EQ(page->lightPercentSpin->value(), 60);
  EXPECT_EQ(page->minFramesSpin->value(), 3);
  EXPECT_TRUE(page->despeckleCheck->isChecked());
  EXPECT_EQ(page->despeckleCheck->text(), QStringLiteral("Ignore single-pixel noise"));
  QStringList captions;
  for (const QLabel* label : page->findChildren<QLabel*>()) captions << label->text();
  for (const char* caption :
       {"Ignore light changes over", "% of the area", "Motion in", "comparisons in a row"}) {
    EXPECT_TRUE(captions.contains(QLatin1String(caption))) << caption;
  }
  const int sliderBottom = page->sensitivitySlider->geometry().bottom();
  for (const QWidget* control :
       {static_cast<QWidget*>(page->lightPercentSpin), static_cast<QWidget*>(page->minFramesSpin),
        static_cast<QWidget*>(page->despeckleCheck)}) {
    // Each of the three controls lies below the slider and ends above the area hint.
    EXPECT_GT(control->geometry().top(), sliderBottom);
    EXPECT_LE(control->geometry().bottom(), page->areaHint->geometry().top());
  }

  openAndClose([&] {
    page->lightPercentSpin->setValue(0);
    page->minFramesSpin->setValue(2);
    page->despeckleCheck->setChecked(false);
    // Changing them marks the dialog as changed, and OK takes all three over.
    EXPECT_TRUE(dialog->applyButton->isEnabled());
  });
  EXPECT_EQ(settings().LightPercent, 0);
  EXPECT_EQ(settings().MinFrames, 2);
  EXPECT_FALSE(settings().Despeckle);
}

TEST_F(ConfigDialogTest, TheSliderTakesEffectAtOnce) {
  createDialog();
  dialog->motionPage->sensitivitySlider->setValue(222);
  // The slider writes the threshold at once, without OK or Apply.
  EXPECT_EQ(settings().ChangeThreshold, 222);
}

TEST_F(ConfigDialogTest, FrameTimerFromTheFpsBox) {
  createDialog();
  struct Case {
    QString text;
    std::uint32_t fps;
    std::uint32_t intervalMs;
  };
  // The interval comes from 1000 ms over the frame rate: 1000 / 15 = 66.7 gives 67 and 1000 / 16 =
  // 62.5 gives 62. Text that is not a number, or empty text, gives 1 fps and 1000 ms.
  const Case cases[] = {{QStringLiteral("15"), 15, 67},
                        {QStringLiteral("16"), 16, 62},
                        {QStringLiteral("30"), 30, 33},
                        {QStringLiteral("abc"), 1, 1000},
                        {QString(), 1, 1000}};
  // The spin box's inner line edit is written directly, so text the spin box itself would refuse
  // reaches `apply`.
  auto* line = dialog->videoPage->fpsSpin->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  for (const Case& c : cases) {
    line->setText(c.text);
    dialog->apply();
    EXPECT_EQ(settings().Fps, c.fps) << c.text.toStdString();
    EXPECT_EQ(form->frameTimer.intervalMs(), c.intervalMs) << c.text.toStdString();
  }
}

TEST_F(ConfigDialogTest, TimerIntervalsBeyond32BitsBecomeTheLongest) {
  createDialog();
  // 999,999 minutes is 59,999,940,000 ms, past the 32-bit limit of 4,294,967,295; 99,999,999 s is
  // past it too.
  dialog->emailServerPage->waitMinutesSpin->setValue(999'999);
  dialog->snapshotPage->holdSecondsSpin->setValue(99'999'999);
  dialog->snapshotPage->delayMsSpin->setValue(40);
  dialog->ftpPage->inhibitSecondsSpin->setValue(7);
  dialog->apply();
  EXPECT_EQ(form->emailWaitTimer.intervalMs(), 4'294'967'295u);
  EXPECT_EQ(form->snapshotHoldTimer.intervalMs(), 4'294'967'295u);
  EXPECT_EQ(form->snapshotDelayTimer.intervalMs(), 40u);
  EXPECT_EQ(form->ftpInhibitTimer.intervalMs(), 7000u);
  // The setting keeps the value typed; only the timer is capped.
  EXPECT_EQ(settings().EmailWaitMinutes, 999'999);
}

TEST_F(ConfigDialogTest, AutoStartBoxesFollowTheRememberedSource) {
  // Auto-start is stored for snapshot, video and e-mail, but the remembered source is not
  // automatic.
  createDialog("[Auto]\nSnap=1\nVideo=1\nEmail=1\n");
  ASSERT_FALSE(form->sourceAuto());
  EXPECT_FALSE(dialog->snapshotPage->autoStartCheck->isChecked());
  // The snapshot box shows unticked and is disabled.
  EXPECT_FALSE(dialog->snapshotPage->autoStartCheck->isEnabled());
  openAndClose([&] {
    EXPECT_TRUE(dialog->videoPage->autoStartCheck->isChecked());
    // The video box shows the stored tick but cannot be changed.
    EXPECT_FALSE(dialog->videoPage->autoStartCheck->isEnabled());
    EXPECT_FALSE(dialog->emailServerPage->autoStartCheck->isEnabled());
    dialog->apply();
  });
  EXPECT_TRUE(settings().AutoVideo);
  // `apply` keeps the video auto-start and writes the unticked snapshot box as false.
  EXPECT_FALSE(settings().AutoSnap);
}

TEST_F(ConfigDialogTest, DebugBoxIsReadAtOnceAndAppliedToTheMainWindow) {
  createDialog();
  bool debugWhenSent = false;
  // The e-mail sender is replaced, so the test can see what the debug box showed at sending time.
  dialog->sendEmail = [&](const Settings&) {
    debugWhenSent = dialog->debugCheck()->isChecked();
    return QString();
  };
  dialog->debugCheck()->setChecked(true);
  EXPECT_TRUE(dialog->emailDebugMark->isVisibleTo(dialog->emailTab));
  dialog->emailMessagePage->testButton->click();
  // The Test button reads the box as it stands, before any Apply.
  EXPECT_TRUE(debugWhenSent);
  // The setting itself stays off until `apply`.
  EXPECT_FALSE(settings().DebugMode);

  dialog->apply();
  EXPECT_TRUE(settings().DebugMode);
  EXPECT_TRUE(form->widgets().frameCounter->isVisibleTo(form.get()));
  // Once applied, the main window shows the frame counter and the debug tooltip.
  EXPECT_EQ(form->widgets().emailButton->toolTip(), QStringLiteral("Debug mode in operation."));
  dialog->debugCheck()->setChecked(false);
  dialog->apply();
  EXPECT_FALSE(form->widgets().frameCounter->isVisibleTo(form.get()));
}

// The alarm reads the sound boxes as they stand, applied or not.
TEST_F(ConfigDialogTest, SoundButtonPlaysWhatTheBoxesShow) {
  createDialog();
  // The siren is ticked but not applied.
  dialog->sirenCheck()->setChecked(true);
  dialog->extrasPage->playSoundButton->click();
  // Playing runs in the background; the test waits up to 10 s for it to finish.
  ASSERT_TRUE(test::waitUntil([this] { return !sound().playingInBackground(); }, 10000));
  EXPECT_EQ(heard.heard().size(), 1);
  // The sound was played from the box, while the setting stays unapplied.
  EXPECT_FALSE(settings().UseSiren);
}

TEST_F(ConfigDialogTest, UntickingTheFrameCounterClearsIt) {
  createDialog();
  form->widgets().frameCounter->setText(QStringLiteral("12"));
  // Unticking clears the main window's counter at once.
  dialog->videoPage->frameCounterCheck->setChecked(false);
  EXPECT_TRUE(form->widgets().frameCounter->text().isEmpty());
}

TEST_F(ConfigDialogTest, EnablingRules) {
  createDialog();
  ExtrasPage& extras = *dialog->extrasPage;
  extras.userSoundCheck->setChecked(true);
  EXPECT_TRUE(extras.soundFileEdit->isEnabled());
  EXPECT_TRUE(extras.browseSoundButton->isEnabled());
  extras.sirenCheck->setChecked(true);
  // Siren and user sound exclude each other: ticking the siren unticks the user sound and disables
  // its file controls.
  EXPECT_FALSE(extras.userSoundCheck->isChecked());
  EXPECT_FALSE(extras.soundFileEdit->isEnabled());
  EXPECT_FALSE(extras.browseSoundButton->isEnabled());
  extras.sirenCheck->setChecked(false);
  EXPECT_FALSE(extras.userSoundCheck->isChecked()) << "both may be unticked";

  EmailServerPage& server = *dialog->emailServerPage;
  // The wait and daily-limit controls depend on the wait radio button.
  const QList<QWidget*> wait{server.waitMinutesSpin, server.waitUnitLabel, server.dailyLimitCheck,
                             server.dailyLimitSpin, server.dailyLimitUnitLabel};
  server.waitRadio->setChecked(true);
  for (QWidget* w : wait) EXPECT_TRUE(w->isEnabled());
  server.firstSnapshotOnlyRadio->setChecked(true);
  for (QWidget* w : wait) EXPECT_FALSE(w->isEnabled());
  const QList<QWidget*> login{server.userLabel, server.passwordLabel, server.userEdit,
                              server.passwordEdit, server.rememberPasswordCheck};
  server.loginCheck->setChecked(true);
  for (QWidget* w : login) EXPECT_TRUE(w->isEnabled());
  server.loginCheck->setChecked(false);
  for (QWidget* w : login) EXPECT_FALSE(w->isEnabled());

  FtpPage& ftpPage = *dialog->ftpPage;
  // Overwrite is enabled only while every snapshot is uploaded.
  EXPECT_FALSE(ftpPage.overwriteCheck->isEnabled());
  ftpPage.everySnapshotRadio->setChecked(true);
  EXPECT_TRUE(ftpPage.overwriteCheck->isEnabled());
  ftpPage.firstSnapshotOnlyRadio->setChecked(true);
  EXPECT_FALSE(ftpPage.overwriteCheck->isEnabled());
}

TEST_F(ConfigDialogTest, FtpNeedsAllFourServerDetails) {
  createDialog();
  FtpPage& ftpPage = *dialog->ftpPage;
  ftpPage.serverEdit->setText(QStringLiteral("127.0.0.1"));
  ftpPage.userEdit->setText(QStringLiteral("cam"));
  ftpPage.passwordEdit->setText(QStringLiteral("secret"));
  // FTP can be enabled only when server, user, password and directory are all filled in; the
  // directory is still empty here.
  ftpPage.enableCheck->setChecked(true);  // directory still empty
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Server details not complete!")});
  // The refused box unticks itself.
  EXPECT_FALSE(ftpPage.enableCheck->isChecked());
  ftpPage.directoryEdit->setText(QStringLiteral("pub"));
  ftpPage.enableCheck->setChecked(true);
  EXPECT_TRUE(ftpPage.enableCheck->isChecked());
  // With all four filled in, enabling succeeds without a second message.
  EXPECT_EQ(ui.messages.size(), 1);
}

TEST_F(ConfigDialogTest, LeavingTheFtpDirectoryEndsItWithASlash) {
  createDialog();
  FtpPage& ftpPage = *dialog->ftpPage;
  for (const auto& [typed, kept] :
       {std::pair{"", "/"}, std::pair{"pub", "pub/"}, std::pair{"pub/", "pub/"}}) {
    ftpPage.directoryEdit->setText(QString::fromUtf8(typed));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(ftpPage.directoryEdit, &out);
    EXPECT_EQ(ftpPage.directoryEdit->text(), QString::fromUtf8(kept));
  }
}

TEST_F(ConfigDialogTest, FtpTestNeedsTheSnapshotFileItself) {
  createDialog();
  int uploads = 0;
  // The uploader is replaced, so the test can count uploads.
  dialog->sendFtp = [&](const Settings&) {
    ++uploads;
    return QString();
  };
  settings().SnapFile = dir.path(QStringLiteral("snap.jpg"));
  // A numbered snapshot next to the base does not count as the file to upload.
  test::TempDir::writeBytes(dir.path(QStringLiteral("snap0001.jpg")), "x");
  dialog->ftpPage->testButton->click();
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("No file to upload!")});
  EXPECT_EQ(uploads, 0);
  test::TempDir::writeBytes(settings().SnapFile, "x");
  dialog->ftpPage->testButton->click();
  EXPECT_EQ(uploads, 1);
}

// The e-mail and FTP Test buttons try what their pages show, typed but not
// applied, against real servers; the applied settings stay as they were.
TEST_F(ConfigDialogTest, EmailAndFtpTestsSendWhatThePagesShowWithoutApplyingIt) {
  createDialog();
  const QString user = QStringLiteral("camera");
  const QString password = QStringLiteral("secret");
  test::TempDir mailStore;
  test::TempDir ftpRoot;
  // Local test servers that need this login.
  test::SmtpServer smtp(mailStore.path(), user, password);
  test::FtpServer ftp(ftpRoot.path(), user, password);

  EmailMessagePage& message = *dialog->emailMessagePage;
  message.toEdit->setText(QStringLiteral("owner@example.com"));
  message.fromEdit->setText(QStringLiteral("camera@example.com"));
  message.subjectEdit->setText(QStringLiteral("Typed, not applied"));
  EmailServerPage& server = *dialog->emailServerPage;
  server.serverEdit->setText(smtp.address());
  server.loginCheck->setChecked(true);
  server.userEdit->setText(user);
  server.passwordEdit->setText(password);
  message.testButton->click();
  // The e-mail test gets through using only what the pages show.
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(smtp.messageCount(), 1);
  // The subject the server received is the typed one.
  EXPECT_EQ(smtp.message(1)[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")],
            QStringLiteral("Typed, not applied"));

  settings().SnapFile = dir.path(QStringLiteral("door.jpg"));
  settings().LastSnapshotPath = settings().SnapFile;
  test::TempDir::writeBytes(settings().SnapFile, "picture");
  FtpPage& page = *dialog->ftpPage;
  page.serverEdit->setText(ftp.address());
  page.userEdit->setText(user);
  page.passwordEdit->setText(password);
  page.testButton->click();
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  // The snapshot's contents arrive on the server.
  EXPECT_EQ(test::TempDir::readBytes(ftpRoot.path(QStringLiteral("login/door.jpg"))), "picture");

  // Both tests left the applied server settings empty.
  EXPECT_TRUE(settings().EmailServer.isEmpty() && settings().EmailTo.isEmpty());
  EXPECT_TRUE(settings().FtpServer.isEmpty() && settings().FtpUser.isEmpty());
}

// Servers with a certificate of their own making. The box keeps its usual
// text and says why below it; the Test shows the fingerprint and pins it
// only when the user says yes; pinned, the next Test gets through; a new
// certificate on the server is refused again.
TEST_F(ConfigDialogTest, TestsOfferToTrustAServersOwnCertificateByItsFingerprint) {
  createDialog();
  const QString user = QStringLiteral("camera");
  const QString password = QStringLiteral("secret");
  test::TempDir mailStore;
  // This mail server speaks STARTTLS with a certificate of its own making; its fingerprint is read
  // from the certificate file.
  test::SmtpServer smtp(mailStore.path(), user, password, test::SmtpServer::Mode::kStartTls);
  const QString mailSha256 =
      test::certificateFileSha256(mailStore.path(QStringLiteral("cert.pem")));
  EmailMessagePage& message = *dialog->emailMessagePage;
  message.toEdit->setText(QStringLiteral("owner@example.com"));
  message.fromEdit->setText(QStringLiteral("camera@example.com"));
  EmailServerPage& server = *dialog->emailServerPage;
  server.serverEdit->setText(smtp.address());
  server.loginCheck->setChecked(true);
  server.userEdit->setText(user);
  server.passwordEdit->setText(password);

  const QString mailRefused = QStringLiteral(
                                  "Error connecting to remote mail server.\nThe certificate of "
                                  "the server \"%1\" is not trusted.")
                                  .arg(smtp.address());
  // Answering No: the error comes first, then the yes/no question with the fingerprint, and
  // nothing is pinned.
  ui.answers = {MessageAnswer::kNo};
  message.testButton->click();
  ASSERT_EQ(ui.texts().size(), 2) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ui.texts()[0], mailRefused);
  EXPECT_TRUE(ui.texts()[1].contains(mailSha256)) << ui.texts()[1].toStdString();
  EXPECT_EQ(ui.messages[1].buttons, MessageButtons::kYesNo);
  EXPECT_TRUE(server.certificateEdit->text().isEmpty()) << "No pins nothing";

  ui.messages.clear();
  ui.answers = {MessageAnswer::kYes};
  // Answering Yes pins the fingerprint in the page's edit and marks the dialog as changed; no
  // message is sent by this click.
  message.testButton->click();
  EXPECT_EQ(server.certificateEdit->text(), mailSha256);
  EXPECT_TRUE(dialog->applyButton->isEnabled());
  ui.messages.clear();
  // With the pin in place the next test goes through, and the server receives its one message.
  message.testButton->click();
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(smtp.messageCount(), 1);
  dialog->apply();
  // The pin becomes a setting only through `apply`.
  EXPECT_EQ(settings().EmailCertSha256, mailSha256);

  test::TempDir renewedStore;
  // A second server with a new certificate: the pinned fingerprint no longer matches, the test is
  // refused, and nothing is delivered.
  test::SmtpServer renewed(renewedStore.path(), user, password, test::SmtpServer::Mode::kStartTls);
  server.serverEdit->setText(renewed.address());
  ui.messages.clear();
  message.testButton->click();
  ASSERT_FALSE(ui.texts().isEmpty());
  EXPECT_TRUE(
      ui.texts()[0].endsWith(QStringLiteral("\"%1\" is not trusted.").arg(renewed.address())));
  EXPECT_EQ(renewed.messageCount(), 0);

  // The TLS FTP part is skipped when its test server cannot run here.
  if (const QString reason = test::VsftpdServer::unavailableReason(); !reason.isEmpty()) {
    GTEST_SKIP() << reason.toStdString();
  }
  test::VsftpdServer ftp(/*tls=*/true);
  settings().SnapFile = dir.path(QStringLiteral("door.jpg"));
  settings().LastSnapshotPath = settings().SnapFile;
  test::TempDir::writeBytes(settings().SnapFile, "picture");
  FtpPage& page = *dialog->ftpPage;
  page.serverEdit->setText(ftp.address());
  page.userEdit->setText(QStringLiteral("anonymous"));
  page.passwordEdit->setText(QStringLiteral("guest"));
  page.directoryEdit->setText(QStringLiteral("incoming/"));
  ui.messages.clear();
  ui.answers = {MessageAnswer::kYes};
  page.testButton->click();
  // The error names the snapshot file and the server; with the scripted Yes, the server's
  // fingerprint is pinned.
  ASSERT_EQ(ui.texts().size(), 2) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ui.texts()[0], QStringLiteral("FTP Error - unable to upload image file:%1\nThe "
                                          "certificate of the server \"%2\" is not trusted.")
                               .arg(settings().SnapFile, ftp.address()));
  EXPECT_EQ(page.certificateEdit->text(), ftp.certificateSha256());
  ui.messages.clear();
  // Pinned, the next FTP test uploads the snapshot.
  page.testButton->click();
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(test::TempDir::readBytes(ftp.uploaded(QStringLiteral("door.jpg"))), "picture");
}

TEST_F(ConfigDialogTest, ThePhonePageLoadsTakesOverAndTestsWithWhatItShows) {
  createDialog(
      "[Notify]\nNtfy=1\nNtfyUrl=https://ntfy.example.org/door\nTelegramChat=42\n"
      "Cooldown=90\nRemember=1\n");
  // All nine tabs must fit the tab bar's width.
  EXPECT_LE(dialog->pages->tabBar()->sizeHint().width(), dialog->pages->width())
      << "every tab shows without scroll arrows";
  PhonePage* page = dialog->phonePage;
  EXPECT_TRUE(page->ntfyCheck->isChecked());
  EXPECT_EQ(page->ntfyUrlEdit->text(), QStringLiteral("https://ntfy.example.org/door"));
  EXPECT_EQ(page->telegramChatEdit->text(), QStringLiteral("42"));
  // The API address edit shows its default when none is stored.
  EXPECT_EQ(page->telegramApiEdit->text(), QStringLiteral("https://api.telegram.org"));
  EXPECT_FALSE(page->hookCheck->isChecked());
  EXPECT_EQ(page->cooldownSpin->value(), 90);
  EXPECT_TRUE(page->rememberTokensCheck->isChecked());

  std::vector<std::pair<PhoneChannel, Settings>> tests;
  // The test hook records each channel with the settings built from the page.
  dialog->testPhone = [&](PhoneChannel channel, const Settings& values) {
    tests.emplace_back(channel, values);
  };
  page->hookUrlEdit->setText(QStringLiteral("https://ha.example.org/api/webhook/x"));
  page->hookTokenEdit->setText(QStringLiteral("bearer"));
  page->hookTestButton->click();
  page->ntfyTestButton->click();
  page->telegramTestButton->click();
  // Each Test button sends its own channel, in the order clicked, with the page's unapplied
  // values.
  ASSERT_EQ(tests.size(), 3U);
  EXPECT_EQ(tests[0].first, PhoneChannel::kHook);
  EXPECT_EQ(tests[0].second.HookUrl, QStringLiteral("https://ha.example.org/api/webhook/x"));
  EXPECT_EQ(tests[0].second.HookToken, QStringLiteral("bearer"));
  EXPECT_EQ(tests[1].first, PhoneChannel::kNtfy);
  EXPECT_EQ(tests[2].first, PhoneChannel::kTelegram);
  EXPECT_TRUE(settings().HookUrl.isEmpty()) << "a test takes nothing over";

  openAndClose([&] {
    page->telegramCheck->setChecked(true);
    page->telegramTokenEdit->setText(QStringLiteral("1:abc"));
    page->cooldownSpin->setValue(5);
  });
  EXPECT_TRUE(settings().Ntfy);
  EXPECT_TRUE(settings().Telegram);
  EXPECT_EQ(settings().TelegramToken, QStringLiteral("1:abc"));
  EXPECT_EQ(settings().HookUrl, QStringLiteral("https://ha.example.org/api/webhook/x"));
  EXPECT_EQ(settings().HookToken, QStringLiteral("bearer"));
  // OK takes over the ticks, the tokens, the hook details and the cooldown.
  EXPECT_EQ(settings().NotifyCooldown, 5);
}

// The test clock's day is a Thursday.
TEST_F(ConfigDialogTest, TheHomePageLoadsTakesOverAndTheWindowFollowsAtOnce) {
  createDialog("[Schedule]\nMon=22:00-07:00\n[MQTT]\nServer=broker.lan:1884\n");
  EXPECT_LE(dialog->pages->tabBar()->sizeHint().width(), dialog->pages->width())
      << "every tab shows without scroll arrows";
  HomePage* page = dialog->homePage;
  // The schedule box is off unless stored; day 0 holds Monday.
  EXPECT_FALSE(page->scheduleCheck->isChecked());
  EXPECT_EQ(page->dayEdits[0]->text(), QStringLiteral("22:00-07:00"));
  EXPECT_FALSE(page->mqttCheck->isChecked());
  EXPECT_EQ(page->mqttServerEdit->text(), QStringLiteral("broker.lan:1884"));
  EXPECT_TRUE(page->mqttDiscoveryCheck->isChecked()) << "on by default";
  EXPECT_EQ(page->mqttPasswordEdit->echoMode(), QLineEdit::Password);
  dialog->selectPage(ConfigPage::kHome);
  // The topic placeholder is filled only once the page is shown.
  dialog->show();
  EXPECT_TRUE(page->mqttTopicEdit->placeholderText().startsWith(QStringLiteral("vigilor/")))
      << page->mqttTopicEdit->placeholderText().toStdString();
  dialog->hide();

  openAndClose([&] {
    page->scheduleCheck->setChecked(true);
    // Index 3 is Thursday, the test clock's day; a whole-day span means watching until midnight.
    page->dayEdits[3]->setText(QStringLiteral("00:00-24:00"));
    page->mqttUserEdit->setText(QStringLiteral("cam"));
    page->mqttPasswordEdit->setText(QStringLiteral("pw"));
    page->mqttTopicEdit->setText(QStringLiteral("home/door"));
  });
  EXPECT_TRUE(settings().ScheduleEnabled);
  EXPECT_EQ(settings().ScheduleThu, QStringLiteral("00:00-24:00"));
  EXPECT_EQ(settings().MqttUser, QStringLiteral("cam"));
  EXPECT_EQ(settings().MqttPassword, QStringLiteral("pw"));
  EXPECT_EQ(settings().MqttTopic, QStringLiteral("home/door"));
  // The main window's schedule status updates as soon as the dialog closes.
  EXPECT_EQ(form->widgets().statusSchedule->text(),
            QStringLiteral("Scheduled: watching until 00:00"))
      << "the schedule is in force when the dialog closes";
  EXPECT_TRUE(settings().MotionEnabled);
}

TEST_F(ConfigDialogTest, IncrementCounterSurvivesLoadingAndIsResetByNameChanges) {
  createDialog("[Vigilor]\nSnapNumber=7\n[Motion]\nIncSnap=1\n");
  EXPECT_EQ(settings().SnapNumber, 7);
  openAndClose([&] {
    // Loading the dialog neither asks about nor resets the stored counter.
    EXPECT_EQ(settings().SnapNumber, 7) << "opening neither asks nor resets";
    ui.answers = {MessageAnswer::kNo};
    // Each name change with the increment mode on asks; No keeps the counter and Yes resets it to
    // 0.
    dialog->snapshotFileEdit()->setText(QStringLiteral("/tmp/a.jpg"));
    EXPECT_EQ(settings().SnapNumber, 7);
    ui.answers = {MessageAnswer::kYes};
    dialog->snapshotFileEdit()->setText(QStringLiteral("/tmp/b.jpg"));
    EXPECT_EQ(settings().SnapNumber, 0);
  });
  ASSERT_EQ(ui.messages.size(), 2);
  EXPECT_EQ(ui.messages[0].text, QStringLiteral("Do you want to reset the increment counter?"));
  EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kYesNo);
  // The question appears offset (100, 50) from the dialog's position.
  EXPECT_EQ(ui.messages[0].position, dialog->pos() + QPoint(100, 50));

  // The file command changes the name while the dialog is hidden: no question.
  settings().SnapNumber = 3;
  ui.fileAnswers = {dir.path(QStringLiteral("c.jpg"))};
  // The menu's file command changes the name while the dialog is hidden: the counter resets
  // without a question.
  form->chooseSnapshotFile();
  EXPECT_EQ(dialog->snapshotFileEdit()->text(), dir.path(QStringLiteral("c.jpg")));
  EXPECT_EQ(settings().SnapNumber, 0);
  EXPECT_EQ(ui.messages.size(), 2);
}

// The dialog's video file edit always shows the file the menu command chose.
TEST_F(ConfigDialogTest, TheVideoFileCommandKeepsTheEditInStep) {
  createDialog();
  ui.fileAnswers = {dir.path(QStringLiteral("door.avi"))};
  // The chosen file reaches both the setting and the dialog's edit.
  form->chooseVideoFile();
  EXPECT_EQ(settings().VideoFile, dir.path(QStringLiteral("door.avi")));
  EXPECT_EQ(dialog->videoFileEdit()->text(), dir.path(QStringLiteral("door.avi")));
}

TEST_F(ConfigDialogTest, OverwriteModeResetsTheCounterSilently) {
  createDialog("[Vigilor]\nSnapNumber=7\n");
  // Without the increment mode the counter is reset silently, and no question is shown.
  openAndClose([&] { dialog->snapshotFileEdit()->setText(QStringLiteral("/tmp/x.jpg")); });
  EXPECT_EQ(settings().SnapNumber, 0);
  EXPECT_TRUE(ui.messages.isEmpty());
  settings().SnapNumber = 4;
  // The reset button zeroes the counter directly.
  dialog->snapshotPage->resetCounterButton->click();
  EXPECT_EQ(settings().SnapNumber, 0);
}

TEST_F(ConfigDialogTest, ShiftLowersTheSnapshotWaitUntilTheBoxIsLeft) {
  createDialog();
  SpinEdit* spin = dialog->snapshotPage->holdSecondsSpin;
  QLabel* readout = dialog->snapshotPage->holdReadout;
  spin->setValue(5);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(spin, &down);
  // Plain Down stops at the minimum of 5.
  EXPECT_EQ(spin->value(), 5) << "without Shift the minimum holds";
  QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
  QApplication::sendEvent(spin, &shiftDown);
  // Shift+Down goes below the minimum, and the readout turns red to warn.
  EXPECT_EQ(spin->value(), 4);
  EXPECT_EQ(readout->text(), QStringLiteral("00:00:04"));
  EXPECT_TRUE(readout->styleSheet().contains(QStringLiteral("red")));
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::ShiftModifier);
  QApplication::sendEvent(spin, &up);
  EXPECT_EQ(spin->value(), 4) << "the value stays until the box is left";
  dialog->apply();
  // `apply` while the low value stands takes 4 s over, and the timer gets 4000 ms.
  EXPECT_EQ(settings().SnapshotHoldSeconds, 4);
  EXPECT_EQ(form->snapshotHoldTimer.intervalMs(), 4000u);
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(spin, &out);
  // Leaving the box brings the value back to the minimum and clears the red.
  EXPECT_EQ(spin->value(), 5);
  EXPECT_FALSE(readout->styleSheet().contains(QStringLiteral("red")));
}

TEST_F(ConfigDialogTest, DurationReadouts) {
  createDialog();
  dialog->videoPage->tailSecondsSpin->setValue(99'999'999);
  // 99,999,999 s is 27,777 h (99,997,200 s) plus 2,799 s, that is 46 min 39 s; the hours do not
  // wrap.
  EXPECT_EQ(dialog->videoPage->delayReadout->text(), QStringLiteral("27777:46:39"));
  dialog->ftpPage->inhibitSecondsSpin->setValue(10);
  EXPECT_EQ(dialog->ftpPage->inhibitReadout->text(), QStringLiteral("00:00:10"));
}

TEST_F(ConfigDialogTest, BrowseButtonsWriteTheirSettingAtOnce) {
  createDialog();
  settings().SnapFile = QStringLiteral("/srv/cam/door.jpg");
  // The answers are used in click order: snapshot, video, sound and program.
  ui.fileAnswers = {QStringLiteral("/srv/cam/gate.jpg"), QStringLiteral("/srv/v.avi"),
                    QStringLiteral("/srv/bell.wav"), QStringLiteral("/srv/notify.sh")};
  // The snapshot dialog starts in the folder of the current snapshot file, with that file named.
  dialog->snapshotPage->browseButton->click();
  dialog->videoPage->browseButton->click();
  // The sound browse button is enabled only with the user sound ticked.
  dialog->extrasPage->userSoundCheck->setChecked(true);
  dialog->extrasPage->browseSoundButton->click();
  dialog->extrasPage->browseProgramButton->click();
  ASSERT_EQ(ui.fileDialogs.size(), 4);
  EXPECT_EQ(ui.fileDialogs[0].initialDir, QStringLiteral("/srv/cam"));
  EXPECT_EQ(ui.fileDialogs[0].fileName, QStringLiteral("/srv/cam/door.jpg"));
  // Filters are pairs of caption and pattern separated by `|`.
  EXPECT_EQ(ui.fileDialogs[0].filter, QStringLiteral("JPEG (*.jpg)|*.jpg"));
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, QStringLiteral(".jpg"));
  EXPECT_EQ(ui.fileDialogs[1].filter,
            QStringLiteral("AVI video (*.avi)|*.avi|MP4 video (*.mp4)|*.mp4"));
  EXPECT_EQ(ui.fileDialogs[1].defaultExtension, QStringLiteral(".avi"));
  EXPECT_EQ(ui.fileDialogs[2].filter, QStringLiteral("WAVE Files (*.wav)|*.wav"));
  EXPECT_EQ(ui.fileDialogs[2].initialDir, dir.path());
  EXPECT_EQ(ui.fileDialogs[3].initialDir, dir.path());

  EXPECT_EQ(settings().SnapFile, QStringLiteral("/srv/cam/gate.jpg"));
  // The chosen snapshot path is written at once and also shown in the main window's status.
  EXPECT_EQ(form->widgets().statusPath->text(), QStringLiteral("/srv/cam/gate.jpg"));
  EXPECT_EQ(settings().VideoFile, QStringLiteral("/srv/v.avi"));
  EXPECT_EQ(dialog->videoFileEdit()->text(), QStringLiteral("/srv/v.avi"));
  EXPECT_EQ(settings().SoundFile, QStringLiteral("/srv/bell.wav"));
  EXPECT_EQ(settings().LaunchProgramFile, QStringLiteral("/srv/notify.sh"));
  EXPECT_EQ(dialog->extrasPage->programFileEdit->text(), QStringLiteral("/srv/notify.sh"));
}

TEST_F(ConfigDialogTest, FontAndBackgroundDialogsWriteAtOnce) {
  // The text colour is stored as a system colour name.
  createDialog("[TimeLine]\nColour=clBtnFace\n");
  FontChoice font;
  font.family = QStringLiteral("Liberation Mono");
  font.pointSize = 14;
  font.bold = true;
  font.underline = true;
  font.colour = QColor(1, 2, 3);
  ui.fontAnswers = {font};
  dialog->overlaysPage->fontButton->click();
  ASSERT_EQ(ui.fontDialogs.size(), 1);
  // The font dialog opens on the overlay font stored in the settings.
  EXPECT_EQ(ui.fontDialogs[0].family, QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(settings().OverlayFontName, QStringLiteral("Liberation Mono"));
  EXPECT_EQ(settings().OverlayFontSize, 14);
  EXPECT_EQ(settings().OverlayFontStyle, kFontBold | kFontUnderline);
  // Packed with red in the lowest byte: QColor(1, 2, 3) gives 0x00030201.
  EXPECT_EQ(settings().OverlayTextColour, 0x00030201u);
  EXPECT_TRUE(dialog->applyButton->isEnabled());

  ui.colourAnswers = {QColor(0, 128, 255)};
  dialog->overlaysPage->backgroundButton->click();
  // QColor(0, 128, 255) packs to 0x00FF8000.
  EXPECT_EQ(settings().OverlayBackColour, 0x00FF8000u);
  // A cancelled dialog changes nothing; the chosen values are the next start.
  dialog->overlaysPage->backgroundButton->click();
  EXPECT_EQ(ui.colourDialogs.last(), QColor(0, 128, 255));
  EXPECT_EQ(settings().OverlayBackColour, 0x00FF8000u);
}

TEST_F(ConfigDialogTest, UnchangedSystemColoursKeepTheirStoredValue) {
  createDialog("[TimeLine]\nColour=clBtnFace\n");
  const ColourValue stored = settings().OverlayTextColour;
  FontChoice font = {};
  ui.fontAnswers = {};
  // The cancelled first call shows which font the dialog starts from.
  dialog->overlaysPage->fontButton->click();  // cancelled
  ASSERT_EQ(ui.fontDialogs.size(), 1);
  font = ui.fontDialogs[0];
  // OK with that same font must not replace the stored system colour with a plain colour.
  ui.fontAnswers = {font};  // OK without changing anything
  dialog->overlaysPage->fontButton->click();
  EXPECT_EQ(settings().OverlayTextColour, stored);
  // The stored value has its top byte set, unlike the plain colours above.
  EXPECT_GE(stored, 0xFF000000u);
}

TEST_F(ConfigDialogTest, ConfigureMenuOpensTheChosenPage) {
  createDialog();
  QWidget* outer = nullptr;
  QWidget* inner = nullptr;
  openAndClose(
      [&] {
        outer = dialog->pages->currentWidget();
        inner = dialog->emailPages->currentWidget();
      },
      [&] { form->widgets().emailServerAction->trigger(); });
  EXPECT_EQ(outer, dialog->emailTab);
  EXPECT_EQ(inner, dialog->emailServerPage);
  // The button opens on the page last shown.
  openAndClose([&] { outer = dialog->pages->currentWidget(); });
  EXPECT_EQ(outer, dialog->emailTab);
  openAndClose([&] { outer = dialog->pages->currentWidget(); },
               [&] { form->widgets().configureExtrasAction->trigger(); });
  EXPECT_EQ(outer, dialog->extrasPage);
  // The dialog opens offset (90, 5) from the main window.
  EXPECT_EQ(dialog->pos(), form->pos() + QPoint(90, 5));
}

TEST_F(ConfigDialogTest, DebugMarksFollowTheAppliedSetting) {
  createDialog("[Extras]\nDebug=1\n");
  // Each debug mark shows when the dialog opens if the applied setting is on.
  openAndClose([&] { EXPECT_TRUE(dialog->ftpPage->debugMark->isVisible()); },
               [&] { form->openConfigDialogOn(ConfigPage::kFtp); });
  openAndClose([&] { EXPECT_TRUE(dialog->emailDebugMark->isVisible()); },
               [&] { form->openConfigDialogOn(ConfigPage::kMessage); });
  dialog->debugCheck()->setChecked(false);
  dialog->apply();
  // After applying the setting off, the next opening hides the mark.
  openAndClose([&] { EXPECT_FALSE(dialog->ftpPage->debugMark->isVisible()); },
               [&] { form->openConfigDialogOn(ConfigPage::kFtp); });
}

TEST_F(ConfigDialogTest, WithoutASourceThePreviewStaysEmpty) {
  createDialog();
  openAndClose([&] {
    EXPECT_TRUE(dialog->motionPage->preview->picture().isNull());
    // With no frame, the preview stays empty and the area hint is disabled.
    EXPECT_FALSE(dialog->motionPage->areaHint->isEnabled());
  });
}

// ---- preview and area editor ------------------------------------------------

struct PreviewTest : ConfigDialogFixture {
  void SetUp() override {
    createDialog();
    openDevice(TestVideoDevices::fedName());
    // The fed test device must be running before any frame is pushed.
    ASSERT_TRUE(video().isActive());
  }
  void feed(const QImage& frame) {
    ASSERT_TRUE(devices.feed->push(frame));
    QImage grabbed;
    // Waits until a grab returns this frame's size and corner colour, so later steps never see an
    // earlier frame.
    ASSERT_TRUE(test::waitUntil([&] {
      return form->grabFrame(grabbed) && grabbed.size() == frame.size() &&
             grabbed.pixelColor(0, 0) == frame.pixelColor(0, 0);
    }));
  }
  QImage picture() const { return dialog->motionPage->preview->picture(); }
  void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers, QPoint at) {
    PreviewImage* image = dialog->motionPage->preview;
    // The position is given in the preview's own coordinates, with the global point mapped from
    // it.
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
  dialog->refreshPreview();
  const QImage shown = picture();
  // A 640x480 frame is shown at 320x240.
  ASSERT_EQ(shown.size(), QSize(320, 240));
  EXPECT_TRUE(dialog->motionPage->areaHint->isEnabled());
  EXPECT_EQ(shown.pixelColor(50, 100), QColor(40, 80, 120));
  // The outline inverts the pixels it covers: 255 minus each channel.
  EXPECT_EQ(shown.pixelColor(10, 20), QColor(255 - 40, 255 - 80, 255 - 120));
  // The next pixel on the outline keeps its colour, so the line is dotted.
  EXPECT_EQ(shown.pixelColor(11, 20), QColor(40, 80, 120)) << "dotted";
  // Drawing the same outline again restores the picture.
  dialog->toggleAreaOutline();
  // Inverting twice restores the original colour.
  EXPECT_EQ(picture().pixelColor(10, 20), QColor(40, 80, 120));
}

TEST_F(PreviewTest, SnapshotOverlayIsStampedOnThePreview) {
  QImage frame(320, 240, QImage::Format_BGR888);
  frame.fill(Qt::black);
  feed(frame);
  // The area is moved off the corner so that the outline cannot touch pixel (1, 1).
  settings().AreaX1 = settings().AreaX2 = 300;  // keep the outline away
  settings().OverlayX = 0;
  settings().OverlayY = 0;
  dialog->refreshPreview();
  EXPECT_EQ(picture().pixelColor(1, 1), QColor(Qt::black)) << "no overlay switched on";
  settings().UseManualSnapOverlay = true;
  dialog->refreshPreview();
  EXPECT_EQ(picture().pixelColor(1, 1), QColor(0, 0, 255)) << "the blue text background";
}

TEST_F(PreviewTest, AreaMarkedRightToLeftIsStoredAsMarked) {
  QImage frame(320, 240, QImage::Format_BGR888);
  frame.fill(QColor(10, 10, 10));
  feed(frame);
  dialog->refreshPreview();
  const QImage before = picture();
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, {300, 200});
  // Pressing stores the first corner at once and starts marking.
  EXPECT_EQ(settings().AreaX1, 300);
  EXPECT_EQ(settings().AreaY1, 200);
  EXPECT_TRUE(dialog->areaEditor().isMarking());
  mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, {50, 30});
  // The outline follows the mouse: 10 inverted is 245.
  EXPECT_EQ(picture().pixelColor(50, 30), QColor(245, 245, 245)) << "outline follows";
  // Releasing with Shift held keeps the marking going.
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier, {50, 30});
  EXPECT_TRUE(dialog->areaEditor().isMarking());
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, {-5, 30});
  EXPECT_FALSE(dialog->areaEditor().isMarking());
  // A release outside the picture is stored as it comes, even negative.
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
  // A Shift drag with the right button moves nothing and marks nothing.
  EXPECT_EQ(settings().OverlayX, 40);
  EXPECT_EQ(settings().OverlayY, 60);
  EXPECT_EQ(settings().AreaX1, x1) << "nothing marked";
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, {50, 70});
  mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier, {90, 100});
  // With the left button the overlay moves by the drag (40, 30): 40 + 40 = 80 and 60 + 30 = 90.
  EXPECT_EQ(settings().OverlayX, 80);
  EXPECT_EQ(settings().OverlayY, 90);
  EXPECT_FALSE(dialog->applyButton->isEnabled()) << "every refresh disables Apply";
}

TEST_F(PreviewTest, FirstFrameOfTheMonitorAndTheIndicator) {
  QImage frame(64, 48, QImage::Format_BGR888);
  frame.fill(QColor(10, 40, 200));
  feed(frame);
  // Advancing the manual clock by 250 ms runs one comparison.
  clock.advance(250);
  // The first reference frame is shown at the size grabbed, not scaled.
  EXPECT_EQ(picture().size(), QSize(64, 48)) << "the first reference, as grabbed";
  frame.fill(QColor(250, 40, 200));
  feed(frame);
  clock.advance(250);
  // A frame with the red channel changed from 10 to 250 counts as motion, and the indicator turns
  // red.
  EXPECT_EQ(dialog->motionPage->indicatorColour(), kRed);
  clock.advance(100);
  // 100 ms later the indicator is grey again.
  EXPECT_EQ(dialog->motionPage->indicatorColour(), QColor(192, 192, 192));
}

TEST_F(PreviewTest, OverlayDragHintShowsWithAnyOverlayBox) {
  dialog->overlaysPage->motionVideoOverlayCheck->setChecked(true);
  // The hint is set again only when the motion page is shown, so the test calls that handler after
  // each change.
  dialog->onMotionPageShown();
  EXPECT_TRUE(dialog->motionPage->overlayDragHint->isVisibleTo(dialog->motionPage));
  dialog->overlaysPage->motionVideoOverlayCheck->setChecked(false);
  dialog->onMotionPageShown();
  EXPECT_FALSE(dialog->motionPage->overlayDragHint->isVisibleTo(dialog->motionPage));
}

}  // namespace
}  // namespace vigilor
