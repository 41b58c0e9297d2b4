/*
 * Tests the image browser's delete, rename, copy, cut, paste, new-folder and refresh commands
 * against real files in a temporary folder. Each test writes files under shots/ and shows the form
 * so the list loads. It then selects entries through the list view and drives commands either by
 * calling the form's methods or by sending keys to the list. FakeUi records every message box in
 * ui.messages and answers from the ui.answers queue, so a test pushes an answer before any command
 * that asks. HOME and XDG_DATA_HOME point at a second temporary folder, so the desktop Trash is
 * created there.
 */
#include "ImageBrowser.h"

#include "BrowserFiles.h"
#include "EventWait.h"
#include "FakeUi.h"
#include "FileListView.h"
#include "FileSizeLimit.h"
#include "FolderTreeCombo.h"
#include "LibJpegReader.h"
#include "OtherFileSystemDir.h"
#include "Settings.h"
#include "TempDir.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vigilor {
namespace {

using test::listedNames;
using test::readFileBytes;
using test::writeFileBytes;

// The image browser's file commands on a temporary folder, with the desktop
// Trash in a temporary home.
struct FileCommandsTest : testing::Test {
  test::TempDir dir;
  test::TempDir home;
  test::FakeUi ui;
  Settings settings;
  LibJpegReader jpeg;
  ImageBrowser form{settings, ui, jpeg};
  // Member initializers run before SetUp, so these hold the values from before the test; TearDown
  // puts them back.
  QByteArray oldHome = qgetenv("HOME");
  QByteArray oldData = qgetenv("XDG_DATA_HOME");

  void SetUp() override {
    qputenv("HOME", home.path().toLocal8Bit());
    // trashed() and the .trashinfo check build their paths on this data folder, so both must stay
    // in step with it.
    qputenv("XDG_DATA_HOME", home.path(QStringLiteral(".local/share")).toLocal8Bit());
    QDir().mkpath(dir.path(QStringLiteral("shots")));
    // The browser opens on the folder of SnapFile, so every test starts on shots/ even though
    // snap.jpg is never written.
    settings.SnapFile = path(QStringLiteral("snap.jpg"));
  }
  void TearDown() override {
    test::removeTree(dir.path());
    qputenv("HOME", oldHome);
    // A null value means the variable was unset before the test, so it is unset again rather than
    // set to an empty string.
    if (oldData.isNull()) {
      qunsetenv("XDG_DATA_HOME");
    } else {
      qputenv("XDG_DATA_HOME", oldData);
    }
  }
  // For example path("a.jpg") gives <dir>/shots/a.jpg; path(QString()) gives the folder with its
  // trailing slash.
  QString path(const QString& name) const { return dir.path(QStringLiteral("shots/")) + name; }
  QString trashed(const QString& name) const {
    // The Trash keeps a moved file's contents under files/ and its record under info/.
    return home.path(QStringLiteral(".local/share/Trash/files/")) + name;
  }
  void show() {
    form.show();
    // Lets the form finish loading the list before the test selects anything.
    test::runEventsFor(10);
  }
  FileListView* list() const { return form.fileList; }
  void select(const QString& name) {
    // A name that is not listed gives index -1, which leaves nothing selected.
    list()->setItemIndex(static_cast<int>(listedNames(list()).indexOf(name)));
  }
  // Renames the selected entry through the in-place editor.
  void typeNewName(const QString& name) {
    form.renameSelectedFile();
    // Null when renameSelectedFile opened no editor, for example after a refusal.
    QLineEdit* editor = test::openEditor(list());
    ASSERT_NE(editor, nullptr) << "no editor opened";
    editor->setText(name);
    // Return commits the text; the events run afterwards so the commit reaches the form before the
    // caller checks the files.
    QTest::keyClick(editor, Qt::Key_Return);
    test::runEventsFor(10);
  }
};

// The data folder does not exist yet: the Trash is made in it.
TEST_F(FileCommandsTest, DeleteMovesToTheTrashOnlyAfterYes) {
  ASSERT_TRUE(writeFileBytes(path(QStringLiteral("a.jpg")), "picture a"));
  ASSERT_TRUE(writeFileBytes(path(QStringLiteral("b.jpg")), "picture b"));
  show();
  select(QStringLiteral("a.jpg"));

  // The first prompt is answered No, so the file must stay where it is.
  ui.answers.push_back(MessageAnswer::kNo);
  form.deleteSelectedFiles();
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_EQ(ui.messages[0].text, QStringLiteral("Move \"a.jpg\" to the Trash?"));
  EXPECT_EQ(ui.messages[0].buttons, MessageButtons::kYesNo);
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("a.jpg"))));

  // The second answer is consumed by the Delete key, which must ask the same way
  // deleteSelectedFiles does.
  ui.answers.push_back(MessageAnswer::kYes);
  list()->setFocus();
  QTest::keyClick(list(), Qt::Key_Delete);
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.jpg"))));
  EXPECT_EQ(readFileBytes(trashed(QStringLiteral("a.jpg"))), QByteArray("picture a"));
  EXPECT_TRUE(QFile::exists(home.path(QStringLiteral(".local/share/Trash/info/a.jpg.trashinfo"))));
  // A relative path is checked against the process's working folder.
  EXPECT_FALSE(QFile::exists(QStringLiteral("files/a.jpg")))
      << "nothing lands in the working folder";
  EXPECT_EQ(listedNames(list()), QStringList{QStringLiteral("b.jpg")});
  // Two messages are the No prompt and the Yes prompt; a failed move would have added a third.
  EXPECT_EQ(ui.messages.size(), 2);

  // Nothing selected: nothing asked.
  list()->setItemIndex(-1);
  form.deleteSelectedFiles();
  // With no selection the command returns before asking, so the count stays at two.
  EXPECT_EQ(ui.messages.size(), 2);
}

