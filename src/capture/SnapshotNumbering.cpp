/*
 * Works out where the snapshot counter should resume. It lists the snapshot folder, parses each
 * "<stem><digits>.jpg" name, and keeps the highest number above the stored counter whose file is
 * newer than the settings file.
 */
#include "SnapshotNumbering.h"

#include "FilePaths.h"
#include "NativeFile.h"
#include "RawFiles.h"

#include <limits>

namespace vigilor {

namespace {

// The number in "<stem><digits>.jpg", as the increment rule writes it (no
// leading zero), or nothing for any other name.
std::optional<std::int32_t> NumberOf(const QByteArray& name, const QByteArray& stem) {
  const QByteArray extension(".jpg");
  if (!name.startsWith(stem) || !name.endsWith(extension)) {
    return std::nullopt;
  }
  const qsizetype digits = name.size() - stem.size() - extension.size();
  // Names with a leading zero or more than 10 digits are rejected, so "cam007.jpg" never counts.
  if (digits < 1 || digits > 10 || name.at(stem.size()) == '0') {
    return std::nullopt;
  }
  std::int64_t number = 0;
  for (qsizetype i = stem.size(); i < stem.size() + digits; ++i) {
    const char c = name.at(i);
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    number = number * 10 + (c - '0');
  }
  // Ten digits can exceed int32, for example 3000000000.
  if (number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(number);
}

}  // namespace

std::optional<std::int64_t> SettingsSavedMs(const QString& settingsFile) {
  if (const std::optional<RegularFileFacts> facts = regularFileFacts(nativePath(settingsFile))) {
    return facts->modifiedMs;
  }
  return std::nullopt;
}

std::int32_t SnapNumberAfterLastRun(const QString& snapFile, std::int32_t storedNumber,
                                    std::optional<std::int64_t> settingsSavedMs) {
  const QByteArray stemPath = nativePath(PathWithoutExtension(snapFile));
  const qsizetype slash = stemPath.lastIndexOf('/');
  // "snap" gives ".", "/snap" gives "/", and "/a/b/snap" gives "/a/b".
  const QByteArray folder =
      slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : stemPath.left(slash));
  const QByteArray stem = stemPath.mid(slash + 1);
  std::int32_t number = storedNumber;
  if (number < 0) {
    return number;  // a counter that wrapped names files no listing can order
  }
  for (const QByteArray& name : listEntryNames(folder)) {
    const std::optional<std::int32_t> taken = NumberOf(name, stem);
    // Only numbers above the current best are checked further, which saves a stat call for each
    // lower one.
    if (!taken || *taken <= number) {
      continue;
    }
    const std::optional<RegularFileFacts> facts = regularFileFacts(folder + '/' + name);
    // With no settings time, every numbered file counts. Otherwise only files written after the
    // settings file count.
    if (facts && (!settingsSavedMs || facts->modifiedMs > *settingsSavedMs)) {
      number = *taken;
    }
  }
  // This is the highest such number itself. The increment rule adds 1 before naming, so the next
  // snapshot is named past it.
  return number;
}

}  // namespace vigilor
