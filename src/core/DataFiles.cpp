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

DataFiles DataFilesFor(const QString& executablePath, const UserFolders& user) {
  const QFileInfo folder(QFileInfo(executablePath).absolutePath());
  DataFiles beside{SettingsFilePath(executablePath),
                   ReplaceExtension(executablePath, QStringLiteral(".html")),
                   folder.absoluteFilePath()};
  if (folder.isWritable() || QFileInfo::exists(beside.settingsFile)) {
    return beside;
  }
  return {user.configHome + QStringLiteral("/vigilor/vigilor.ini"),
          user.cacheHome + QStringLiteral("/vigilor/vigilor.html"), user.home};
}

}  // namespace vigilor
