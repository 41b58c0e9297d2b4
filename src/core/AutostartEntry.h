#pragma once

#include "DataFiles.h"

#include <QByteArray>
#include <QString>

namespace vigilor {

// The desktop's autostart entry ($XDG_CONFIG_HOME/autostart/) that starts
// this program, as the same profile, when the user logs in. Whether it
// exists is the whole setting: nothing of it is kept in the settings file.
class AutostartEntry {
 public:
  AutostartEntry(const UserFolders& user, QString executablePath, QString profile);

  // "vigilor.desktop", or "vigilor-<profile>.desktop", in the autostart folder.
  QString path() const { return path_; }
  bool exists() const;
  // Both return the reason of a failure, empty on success.
  QString write() const;
  QString remove() const;

  // The entry's text: its Exec line quoted as the desktop entry rules ask,
  // so a path or profile with blanks or quotes starts as it should.
  QByteArray contents() const;

 private:
  QString path_;
  QString executablePath_;
  QString profile_;
};

}  // namespace vigilor
