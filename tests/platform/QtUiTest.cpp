/*
 * Checks the Qt front end QtUi: its pure helpers for file-dialog filters and extensions, and its
 * modal dialogs. A modal dialog blocks in its own event loop, so each dialog test queues a
 * zero-delay QTimer before opening one. The queued code runs inside that loop, finds the dialog
 * through QApplication::activeModalWidget, drives its widgets and accepts or rejects it. The test
 * then checks what the QtUi call returned. The compression dialog is driven through accessors for
 * its codec box, quality box and without-asking tick box.
 */
#include "QtUi.h"
#include "VideoCompressionDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vigilor {
namespace {

// Stored filters are name|pattern pairs joined by |; each becomes "name (patterns)" with ; turned
// into spaces, pairs are joined by ;;, and a name that already shows its pattern is kept as it is.
TEST(QtUiTest, TranslatesStoredFiltersIntoQtFilters) {
  EXPECT_EQ(QtUi::toQtFilter(QStringLiteral("JPEG (*.jpg)|*.jpg")), QStringLiteral("JPEG (*.jpg)"));
  EXPECT_EQ(QtUi::toQtFilter(QStringLiteral("Sounds|*.wav;*.mp3|All files|*")),
            QStringLiteral("Sounds (*.wav *.mp3);;All files (*)"));
  EXPECT_EQ(QtUi::toQtFilter(QString()), QString());
}

// Only a dot in the last part of the path counts as an extension, so the dot in /my.cam does not.
TEST(QtUiTest, AddsTheDefaultExtensionOnlyWhenNoneWasTyped) {
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"/cam/door", "/cam/door.jpg"},
      {"/cam/door.jpg", "/cam/door.jpg"},
      {"/cam/door.jpeg", "/cam/door.jpeg"},
      {"/my.cam/door", "/my.cam/door.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QtUi::withDefaultExtension(QLatin1String(c.typed), QStringLiteral(".jpg")),
              QLatin1String(c.expected))
        << c.typed;
  }
}

// Only a filter with a single *.ext pattern yields an extension; several patterns, a bare * or an
// empty filter give an empty string.
TEST(QtUiTest, KnowsTheExtensionOfAOnePatternFilter) {
  EXPECT_EQ(QtUi::filterExtension(QStringLiteral("MP4 video (*.mp4)")), QStringLiteral(".mp4"));
  EXPECT_EQ(QtUi::filterExtension(QStringLiteral("AVI video (*.avi)")), QStringLiteral(".avi"));
  EXPECT_EQ(QtUi::filterExtension(QStringLiteral("Sounds (*.wav *.mp3)")), QString());
  EXPECT_EQ(QtUi::filterExtension(QStringLiteral("All files (*)")), QString());
  EXPECT_EQ(QtUi::filterExtension(QString()), QString());
}

// A name typed without an extension takes the file type chosen in the box.
TEST(QtUiTest, ASaveDialogNameTakesTheChosenTypesExtension) {
  const QTemporaryDir folder;
  FileDialogOptions options;
  options.initialDir = folder.path();
  options.filter = QStringLiteral("AVI video (*.avi)|*.avi|MP4 video (*.mp4)|*.mp4");
  options.defaultExtension = QStringLiteral(".avi");
  QtUi ui;
  // Type 0 is the AVI entry and type 1 the MP4 entry, in the order the filter lists them.
  for (const int type : {0, 1}) {
    // Runs once the save dialog's event loop has started; the type box and name field are found by
    // their Qt object names.
    QTimer::singleShot(0, [type] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(types, nullptr);
      ASSERT_NE(name, nullptr);
      types->setCurrentIndex(type);
      name->setText(QStringLiteral("door"));
      static_cast<QDialog*>(dialog)->accept();  // what Save does
    });
    // The typed name door has no extension, so the result takes the one of the type chosen in the
    // box.
    const std::optional<QString> chosen = ui.askSaveFileName(options);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QFileInfo(*chosen).fileName(),
              type == 0 ? QStringLiteral("door.avi") : QStringLiteral("door.mp4"));
  }
}

