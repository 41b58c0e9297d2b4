#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vigilor {

// The file system's bytes for a path held as text (see ByteText.h).
QByteArray nativePath(const QString& path);

// Opens `file` on `path` by its exact bytes, creating it when writing. On
// failure `error`, when given, receives the system's reason.
bool openNativeFile(QFile& file, const QString& path, QIODevice::OpenMode mode,
                    QString* error = nullptr);

// Whether a file (not a folder) is at `path`, looked up by its exact bytes.
bool nativeFileExists(const QString& path);

// Whether anything (file, folder, device...) is at `path`, links followed.
bool nativeEntryExists(const QString& path);

// Whether `path` is a folder, links followed.
bool nativeIsFolder(const QString& path);

// Whether `path` itself is a symbolic link, also one that leads nowhere.
bool nativeIsSymLink(const QString& path);

// Renames `from` to `to`, never replacing a file at `to`.
bool nativeRename(const QString& from, const QString& to);

// Removes the file (or link) at `path`.
bool nativeRemove(const QString& path);

// Whether `path` is a regular file that this user may run, links followed.
bool nativeIsExecutableFile(const QString& path);

// `path` made absolute against the working folder (read as bytes too), with
// "." and ".." segments resolved as text.
QString nativeAbsolutePath(const QString& path);

}  // namespace vigilor
