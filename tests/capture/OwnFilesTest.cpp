/*
 * Checks OwnFiles, which is built from the snapshot file and video file settings. For a folder and
 * a raw byte file name, it says whether the program writes such a name: a numbered or dated
 * snapshot, a dated clip, a .tmp backup, or none of these. A parameterised table pairs exact
 * matches with near misses. Other tests check that each rule holds only in its own folder and that
 * the folder list has no repeats. They also check that names made by the naming functions are
 * recognised and that names are compared as bytes, not as decoded text.
 */
#include "OwnFiles.h"

#include "ByteText.h"
#include "ClipNaming.h"
#include "SnapshotNaming.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using Kind = OwnFiles::Kind;

// One row: a raw file name looked up in /cam, and the kind it must get.
struct NameCase {
  const char* name;
  Kind kind;
};

class OwnFilesTest : public testing::TestWithParam<NameCase> {};

// Snapshots and clips in one folder, so every name meets both rules.
const OwnFiles kOwn(QStringLiteral("/cam/door.jpg"), QStringLiteral("/cam/door.avi"));

TEST_P(OwnFilesTest, NamesAreOursOnlyWhenARuleMakesThemExactly) {
  EXPECT_EQ(kOwn.kindOf("/cam", GetParam().name), GetParam().kind) << GetParam().name;
}

// The near misses sit around each rule's limits. Snapshot numbers span -2147483648 to 2147483647
// with no leading zero, plus sign or -0. Backups run from ~1 to ~100. A clip's duplicate suffix
// starts at (2), with no leading zero. Case, month names and the two-digit year must match
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Names, OwnFilesTest,
    testing::Values(
        NameCase{"door17.jpg", Kind::kSnapshot}, NameCase{"door0.jpg", Kind::kSnapshot},
        NameCase{"door-2147483648.jpg", Kind::kSnapshot},
        NameCase{"door2147483647.jpg", Kind::kSnapshot},
        NameCase{"door#15Dec26@112005.jpg", Kind::kSnapshot},
        NameCase{"door 2026-12-15 11-20-05.avi", Kind::kClip},
        NameCase{"door 2026-12-15 11-20-05 (2).avi", Kind::kClip},
        NameCase{"door.tmp", Kind::kBackup}, NameCase{"door~1.tmp", Kind::kBackup},
        NameCase{"door~100.tmp", Kind::kBackup},
        // Close, but not what the program writes.
        NameCase{"door.jpg", Kind::kNotOurs}, NameCase{"door.avi", Kind::kNotOurs},
        NameCase{"door017.jpg", Kind::kNotOurs}, NameCase{"door+17.jpg", Kind::kNotOurs},
        NameCase{"door-0.jpg", Kind::kNotOurs}, NameCase{"door2147483648.jpg", Kind::kNotOurs},
        NameCase{"door17.JPG", Kind::kNotOurs}, NameCase{"Door17.jpg", Kind::kNotOurs},
        NameCase{"door17.jpg.bak", Kind::kNotOurs}, NameCase{"door17.jpeg", Kind::kNotOurs},
        NameCase{"door 17.jpg", Kind::kNotOurs}, NameCase{"mydoor17.jpg", Kind::kNotOurs},
        NameCase{"door#15Xyz26@112005.jpg", Kind::kNotOurs},
        NameCase{"door#15Dec26@11200.jpg", Kind::kNotOurs},
        NameCase{"door#15Dec2026@112005.jpg", Kind::kNotOurs},
        NameCase{"door 2026-12-15 11-20-05.mp4", Kind::kNotOurs},
        NameCase{"door 2026-12-15 11-20-05 (1).avi", Kind::kNotOurs},
        NameCase{"door 2026-12-15 11-20-05 (02).avi", Kind::kNotOurs},
        NameCase{"door 2026-12-15 11-20.avi", Kind::kNotOurs},
        NameCase{"door 2026-12-15T11-20-05.avi", Kind::kNotOurs},
        NameCase{"door~0.tmp", Kind::kNotOurs}, NameCase{"door~101.tmp", Kind::kNotOurs},
        NameCase{"door.TMP", Kind::kNotOurs}, NameCase{"other.tmp", Kind::kNotOurs},
        NameCase{"door17.jpg~", Kind::kNotOurs}));