// Runs `act` on the compression dialog once it is open and modal.
void WhenDialogOpens(std::function<void(VideoCompressionDialog&)> act) {
  // act is moved into the queued call, which runs once askVideoCompression has the dialog open.
  QTimer::singleShot(0, [act = std::move(act)] {
    auto* dialog = qobject_cast<VideoCompressionDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

TEST(QtUiTest, AMessageBoxOffersNoMinimiseOrMaximise) {
  QtUi ui;
  Qt::WindowFlags flags;
  // flags is captured by reference and filled inside the modal loop, before showMessage returns.
  QTimer::singleShot(0, [&flags] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    flags = box->windowFlags();
    box->accept();
  });
  EXPECT_EQ(ui.showMessage(QStringLiteral("Hello")), MessageAnswer::kOk);
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  // WindowMinMaxButtonsHint covers both buttons, so neither may be set.
  EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
}

TEST(QtUiTest, CompressionDialogOffersFullFramesAndMotionJpegWithAQuality) {
  QtUi ui;
  WhenDialogOpens([](VideoCompressionDialog& dialog) {
    EXPECT_EQ(dialog.compressor()->count(), 2);
    EXPECT_EQ(dialog.compressor()->currentText(), QStringLiteral("Full Frames (Uncompressed)"));
    EXPECT_FALSE(dialog.quality()->isEnabled()) << "no quality for full frames";
    dialog.compressor()->setCurrentIndex(1);
    EXPECT_EQ(dialog.compressor()->currentText(), QStringLiteral("Motion-JPEG"));
    EXPECT_TRUE(dialog.quality()->isEnabled());
    dialog.quality()->setValue(60);
    dialog.accept();
  });
  // The answer carries the chosen codec and quality; a rejected dialog gives nullopt instead of an
  // answer.
  EXPECT_EQ(ui.askVideoCompression({}, false), (CompressionAnswer{{VideoCodec::kMotionJpeg, 60}}));

  WhenDialogOpens([](VideoCompressionDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(ui.askVideoCompression({}, false), std::nullopt);
}

TEST(QtUiTest, CompressionDialogOpensOnItsStartingChoice) {
  QtUi ui;
  WhenDialogOpens([](VideoCompressionDialog& dialog) {
    EXPECT_EQ(dialog.compressor()->count(), 2);
    EXPECT_EQ(dialog.compressor()->currentText(), QStringLiteral("Motion-JPEG"));
    EXPECT_EQ(dialog.quality()->value(), 40);
    dialog.accept();
  });
  // The dialog opens on the codec and quality passed in, and accepting it unchanged returns them.
  EXPECT_EQ(ui.askVideoCompression({VideoCodec::kMotionJpeg, 40}, false),
            (CompressionAnswer{{VideoCodec::kMotionJpeg, 40}}));

  // An MP4 file holds H.264 only: just its quality is chosen.
  WhenDialogOpens([](VideoCompressionDialog& dialog) {
    // Starting from H.264 with false, the box has a single entry and quality stays enabled.
    EXPECT_EQ(dialog.compressor()->count(), 1);
    EXPECT_EQ(dialog.compressor()->currentText(), QStringLiteral("H.264"));
    EXPECT_TRUE(dialog.quality()->isEnabled());
    EXPECT_EQ(dialog.quality()->value(), 75);
    dialog.quality()->setValue(90);
    dialog.accept();
  });
  EXPECT_EQ(ui.askVideoCompression({VideoCodec::kH264, 75}, false),
            (CompressionAnswer{{VideoCodec::kH264, 90}}));
}

TEST(QtUiTest, CompressionDialogOffersANetworkCamerasOwnStreamForMp4) {
  QtUi ui;
  WhenDialogOpens([](VideoCompressionDialog& dialog) {
    EXPECT_EQ(dialog.compressor()->count(), 2);
    EXPECT_EQ(dialog.compressor()->currentText(), QStringLiteral("H.264"));
    dialog.compressor()->setCurrentIndex(1);
    EXPECT_EQ(dialog.compressor()->currentText(), QStringLiteral("As the camera sends it"));
    EXPECT_FALSE(dialog.quality()->isEnabled()) << "nothing is encoded";
    dialog.accept();
  });
  // With true, H.264 gets a second entry for the camera's own stream; choosing it keeps the
  // starting quality 75 in the answer.
  EXPECT_EQ(ui.askVideoCompression({VideoCodec::kH264, 75}, true),
            (CompressionAnswer{{VideoCodec::kCameraStream, 75}}));

  WhenDialogOpens([](VideoCompressionDialog& dialog) {
    EXPECT_EQ(dialog.compressor()->currentText(), QStringLiteral("As the camera sends it"));
    dialog.accept();
  });
  // Starting on the camera stream selects that entry.
  EXPECT_EQ(ui.askVideoCompression({VideoCodec::kCameraStream, 75}, true).value().choice.codec,
            VideoCodec::kCameraStream);
}

// The box opens unticked, as the dialog only shows while the program asks;
// ticked, the answer says so, and a cancel stays a cancel.
TEST(QtUiTest, CompressionDialogsBoxTakesTheChoiceWithoutAskingWhenTicked) {
  QtUi ui;
  for (const bool tick : {false, true}) {
    WhenDialogOpens([tick](VideoCompressionDialog& dialog) {
      EXPECT_EQ(dialog.useWithoutAsking()->text(),
                QStringLiteral("&Use this choice without asking"));
      EXPECT_FALSE(dialog.useWithoutAsking()->isChecked());
      dialog.compressor()->setCurrentIndex(1);
      dialog.useWithoutAsking()->setChecked(tick);
      dialog.accept();
    });
    // The starting quality 30 carries over when the codec switches to Motion JPEG, and the
    // answer's second field follows the tick.
    EXPECT_EQ(ui.askVideoCompression({VideoCodec::kUncompressed, 30}, false),
              (CompressionAnswer{{VideoCodec::kMotionJpeg, 30}, tick}));
  }
  WhenDialogOpens([](VideoCompressionDialog& dialog) {
    dialog.useWithoutAsking()->setChecked(true);
    dialog.reject();
  });
  // A cancel returns nullopt even with the box ticked.
  EXPECT_EQ(ui.askVideoCompression({VideoCodec::kH264, 75}, true), std::nullopt);
}

}  // namespace
}  // namespace vigilor
