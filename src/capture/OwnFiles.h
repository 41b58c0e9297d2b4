#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace vigilor {

// Which files of a folder this program named itself, and so may delete to
// make room: in the snapshot folder the numbered ("door17.jpg") and dated
// ("door#15Dec26@112005.jpg") snapshots made from the snapshot file; in the
// video folder the clips made from the video file
// ("door 2026-12-15 11-20-05.avi", "... (2).avi") and the backups a
// recording leaves ("door.tmp", "door~3.tmp"). Names are compared as the
// file system's exact bytes: a name that only looks close, in another case
// or with another extension, is never ours.
class OwnFiles {
 public:
  enum class Kind { kNotOurs, kSnapshot, kClip, kBackup };
  using MonthNames = std::array<QByteArray, 12>;

  // The short month names dated snapshot names take from the locale. Read
  // on the UI thread, once: the locale does not change while the program runs.
  static MonthNames localeMonthNames();

  OwnFiles(const QString& snapFile, const QString& videoFile,
           MonthNames monthNames = localeMonthNames());

  // The folders to look in, each once; none for a name without a folder.
  std::vector<QByteArray> folders() const;
  // What `name`, an entry directly in `folder` (one of folders()), is.
  Kind kindOf(const QByteArray& folder, const QByteArray& name) const;

 private:
  bool isSnapshot(const QByteArray& name) const;
  bool isClip(const QByteArray& name) const;
  bool isBackup(const QByteArray& name) const;

  QByteArray snapFolder_;
  QByteArray snapStem_;  // the snapshot file's name without its extension
  QByteArray videoFolder_;
  QByteArray videoStem_;
  QByteArray videoExtension_;  // with its dot, or empty
  MonthNames monthNames_;
};

}  // namespace vigilor
