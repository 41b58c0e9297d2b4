#pragma once

#include <QString>

namespace vigilor {

// Where the settings file and the written-out manual live.
struct DataFiles {
  QString settingsFile;
  QString helpFile;
  QString filesFolder;  // where the untitled snapshot and video go
  QString storageLog;   // what the storage guard deleted, beside the settings
  // A profile's manual lives in the program's own cache folder, where no
  // file of the user's can share its name: it is written at every start and
  // removed at close only when that start wrote it.
  bool helpFileIsOwn = false;
};

// The per-user folders of the desktop's base-directory convention.
struct UserFolders {
  QString configHome;  // $XDG_CONFIG_HOME, else ~/.config
  QString cacheHome;   // $XDG_CACHE_HOME, else ~/.cache
  QString home;
};
UserFolders UserFoldersFromEnvironment();

// A copy run from its own folder keeps both files beside the executable, as
// does one whose folder already holds its settings file. An installed copy
// (its folder takes no new files, like /usr/bin) keeps the settings in the
// user's configuration folder, the manual in the user's cache folder and the
// untitled snapshot and video in the user's home folder. A profile's
// settings file is "<profile>.ini" where "vigilor.ini" would be, and its
// storage log is named after it too; its manual is "<profile>.html" in the
// user's cache folder wherever the copy runs from.
DataFiles DataFilesFor(const QString& executablePath, const UserFolders& user,
                       const QString& profile = {});

}  // namespace vigilor
