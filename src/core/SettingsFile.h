#pragma once

#include "Settings.h"

#include <QString>

namespace vigilor {

class SecretStore;
class Ui;

// The executable's path with its extension replaced by ".ini".
QString SettingsFilePath(const QString& executablePath);

// The e-mail body keeps its line breaks as "%!%" in the file.
QString encodeBodyText(const QString& body);
QString decodeBodyText(const QString& stored);

// Reads and writes the settings file and the remembered passwords.
class SettingsFile {
 public:
  // The snapshot and the video are "untitled" files in filesFolder until named.
  SettingsFile(QString filePath, QString filesFolder, SecretStore& secrets, Ui& ui);

  // Never fails: a missing file, an unreadable value or anything else gives
  // the defaults. The body is left in its stored form.
  void load(Settings& settings, SourcePanel& panel) const;

  // Writes all keys through a temporary file that replaces the old one only
  // when complete. Shows the user a message and returns false when the file
  // cannot be written; passwords never reach the file.
  bool save(const Settings& settings, const SourcePanel& panel) const;

  static QString secretEntry(const char* section);
  // The keyring entry of a network camera's password.
  static QString cameraSecretEntry(const QString& cameraName);

 private:
  QString filePath_;
  QString filesFolder_;
  SecretStore& secrets_;
  Ui& ui_;
};

}  // namespace vigilor
