/*
 * Splits the snapshot and video file settings once into folder, stem and extension bytes, then
 * sorts folder entries by matching their names against fixed patterns. A small cursor reader
 * consumes one pattern part at a time. Each check saves a position, tries one form of the name,
 * rewinds, and tries the next form.
 */
#include "OwnFiles.h"

#include "BackupNaming.h"
#include "ByteText.h"
#include "DateTimePattern.h"
#include "FilePaths.h"

#include <QDateTime>

#include <cstdint>
#include <limits>
#include <utility>

namespace vigilor {

namespace {

// The folder and the name of a path, as bytes; no folder without a slash.
struct Split {
  QByteArray folder;
  QByteArray name;
};

// "/srv/door" gives folder "/srv" and name "door", and "/door" gives folder "/". A path without a
// slash gives an empty folder, which folders() then leaves out.
Split splitPath(const QString& path) {
  const QByteArray bytes = bytesFromText(path);
  const qsizetype slash = bytes.lastIndexOf('/');
  if (slash < 0) {
    return {};
  }
  return {slash == 0 ? QByteArray("/") : bytes.left(slash), bytes.mid(slash + 1)};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A reader over a name that consumes the parts of a pattern one at a time.
class NameReader {
 public:
  explicit NameReader(const QByteArray& name) : name_(name) {}

  // Advances only on a match. An empty text matches at once without moving.
  bool literal(const QByteArray& text) {
    if (!QByteArrayView(name_).sliced(at_).startsWith(text)) {
      return false;
    }
    at_ += text.size();
    return true;
  }
  // Needs exactly `count` ASCII digits. On failure the cursor stays partway, so callers rewind or
  // give up.
  bool digits(int count) {
    for (int i = 0; i < count; ++i) {
      if (at_ >= name_.size() || !isDigit(name_[at_])) {
        return false;
      }
      ++at_;
    }
    return true;
  }
  // A number as QString::number writes it: no plus sign, no leading zero,
  // within [min, max].
  bool number(std::int64_t min, std::int64_t max) {
    const qsizetype start = at_;
    const bool negative = at_ < name_.size() && name_[at_] == '-';
    if (negative) {
      ++at_;
    }
    const qsizetype first = at_;
    // At most 12 digits are read, which keeps toLongLong far inside 64 bits. A 13th digit is left
    // for the next part, which then fails to match.
    while (at_ < name_.size() && isDigit(name_[at_]) && at_ - first < 12) {
      ++at_;
    }
    const QByteArray text = name_.mid(first, at_ - first);
    // "017" and "-0" are refused, as QString::number never writes them; "0" and "-17" pass. Any
    // refusal restores the cursor.
    if (text.isEmpty() || (text.size() > 1 && text[0] == '0') || (negative && text == "0")) {
      at_ = start;
      return false;
    }
    const std::int64_t value = (negative ? -1 : 1) * text.toLongLong();
    if (value < min || value > max) {
      at_ = start;
      return false;
    }
    return true;
  }
  bool atEnd() const { return at_ == name_.size(); }
  qsizetype position() const { return at_; }
  void rewind(qsizetype position) { at_ = position; }

 private:
  const QByteArray& name_;
  qsizetype at_ = 0;
};

}  // namespace

OwnFiles::MonthNames OwnFiles::localeMonthNames() {
  MonthNames names;
  for (int month = 1; month <= 12; ++month) {
    // Formats the first of each month at noon with the "mmm" pattern, the same form a dated
    // snapshot name takes.
    names.at(month - 1) = bytesFromText(
        FormatDateTime(QStringLiteral("mmm"), QDateTime(QDate(2000, month, 1), QTime(12, 0))));
  }
  return names;
}

OwnFiles::OwnFiles(const QString& snapFile, const QString& videoFile, MonthNames monthNames)
    : monthNames_(std::move(monthNames)) {
  // An empty setting leaves its folder empty, and kindOf then never reports that kind.
  if (!snapFile.isEmpty()) {
    const Split snap = splitPath(PathWithoutExtension(snapFile));
    snapFolder_ = snap.folder;
    snapStem_ = snap.name;
  }
  if (!videoFile.isEmpty()) {
    const QString stem = PathWithoutExtension(videoFile);
    const Split video = splitPath(stem);
    videoFolder_ = video.folder;
    videoStem_ = video.name;
    // The extension is the tail that PathWithoutExtension removed, taken with its dot.
    videoExtension_ = bytesFromText(videoFile.mid(stem.size()));
  }
}

std::vector<QByteArray> OwnFiles::folders() const {
  std::vector<QByteArray> folders;
  if (!snapFolder_.isEmpty()) {
    folders.push_back(snapFolder_);
  }
  // When snapshots and clips share a folder, it is listed once.
  if (!videoFolder_.isEmpty() && videoFolder_ != snapFolder_) {
    folders.push_back(videoFolder_);
  }
  return folders;
}

OwnFiles::Kind OwnFiles::kindOf(const QByteArray& folder, const QByteArray& name) const {
  // Snapshots are tried first, then clips, then backups. In a shared folder the first pattern that
  // matches decides.
  if (!snapFolder_.isEmpty() && folder == snapFolder_ && isSnapshot(name)) {
    return Kind::kSnapshot;
  }
  if (!videoFolder_.isEmpty() && folder == videoFolder_) {
    if (isClip(name)) {
      return Kind::kClip;
    }
    if (isBackup(name)) {
      return Kind::kBackup;
    }
  }
  return Kind::kNotOurs;
}

// "<stem><number>.jpg" or "<stem>#<dd><mmm><yy>@<hhmmss>.jpg".
bool OwnFiles::isSnapshot(const QByteArray& name) const {
  NameReader reader(name);
  if (!reader.literal(snapStem_)) {
    return false;
  }
  const qsizetype afterStem = reader.position();
  // Numbered form first, for example "door17.jpg" or "door-3.jpg", within the 32-bit range.
  if (reader.number(std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) &&
      reader.literal(".jpg") && reader.atEnd()) {
    return true;
  }
  reader.rewind(afterStem);
  if (!reader.literal("#") || !reader.digits(2)) {
    return false;
  }
  const qsizetype beforeMonth = reader.position();
  for (const QByteArray& month : monthNames_) {
    reader.rewind(beforeMonth);
    // Each month name is tried from the same position. An empty name is skipped, because literal()
    // would accept it without consuming anything.
    if (!month.isEmpty() && reader.literal(month) && reader.digits(2) && reader.literal("@") &&
        reader.digits(6) && reader.literal(".jpg") && reader.atEnd()) {
      return true;
    }
  }
  return false;
}

// "<stem> yyyy-MM-dd hh-mm-ss<ext>" or with " (<n>)" before the extension,
// n from 2.
bool OwnFiles::isClip(const QByteArray& name) const {
  NameReader reader(name);
  // The fields are only checked as digits, not as a valid date or time.
  if (!(reader.literal(videoStem_) && reader.literal(" ") && reader.digits(4) &&
        reader.literal("-") && reader.digits(2) && reader.literal("-") && reader.digits(2) &&
        reader.literal(" ") && reader.digits(2) && reader.literal("-") && reader.digits(2) &&
        reader.literal("-") && reader.digits(2))) {
    return false;
  }
  const qsizetype afterTime = reader.position();
  if (reader.literal(videoExtension_) && reader.atEnd()) {
    return true;
  }
  // Without the plain extension, only a " (n)" suffix with n of 2 or more can follow, so "door
  // 2026-12-15 11-20-05 (1).avi" is not ours.
  reader.rewind(afterTime);
  return reader.literal(" (") && reader.number(2, std::numeric_limits<std::int32_t>::max()) &&
         reader.literal(")") && reader.literal(videoExtension_) && reader.atEnd();
}

// "<stem>.tmp" or "<stem>~<n>.tmp", n from 1 to 100.
bool OwnFiles::isBackup(const QByteArray& name) const {
  NameReader reader(name);
  if (!reader.literal(videoStem_)) {
    return false;
  }
  const qsizetype afterStem = reader.position();
  if (reader.literal(".tmp") && reader.atEnd()) {
    return true;
  }
  reader.rewind(afterStem);
  // Backup numbers run from 1 to kMostBackupNumber without leading zeros, so "door~0.tmp" and
  // "door~03.tmp" are not ours.
  return reader.literal("~") && reader.number(1, kMostBackupNumber) && reader.literal(".tmp") &&
         reader.atEnd();
}

}  // namespace vigilor
