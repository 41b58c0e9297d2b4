#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vigilor {

// Folder entries and files by their raw bytes, for work that must stay fast
// on folders of many thousands of files and may run off the UI thread: no
// sorting, no text conversion, no Qt file classes.

// The names of every entry directly in `folder` except "." and "..", in the
// order the file system gives them. Empty when the folder cannot be read.
std::vector<QByteArray> listEntryNames(const QByteArray& folder);

struct RegularFileFacts {
  std::int64_t allocatedBytes = 0;  // what deleting it gives back to the disk
  std::int64_t modifiedMs = 0;      // since the epoch
};

// Size and time of a regular file; nothing for a link (never followed), a
// folder, a device or a missing entry.
std::optional<RegularFileFacts> regularFileFacts(const QByteArray& path);

// Unlinks a file for good (not to the Trash). On failure `error` receives the
// system's reason.
bool unlinkFile(const QByteArray& path, QString* error);

}  // namespace vigilor
