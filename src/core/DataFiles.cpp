/*
 * Works out where the settings file, manual, untitled files and storage log go. DataFilesFor first
 * builds the layout beside the executable and moves a profile's settings and manual within it. It
 * keeps that layout only when the folder is writable or already holds the settings file; otherwise
 * it uses the user's folders.
 */
#include "DataFiles.h"

#include "FilePaths.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace vigilor {
namespace {

// The convention ignores a relative or empty value.
QString baseFolder(const char* variable, const QString& fallbackUnderHome) {
  // A relative XDG_CONFIG_HOME such as "cfg" gives <home>/.config, and "/tmp//x/" is cleaned to
  // "/tmp/x".
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
    return QDir::cleanPath(value);
  }
  return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

}  // namespace

UserFolders UserFoldersFromEnvironment() {
  return {baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")),
          baseFolder("XDG_CACHE_HOME", QStringLiteral(".cache")), QDir::homePath()};
}

DataFiles DataFilesFor(const QString& executablePath, const UserFolders& user,
                       const QString& profile) {
  const QFileInfo folder(QFileInfo(executablePath).absolutePath());
  const QString logName =
      (profile.isEmpty() ? QStringLiteral("vigilor") : profile) + QStringLiteral("-storage.log");
  DataFiles beside{
      SettingsFilePath(executablePath), ReplaceExtension(executablePath, QStringLiteral(".html")),
      folder.absoluteFilePath(), folder.absoluteFilePath() + QLatin1Char('/') + logName};
  const QString base = profile.isEmpty() ? QStringLiteral("vigilor") : profile;
  const QString cachedHelp =
      user.cacheHome + QStringLiteral("/vigilor/") + base + QStringLiteral(".html");
  if (!profile.isEmpty()) {
    beside.settingsFile =
        folder.absoluteFilePath() + QLatin1Char('/') + profile + QStringLiteral(".ini");
    // Beside the program "<profile>.html" could be a file of the user's.
    beside.helpFile = cachedHelp;
    beside.helpFileIsOwn = true;
  }
  // An existing settings file beside a read-only program stays in use, and no fresh one is made in
  // the configuration folder.
  if (folder.isWritable() || QFileInfo::exists(beside.settingsFile)) {
    return beside;
  }
  const QString settingsFolder = user.configHome + QStringLiteral("/vigilor");
  // /usr/bin/vigilor with profile "cam" gives <configHome>/vigilor/cam.ini,
  // <cacheHome>/vigilor/cam.html marked as own, files in home, and cam-storage.log beside the
  // settings. Without a profile, the manual is vigilor.html in the cache and is not marked own.
  return {settingsFolder + QLatin1Char('/') + base + QStringLiteral(".ini"), cachedHelp, user.home,
          settingsFolder + QLatin1Char('/') + logName, !profile.isEmpty()};
}

}  // namespace vigilor
