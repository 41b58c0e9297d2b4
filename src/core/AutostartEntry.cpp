/*
 * Writes, checks and removes the desktop autostart file for one profile. The constructor fixes the
 * path from the configuration folder and the profile. contents quotes the executable's absolute
 * path and the profile as command-line arguments, then escapes the whole Exec line again as a
 * desktop entry value. write creates the folder and saves through QSaveFile, and remove treats a
 * missing file as already removed.
 */
#include "AutostartEntry.h"

#include "Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vigilor {

namespace {

// One argument of an Exec line: in double quotes when it holds a reserved
// character, with the quote, backquote, dollar and backslash escaped.
QString execArgument(const QString& argument) {
  // Any of these characters forces quoting. An empty argument is quoted too, as "", so it still
  // counts as an argument.
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool plain = !argument.isEmpty();
  for (const QChar c : argument) {
    if (kReserved.contains(c)) {
      plain = false;
      break;
    }
  }
  if (plain) {
    return argument;
  }
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    // Inside double quotes only these four keep a special meaning, so only they get a backslash:
    // a$b becomes "a\$b".
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

// A value of a desktop entry: a backslash is written twice, and a "%" of
// the Exec line is a literal one.
QString entryValue(QString value) {
  return value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
      .replace(QLatin1Char('%'), QStringLiteral("%%"));
}

}  // namespace

// Profile "cam" gives <configHome>/autostart/vigilor-cam.desktop, and an empty profile gives
// vigilor.desktop.
AutostartEntry::AutostartEntry(const UserFolders& user, QString executablePath, QString profile)
    : path_(user.configHome + QStringLiteral("/autostart/vigilor") +
            (profile.isEmpty() ? QString() : QLatin1Char('-') + profile) +
            QStringLiteral(".desktop")),
      executablePath_(std::move(executablePath)),
      profile_(std::move(profile)) {}

bool AutostartEntry::exists() const { return QFileInfo::exists(path_); }

QByteArray AutostartEntry::contents() const {
  // Argument quoting comes first and entryValue last, so the backslash in "a\$b" is written twice
  // in the file.
  QString exec = execArgument(QFileInfo(executablePath_).absoluteFilePath());
  if (!profile_.isEmpty()) {
    exec += QStringLiteral(" --profile ") + execArgument(profile_);
  }
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=%1\n"
             "Comment=Watch a webcam for motion and save snapshots and video\n"
             "Exec=%2\n"
             "Icon=org.vigilor.Vigilor\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(ProgramTitle(profile_).replace(QLatin1Char('\n'), QLatin1Char(' ')), entryValue(exec))
      .toUtf8();
}

QString AutostartEntry::write() const {
  // The result is not checked; a folder that cannot be made shows up as the open failure below.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile file(path_);
  // QSaveFile replaces the entry only at commit, so a failed write leaves any old entry as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(contents()) < 0 || !file.commit()) {
    return QStringLiteral("Unable to write %1: %2").arg(path_, file.errorString());
  }
  return {};
}

QString AutostartEntry::remove() const {
  if (!exists() || QFile::remove(path_)) {
    return {};
  }
  return QStringLiteral("Unable to remove %1.").arg(path_);
}

}  // namespace vigilor
