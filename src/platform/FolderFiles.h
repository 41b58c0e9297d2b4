#pragma once

#include <QString>
#include <QStringList>

namespace vigilor {

// File operations of the browsers, done on the exact bytes of every name
// (see ByteText.h): a listed name that is not UTF-8 reaches the file system
// again as the bytes it was read from. Errors come back as the system's text.

enum class EntryKind { kFiles, kFolders };

// The names (not paths) of the regular files or the folders in `folder`,
// hidden ones included, sorted without regard to case. Empty when the folder
// cannot be read.
QStringList listFolder(const QString& folder, EntryKind kind);

bool folderExists(const QString& path);
bool fileExists(const QString& path);  // any kind of entry
// True when the owner may not write the file (its mode lacks the owner's
// write bit), whoever runs the program.
bool isReadOnlyFile(const QString& path);

// Renames `from` to `to` in place; fails rather than replace an entry that
// already has the new name.
bool renameWithoutReplacing(const QString& from, const QString& to, QString* error);
// Moves a file, across file systems too (see moveByCopying); never replaces
// `to`.
bool moveWithoutReplacing(const QString& from, const QString& to, QString* error);
// Moves a file by copying it, as between file systems: the copy and its folder
// entry are synced to the disk before `from` is removed. On any failure the
// copy is removed and `from` stays. Never replaces `to`.
bool moveByCopying(const QString& from, const QString& to, QString* error);
// Copies a regular file and syncs the copy; fails rather than replace an
// existing `to`, and leaves no partial copy behind.
bool copyWithoutReplacing(const QString& from, const QString& to, QString* error);
bool makeFolder(const QString& path, QString* error);
// Moves the file to the desktop's Trash (freedesktop.org Trash).
bool moveToTrash(const QString& path, QString* error);

}  // namespace vigilor