TEST_F(FileCommandsTest, ANameTheTrashCannotHoldIsRefusedAndKept) {
  // The name is built from raw bytes: nativePath gives the folder's bytes and textFromBytes turns
  // the whole into a QString that maps back to them.
  const QString odd = textFromBytes(nativePath(path(QString())) + "gar\xE7on.jpg");
  ASSERT_TRUE(writeFileBytes(odd, "odd"));
  show();
  // The odd file is the only entry, so index 0 selects it.
  list()->setItemIndex(0);
  ui.answers.push_back(MessageAnswer::kYes);
  form.deleteSelectedFiles();
  // The first message is the confirmation and the second the refusal.
  ASSERT_EQ(ui.messages.size(), 2);
  EXPECT_TRUE(ui.messages[1].text.startsWith(QStringLiteral("Cannot move \"")));
  EXPECT_EQ(readFileBytes(odd), QByteArray("odd"));
}

TEST_F(FileCommandsTest, RenameInPlaceAndItsRefusals) {
  ASSERT_TRUE(writeFileBytes(path(QStringLiteral("a.jpg")), "a"));
  ASSERT_TRUE(writeFileBytes(path(QStringLiteral("b.jpg")), "b"));
  ASSERT_TRUE(writeFileBytes(path(QStringLiteral("locked.jpg")), "locked"));
  // Mode 0444 makes the file read-only for everyone; the rename must refuse it before any editor
  // opens.
  ASSERT_EQ(::chmod(nativePath(path(QStringLiteral("locked.jpg"))).constData(), 0444), 0);
  show();

  struct Refusal {
    const char* file;
    const char* newName;
    const char* message;
  };
  // Each row gives the file to rename, the typed name and the one message expected.
  const Refusal refusals[] = {
      {"a.jpg", "sub/a.jpg", "A file name cannot contain \"/\" or be \".\" or \"..\"."},
      {"a.jpg", "..", "A file name cannot contain \"/\" or be \".\" or \"..\"."},
      {"a.jpg", "b.jpg", "Cannot rename \"a.jpg\": a file named \"b.jpg\" already exists."},
  };
  for (const Refusal& refusal : refusals) {
    ui.messages.clear();
    select(QString::fromUtf8(refusal.file));
    typeNewName(QString::fromUtf8(refusal.newName));
    // ui.texts() must hold exactly this message, so no second message or silent rename slips
    // through.
    ASSERT_EQ(ui.texts(), QStringList{QString::fromUtf8(refusal.message)}) << refusal.newName;
    EXPECT_EQ(listedNames(list()).size(), 3);
    EXPECT_EQ(readFileBytes(path(QStringLiteral("a.jpg"))), QByteArray("a"));
    EXPECT_EQ(readFileBytes(path(QStringLiteral("b.jpg"))), QByteArray("b"));
    // The list is sorted, so after a refusal the first entry shows the old name a.jpg again.
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("a.jpg")) << "the old name shows again";
  }

  // A read-only file is refused before any editing starts.
  ui.messages.clear();
  select(QStringLiteral("locked.jpg"));
  form.renameSelectedFile();
  EXPECT_EQ(ui.texts(),
            QStringList{QStringLiteral("\"locked.jpg\" is read-only and cannot be renamed.")});
  // The refusal comes before editing, so the list is not left in rename mode.
  EXPECT_FALSE(list()->isRenaming());

  // A good name renames the file in place, F2 as well as the menu.
  ui.messages.clear();
  select(QStringLiteral("a.jpg"));
  list()->setFocus();
  // F2 starts the same in-place rename as renameSelectedFile.
  QTest::keyClick(list(), Qt::Key_F2);
  QLineEdit* editor = test::openEditor(list());
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("front door.jpg"));
  QTest::keyClick(editor, Qt::Key_Return);
  test::runEventsFor(10);  // the editor hands its text over in a queued call
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_EQ(readFileBytes(path(QStringLiteral("front door.jpg"))), QByteArray("a"));
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.jpg"))));
  EXPECT_TRUE(listedNames(list()).contains(QStringLiteral("front door.jpg")));

  // A name the mask does not take leaves the list.
  select(QStringLiteral("b.jpg"));
  // The file is renamed on disk, but b.txt falls outside the list's mask, so its entry goes.
  typeNewName(QStringLiteral("b.txt"));
  EXPECT_EQ(readFileBytes(path(QStringLiteral("b.txt"))), QByteArray("b"));
  EXPECT_FALSE(listedNames(list()).contains(QStringLiteral("b.txt")));
}

