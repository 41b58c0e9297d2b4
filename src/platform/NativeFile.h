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

}  // namespace vigilor
