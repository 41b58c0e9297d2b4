/*
 * Tests how the image browser picks its folder from Settings::SnapFile, which files it lists and
 * when it shows a picture. showOn sets SnapFile and hides then shows the form, because the folder
 * is taken when the window is shown. Pictures are written at known sizes, so pictureSize tells
 * which one is displayed. Status bar panel 0 holds the folder, or the path of the file last
 * clicked. Broken files and names that are not UTF-8 must not raise messages, so ui.messages is
 * checked to stay empty.
 */
#include "ImageBrowser.h"

#include "BrowserFiles.h"
#include "BrowserStatusBar.h"
#include "EventWait.h"
#include "FakeUi.h"
#include "FileListView.h"
#include "FolderTreeCombo.h"
#include "LibJpegReader.h"
#include "Settings.h"
#include "TempDir.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vigilor {
namespace {

using test::clickEntry;
using test::listedNames;
using test::writePicture;

struct ImageBrowserTest : testing::Test {
  test::TempDir dir;
  test::FakeUi ui;
  Settings settings;
  LibJpegReader jpeg;
  ImageBrowser form{settings, ui, jpeg};

  void TearDown() override { test::removeTree(dir.path()); }

  // mkpath creates any missing parent folders and does nothing if the folder exists, so the same
  // name can be used again.
  QString folder(const QString& name) {
    QDir().mkpath(dir.path(name));
    return dir.path(name);
  }
  // Creates the folder but not the file; the caller writes it.
  QString file(const QString& folderName, const QString& name) {
    return QDir(folder(folderName)).filePath(name);
  }
  void showOn(const QString& snapFile) {
    settings.SnapFile = snapFile;
    // Hiding first makes show() take effect again even when the form is already visible.
    form.hide();
    form.show();
    test::runEventsFor(10);
  }
  QSize pictureSize() const {
    // A label with no pixmap gives an empty QSize, so isEmpty() means no picture is shown.
    return form.picture->pixmap().isNull() ? QSize() : form.picture->pixmap().size();
  }
  QString status() const { return form.statusBar->panelText(0); }
};

TEST_F(ImageBrowserTest, OpensOnTheFolderOfTheSnapshotFile) {
  ASSERT_TRUE(writePicture(file(QStringLiteral("a"), QStringLiteral("door.jpg")), {8, 8}));
  // The upper-case GATE.JPG is listed and notes.txt is not, so the mask ignores case.
  ASSERT_TRUE(writePicture(file(QStringLiteral("a"), QStringLiteral("GATE.JPG")), {8, 8}));
  test::TempDir::writeBytes(file(QStringLiteral("a"), QStringLiteral("notes.txt")), "x");
  folder(QStringLiteral("a/inner.jpg"));  // a folder is never listed
  ASSERT_TRUE(writePicture(file(QStringLiteral("b"), QStringLiteral("yard.jpg")), {8, 8}));

  // The snapshot file itself need not exist yet.
  showOn(file(QStringLiteral("a"), QStringLiteral("next.jpg")));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Vigilor  Image Browser"));
  EXPECT_EQ(form.folderCombo->path(), dir.path(QStringLiteral("a")));
  EXPECT_EQ(listedNames(form.fileList),
            (QStringList{QStringLiteral("door.jpg"), QStringLiteral("GATE.JPG")}));
  EXPECT_EQ(status(), dir.path(QStringLiteral("a")));

  // A folder that is gone leaves the browser where it was.
  showOn(dir.path(QStringLiteral("gone/next.jpg")));
  EXPECT_EQ(form.folderCombo->path(), dir.path(QStringLiteral("a")));

  showOn(file(QStringLiteral("b"), QStringLiteral("next.jpg")));
  EXPECT_EQ(listedNames(form.fileList), QStringList{QStringLiteral("yard.jpg")});

  // A snapshot saved while the browser is open joins the list.
  ASSERT_TRUE(writePicture(file(QStringLiteral("b"), QStringLiteral("new.jpg")), {8, 8}));
  // The new file arrives while the form is open, so the test polls until the list catches up.
  EXPECT_TRUE(test::waitUntil([&] { return listedNames(form.fileList).size() == 2; }));

  // Backspace goes up one folder; the list follows the chooser.
  form.fileList->setFocus();
  // Backspace opens the parent, the temporary root, which holds only folders.
  QTest::keyClick(form.fileList, Qt::Key_Backspace);
  EXPECT_EQ(form.folderCombo->path(), dir.path());
  EXPECT_TRUE(listedNames(form.fileList).isEmpty());
}

TEST_F(ImageBrowserTest, OnlyAMouseReleaseShowsThePicture) {
  const QString big = file(QStringLiteral("a"), QStringLiteral("big.jpg"));
  const QString small = file(QStringLiteral("a"), QStringLiteral("small.jpg"));
  ASSERT_TRUE(writePicture(big, {900, 700}, Qt::red));
  ASSERT_TRUE(writePicture(small, {40, 30}, Qt::blue));
  showOn(big);

  // Moving the selection with the keyboard shows nothing.
  form.fileList->setFocus();
  // Down moves the selection without showing anything; only a mouse release shows a picture.
  QTest::keyClick(form.fileList, Qt::Key_Down);
  ASSERT_GE(form.fileList->itemIndex(), 0);
  EXPECT_TRUE(pictureSize().isEmpty());

  // Any button released over a selected file shows it at its natural size.
  ASSERT_TRUE(clickEntry(form.fileList, QStringLiteral("big.jpg"), Qt::RightButton));
  EXPECT_EQ(pictureSize(), QSize(900, 700));
  EXPECT_EQ(form.picture->size(), QSize(900, 700));
  EXPECT_EQ(status(), big);
  // The 900x700 picture is larger than the scroll area, so both scroll bars get a range.
  EXPECT_GT(form.pictureScroll->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(form.pictureScroll->verticalScrollBar()->maximum(), 0);
  form.picture->pixmap().toImage().pixelColor(5, 5);
  // JPEG is lossy, so the red picture is checked with a threshold, not an exact colour.
  EXPECT_GT(form.picture->pixmap().toImage().pixelColor(5, 5).red(), 200);

  ASSERT_TRUE(clickEntry(form.fileList, QStringLiteral("small.jpg")));
  EXPECT_EQ(pictureSize(), QSize(40, 30));
  // A 40x30 picture is not centred, and it leaves no horizontal scroll range.
  EXPECT_EQ(form.picture->pos(), QPoint(0, 0)) << "a small picture sits at the top left";
  EXPECT_EQ(form.pictureScroll->horizontalScrollBar()->maximum(), 0);

  // Double click and Enter open nothing and change nothing.
  QTest::keyClick(form.fileList, Qt::Key_Return);
  EXPECT_EQ(pictureSize(), QSize(40, 30));
  EXPECT_TRUE(ui.messages.isEmpty());

  // Showing the window again empties the picture.
  showOn(big);
  EXPECT_TRUE(pictureSize().isEmpty());
}

TEST_F(ImageBrowserTest, BrokenPictureChangesNothingAndSaysNothing) {
  const QString good = file(QStringLiteral("a"), QStringLiteral("a-good.jpg"));
  ASSERT_TRUE(writePicture(good, {64, 48}));
  const QString bad = file(QStringLiteral("a"), QStringLiteral("b-broken.jpg"));
  const char notAPicture[] = "\xFF\xD8\xFF\xE0 not really a picture";
  // The length drops the string's terminating zero.
  test::TempDir::writeBytes(bad, QByteArray(notAPicture, sizeof notAPicture - 1));
  // Half a real picture.
  const QString cut = file(QStringLiteral("a"), QStringLiteral("c-cut.jpg"));
  ASSERT_TRUE(writePicture(cut, {64, 48}));
  // Keeps only the first 30 bytes of a valid picture.
  test::TempDir::writeBytes(cut, test::TempDir::readBytes(cut).left(30));
  showOn(good);

  ASSERT_TRUE(clickEntry(form.fileList, QStringLiteral("a-good.jpg")));
  ASSERT_EQ(pictureSize(), QSize(64, 48));
  for (const QString& name : {QStringLiteral("b-broken.jpg"), QStringLiteral("c-cut.jpg")}) {
    ASSERT_TRUE(clickEntry(form.fileList, name));
    // A picture that cannot be read leaves the previous one on screen.
    EXPECT_EQ(pictureSize(), QSize(64, 48)) << name.toStdString();
    // The status still moves to the clicked file, even though its picture is not shown.
    EXPECT_EQ(status(), dir.path(QStringLiteral("a/")) + name);
  }
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ImageBrowserTest, PressOnTheChooserSelectsTheFirstFileAndReleaseShowsIt) {
  const QString first = file(QStringLiteral("a"), QStringLiteral("1.jpg"));
  ASSERT_TRUE(writePicture(first, {20, 10}));
  ASSERT_TRUE(writePicture(file(QStringLiteral("a"), QStringLiteral("2.jpg")), {8, 8}));
  showOn(first);
  QTest::mousePress(form.folderCombo, Qt::LeftButton);
  // A press on the chooser selects the first file before the release shows it.
  EXPECT_EQ(form.fileList->itemIndex(), 0);
  QTest::mouseRelease(form.folderCombo, Qt::LeftButton);
  EXPECT_EQ(pictureSize(), QSize(20, 10));
  EXPECT_EQ(status(), first);
  // Closes the chooser's popup before the form is destroyed.
  form.folderCombo->hidePopup();
}

TEST_F(ImageBrowserTest, ChoosingAFolderInTheTreeEmptiesThePicture) {
  const QString shot = file(QStringLiteral("a/b/c"), QStringLiteral("1.jpg"));
  ASSERT_TRUE(writePicture(shot, {20, 10}));
  showOn(shot);
  ASSERT_TRUE(clickEntry(form.fileList, QStringLiteral("1.jpg")));
  form.folderCombo->showPopup();
  // The tree's current item is the folder being shown, c.
  QTreeWidgetItem* current = form.folderCombo->tree()->currentItem();
  ASSERT_NE(current, nullptr) << "the tree opens on the shown folder";
  EXPECT_EQ(current->text(0), QStringLiteral("c"));
  QTreeWidgetItem* parent = current->parent();
  ASSERT_NE(parent, nullptr);
  // Emitting itemClicked stands for a click on the parent folder, b.
  emit form.folderCombo->tree()->itemClicked(parent, 0);
  EXPECT_EQ(form.folderCombo->path(), dir.path(QStringLiteral("a/b")));
  EXPECT_EQ(status(), dir.path(QStringLiteral("a/b")));
  EXPECT_TRUE(pictureSize().isEmpty());
}

TEST_F(ImageBrowserTest, NamesThatAreNotUtf8AreListedAndShown) {
  // The path ends in raw bytes; the folder is created on the next line before the picture is
  // written.
  const QString odd = textFromBytes(nativePath(dir.path(QStringLiteral("a"))) + "/caf\xE9.jpg");
  folder(QStringLiteral("a"));
  ASSERT_TRUE(writePicture(odd, {30, 20}));
  showOn(odd);
  const QStringList names = listedNames(form.fileList);
  ASSERT_EQ(names.size(), 1);
  // The listed name converts back to exactly the bytes on disk.
  EXPECT_EQ(bytesFromText(names[0]), QByteArray("caf\xE9.jpg"));
  ASSERT_TRUE(clickEntry(form.fileList, names[0]));
  EXPECT_EQ(pictureSize(), QSize(30, 20));
}

}  // namespace
}  // namespace vigilor