TEST_F(FileCommandsTest, RenamingANameThatIsNotUtf8KeepsItsBytesUntilRenamed) {
  const QByteArray folderBytes = nativePath(path(QString()));
  // Two names made from raw bytes; only the second is renamed.
  ASSERT_TRUE(writeFileBytes(textFromBytes(folderBytes + "\xFF\xFE.jpg"), "odd"));
  ASSERT_TRUE(writeFileBytes(textFromBytes(folderBytes + "\xE9t\xE9.jpg"), "summer"));
  show();
  select(textFromBytes("\xE9t\xE9.jpg"));
  typeNewName(QStringLiteral("summer.jpg"));
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_EQ(readFileBytes(path(QStringLiteral("summer.jpg"))), QByteArray("summer"));
  // The other odd file keeps its exact bytes and content, so renaming one entry does not touch the
  // other.
  EXPECT_EQ(readFileBytes(textFromBytes(folderBytes + "\xFF\xFE.jpg")), QByteArray("odd"));
}

TEST_F(FileCommandsTest, KeyboardCopyCutPasteNewFolderAndRefresh) {
  ASSERT_TRUE(writeFileBytes(path(QStringLiteral("a.jpg")), "a"));
  ASSERT_TRUE(writeFileBytes(path(QStringLiteral("b.jpg")), "b"));
  const QString other = dir.path(QStringLiteral("other"));
  QDir().mkpath(other);
  show();
  list()->setFocus();

  // Ctrl+A selects both pictures.
  QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(list()->selectedPaths().size(), 2);
  QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
  // openPath switches the chooser and the list to the other folder; the copied paths stay on the
  // clipboard.
  ASSERT_TRUE(form.folderCombo->openPath(other));
  QTest::keyClick(list(), Qt::Key_V, Qt::ControlModifier);
  // The list now shows the other folder, which holds the two copies.
  EXPECT_EQ(listedNames(list()), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
  EXPECT_EQ(readFileBytes(other + QStringLiteral("/b.jpg")), QByteArray("b"));
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("a.jpg")))) << "a copy keeps the original";

  // Pasting again would replace the copies: refused, nothing overwritten.
  writeFileBytes(other + QStringLiteral("/a.jpg"), "changed");
  QTest::keyClick(list(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(
      ui.messages[0].text.endsWith(QStringLiteral("a file with that name already exists.")));
  EXPECT_EQ(readFileBytes(other + QStringLiteral("/a.jpg")), QByteArray("changed"));

  // Cut moves.
  ASSERT_TRUE(writeFileBytes(other + QStringLiteral("/c.jpg"), "c"));
  // F5 reloads the list so c.jpg, written outside the browser, can be selected.
  QTest::keyClick(list(), Qt::Key_F5);
  select(QStringLiteral("c.jpg"));
  QTest::keyClick(list(), Qt::Key_X, Qt::ControlModifier);
  ASSERT_TRUE(form.folderCombo->openPath(dir.path(QStringLiteral("shots"))));
  QTest::keyClick(list(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(readFileBytes(path(QStringLiteral("c.jpg"))), QByteArray("c"));
  EXPECT_FALSE(QFile::exists(other + QStringLiteral("/c.jpg")));

  // Ctrl+N twice: the first folder takes the plain name and the second gets " (2)" because the
  // first exists.
  QTest::keyClick(list(), Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(list(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("New Folder"))).isDir());
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("New Folder (2)"))).isDir());
}

