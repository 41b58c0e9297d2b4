/*
 * Tests where the program keeps its settings, manual, saved files and storage log. DataFilesFor
 * puts them beside the executable when its folder accepts new files or already holds the settings
 * file, and otherwise under the user's config, cache and home folders. A profile names its files
 * after itself. The folder check is run through runUnprivileged, because root can write into a
 * read-only folder and would make every case look writable. UserFoldersFromEnvironment is tested
 * against set, unset, empty and relative XDG variables, which are restored afterwards.
 */
#include "DataFiles.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Everybody may enter and read; only the owner may add files.
constexpr auto kEveryone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

TEST(DataFilesTest, BesideTheProgramUnlessItsFolderTakesNoFileAndHoldsNone) {
  enum class Folder { Writable, ReadOnlyWithSettings, ReadOnlyEmpty };
  struct Case {
    const char* name;
    Folder folder;
    bool beside;
  };
  // These folders need not exist: only the chosen paths are compared, nothing is created in them.
  const UserFolders user{QStringLiteral("/home/u/.config"), QStringLiteral("/home/u/.cache"),
                         QStringLiteral("/home/u")};
  for (const Case& c :
       {Case{"writable folder", Folder::Writable, true},
        Case{"read-only folder holding the file", Folder::ReadOnlyWithSettings, true},
        Case{"read-only folder without it", Folder::ReadOnlyEmpty, false}}) {
    // Each case gets its own temporary directory, so the permissions set in one case cannot affect
    // the next.
    test::TempDir dir;
    const QString prog = dir.path(QStringLiteral("prog"));
    ASSERT_TRUE(QDir().mkpath(prog));
    // "nobody" must be able to walk to the program's folder when run as root.
    QFile::setPermissions(dir.path(), kEveryone);
    const QString exe = prog + QStringLiteral("/vigilor");
    switch (c.folder) {
      case Folder::Writable:
        // Group and others get write access as well, so the unprivileged run can add files here.
        QFile::setPermissions(prog, kEveryone | QFile::WriteGroup | QFile::WriteOther);
        break;
      case Folder::ReadOnlyWithSettings:
        test::TempDir::writeBytes(prog + QStringLiteral("/vigilor.ini"), "[Vigilor]\n");
        // The settings file is written first and the folder is locked afterwards, so this case
        // differs from the next one only in the file being present.
        test::lockFolderAroundWritableFile(prog, prog + QStringLiteral("/vigilor.ini"));
        break;
      case Folder::ReadOnlyEmpty:
        // kEveryone has no group or other write bits, so once the owner's bit is removed no one
        // but root can add files.
        QFile::setPermissions(prog, kEveryone & ~QFile::WriteOwner);
        break;
    }
    // In the fallback case the settings file and storage log go to the config folder and the
    // manual to the cache folder, each in a vigilor subfolder, while saved files go to home
    // itself.
    const DataFiles expected =
        c.beside ? DataFiles{prog + QStringLiteral("/vigilor.ini"),
                             prog + QStringLiteral("/vigilor.html"), prog,
                             prog + QStringLiteral("/vigilor-storage.log")}
                 : DataFiles{QStringLiteral("/home/u/.config/vigilor/vigilor.ini"),
                             QStringLiteral("/home/u/.cache/vigilor/vigilor.html"),
                             QStringLiteral("/home/u"),
                             QStringLiteral("/home/u/.config/vigilor/vigilor-storage.log")};

    // The paths are compared inside the unprivileged run, and only an int comes back: 0 when all
    // four match, 1 otherwise.
    const int matched = test::runUnprivileged([&] {
      const DataFiles chosen = DataFilesFor(exe, user);
      return chosen.settingsFile == expected.settingsFile && chosen.helpFile == expected.helpFile &&
                     chosen.filesFolder == expected.filesFolder &&
                     chosen.storageLog == expected.storageLog
                 ? 0
                 : 1;
    });

    // Write access is restored before the temporary directory is deleted at the end of the
    // iteration, since files cannot be deleted from a folder without write permission.
    test::unlockFolder(prog);
    EXPECT_EQ(matched, 0) << c.name;
  }
}

// A profile's files are named after it, where the program's own would be,
// but for its manual, which goes to the program's cache folder.
TEST(DataFilesTest, AProfileHasFilesOfItsOwn) {
  test::TempDir dir;
  const QString exe = dir.path(QStringLiteral("vigilor"));
  const UserFolders user{QStringLiteral("/home/u/.config"), QStringLiteral("/home/u/.cache"),
                         QStringLiteral("/home/u")};
  const DataFiles porch = DataFilesFor(exe, user, QStringLiteral("porch"));
  EXPECT_EQ(porch.settingsFile, dir.path(QStringLiteral("porch.ini")));
  EXPECT_EQ(porch.helpFile, QStringLiteral("/home/u/.cache/vigilor/porch.html"))
      << "beside the program it could be a file of the user's";
  // Only the profile's manual is marked as its own; the plain program's manual is not.
  EXPECT_TRUE(porch.helpFileIsOwn);
  EXPECT_FALSE(DataFilesFor(exe, user).helpFileIsOwn);
  EXPECT_EQ(porch.storageLog, dir.path(QStringLiteral("porch-storage.log")));
  // Saved files do not change with the profile, unlike the other three paths.
  EXPECT_EQ(porch.filesFolder, DataFilesFor(exe, user).filesFolder);
  EXPECT_EQ(DataFilesFor(exe, user).settingsFile, dir.path(QStringLiteral("vigilor.ini")));
}

// An absolute value is used with any trailing slash removed; an unset, empty or relative value
// falls back to .config or .cache under the home folder.
TEST(DataFilesTest, UserFoldersFollowTheEnvironmentAndFallBackUnderHome) {
  struct Case {
    const char* config;  // nullptr: unset
    const char* cache;
    QString expectedConfig;
    QString expectedCache;
  };
  // isNull tells an unset variable apart from one set to an empty string, so the restore at the
  // end brings back exactly the state found here.
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
  const QString home = QDir::homePath();
  for (const Case& c :
       {Case{"/srv/conf", "/srv/cache/", QStringLiteral("/srv/conf"), QStringLiteral("/srv/cache")},
        Case{nullptr, nullptr, home + QStringLiteral("/.config"), home + QStringLiteral("/.cache")},
        Case{"", "relative/cache", home + QStringLiteral("/.config"),
             home + QStringLiteral("/.cache")}}) {
    // nullptr unsets the variable, while "" sets it to empty; the cases test these separately.
    c.config ? qputenv("XDG_CONFIG_HOME", c.config) : qunsetenv("XDG_CONFIG_HOME");
    c.cache ? qputenv("XDG_CACHE_HOME", c.cache) : qunsetenv("XDG_CACHE_HOME");
    const UserFolders folders = UserFoldersFromEnvironment();
    EXPECT_EQ(folders.configHome, c.expectedConfig);
    EXPECT_EQ(folders.cacheHome, c.expectedCache);
    EXPECT_EQ(folders.home, home);
  }
  savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedConfig);
  savedCache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", savedCache);
}

}  // namespace
}  // namespace vigilor