// With the two files in different folders, a name matching one rule in the other rule's folder is
// not ours.
TEST(OwnFiles, EachRuleHoldsOnlyInItsOwnFolder) {
  const OwnFiles own(QStringLiteral("/snaps/door.jpg"), QStringLiteral("/videos/door.avi"));
  EXPECT_EQ(own.folders(), (std::vector<QByteArray>{"/snaps", "/videos"}));
  EXPECT_EQ(own.kindOf("/snaps", "door17.jpg"), Kind::kSnapshot);
  EXPECT_EQ(own.kindOf("/videos", "door17.jpg"), Kind::kNotOurs);
  EXPECT_EQ(own.kindOf("/videos", "door 2026-12-15 11-20-05.avi"), Kind::kClip);
  EXPECT_EQ(own.kindOf("/snaps", "door 2026-12-15 11-20-05.avi"), Kind::kNotOurs);
  // A subfolder does not inherit the rule: the folder must match as a whole.
  EXPECT_EQ(own.kindOf("/snaps/sub", "door17.jpg"), Kind::kNotOurs);
}

TEST(OwnFiles, OneFolderIsListedOnceAndANameWithoutAFolderHasNone) {
  EXPECT_EQ(kOwn.folders(), std::vector<QByteArray>{"/cam"});
  // A bare file name gives no folder and an empty video path adds none, so the list is empty.
  EXPECT_TRUE(OwnFiles(QStringLiteral("door.jpg"), QString()).folders().empty());
}

// Whatever the program itself names is ours: the names come from the naming
// functions, so the two cannot drift apart.
TEST(OwnFiles, TheProgramsOwnNamesAreOurs) {
  const QString snapFile = QStringLiteral("/cam/door.jpg");
  const QString videoFile = QStringLiteral("/cam/door.avi");
  const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
  // Keeps what follows the last '/', turned into bytes the way the program does, since kindOf
  // takes byte names.
  const auto nameOf = [](const QString& path) {
    return bytesFromText(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
  };
  EXPECT_EQ(kOwn.kindOf("/cam", nameOf(IncrementSnapName(snapFile, 123))), Kind::kSnapshot);
  // A negative counter still gives a snapshot name, like the -2147483648 row in the table.
  EXPECT_EQ(kOwn.kindOf("/cam", nameOf(IncrementSnapName(snapFile, -5))), Kind::kSnapshot);
  EXPECT_EQ(kOwn.kindOf("/cam", nameOf(DateTimeSnapName(snapFile, when))), Kind::kSnapshot);
  // The callback answers true to its first two calls and false afterwards, so ClipFileName passes
  // over two candidates; the name it settles on is kept as third.
  int calls = 0;
  const QString third =
      ClipFileName(videoFile, when, [&calls](const QString&) { return ++calls < 3; });
  // A callback that always answers false gives the first name ClipFileName offers.
  EXPECT_EQ(kOwn.kindOf("/cam", nameOf(ClipFileName(videoFile, when,
                                                    [](const QString&) { return false; }))),
            Kind::kClip);
  EXPECT_EQ(kOwn.kindOf("/cam", nameOf(third)), Kind::kClip);
}

TEST(OwnFiles, NamesThatAreNotUtf8AreComparedAsBytes) {
  // The stored path's bytes are not valid UTF-8. The checks below require kindOf to match that
  // exact byte, not its UTF-8 spelling or the replacement character.
  const QString snapFile = textFromBytes("/cam/t\xfc.jpg");  // Latin-1, not UTF-8
  const OwnFiles own(snapFile, QString());
  // The literal is split because "\xfc17" would be read as one hex escape: 1 and 7 are hex digits.
  EXPECT_EQ(own.kindOf("/cam",
                       "t\xfc"
                       "17.jpg"),
            Kind::kSnapshot);
  EXPECT_EQ(own.kindOf("/cam",
                       "t\xc3\xbc"
                       "17.jpg"),
            Kind::kNotOurs);  // the UTF-8 look-alike
  EXPECT_EQ(own.kindOf("/cam",
                       "t\xef\xbf\xbd"
                       "17.jpg"),
            Kind::kNotOurs);  // U+FFFD
}

}  // namespace
}  // namespace vigilor