// Cut on one disk and pasted on another, a picture is copied before the
// original goes; when the copy cannot be completed (here the disk fills up),
// the original stays, no part of the copy is left and the reason is shown.
TEST_F(FileCommandsTest, CutAndPasteBetweenDisksKeepsThePictureUntilItsCopyIsWhole) {
  const test::OtherFileSystemDir other;
  // The test needs a folder on a different file system than dir; without one it is skipped.
  if (!other.isApartFrom(dir.path())) {
    GTEST_SKIP() << "no second file system for temporary files";
  }
  // 256 KiB of 'p', four times the 64 KiB limit below, while small.jpg fits under it.
  const QByteArray big(256 * 1024, 'p');
  ASSERT_TRUE(writeFileBytes(other.path(QStringLiteral("big.jpg")), big));
  ASSERT_TRUE(writeFileBytes(other.path(QStringLiteral("small.jpg")), "small"));
  show();
  ASSERT_TRUE(form.folderCombo->openPath(other.path()));
  list()->setFocus();
  QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(list(), Qt::Key_X, Qt::ControlModifier);
  ASSERT_TRUE(form.folderCombo->openPath(dir.path(QStringLiteral("shots"))));
  {
    // The limit holds only inside these braces, so the second paste runs without it.
    const test::FileSizeLimit diskAlmostFull(64 * 1024);
    QTest::keyClick(list(), Qt::Key_V, Qt::ControlModifier);
  }
  // Only big.jpg is reported, with the system's text for the failed write.
  EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("Cannot paste \"%1\": File too large")
                                        .arg(other.path(QStringLiteral("big.jpg")))});
  EXPECT_EQ(readFileBytes(other.path(QStringLiteral("big.jpg"))), big);
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("big.jpg"))));
  // Neither picture lands in shots/, small.jpg included.
  EXPECT_TRUE(listedNames(list()).isEmpty());

  // With room, the same paste moves both.
  QTest::keyClick(list(), Qt::Key_V, Qt::ControlModifier);
  // Still one message: the second paste reports nothing.
  EXPECT_EQ(ui.messages.size(), 1);
  EXPECT_EQ(readFileBytes(path(QStringLiteral("big.jpg"))), big);
  EXPECT_EQ(readFileBytes(path(QStringLiteral("small.jpg"))), QByteArray("small"));
  EXPECT_FALSE(QFile::exists(other.path(QStringLiteral("big.jpg"))));
  EXPECT_FALSE(QFile::exists(other.path(QStringLiteral("small.jpg"))));
  EXPECT_EQ(listedNames(list()),
            (QStringList{QStringLiteral("big.jpg"), QStringLiteral("small.jpg")}));
}

}  // namespace
}  // namespace vigilor
