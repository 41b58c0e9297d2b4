#pragma once

#include <QString>

namespace vigilor {

// A recording that replaces a video file first moves the old one aside to
// `videoFile` with ".tmp" for its extension, or, when that is taken, to the
// first free of "<name>~1.tmp" up to "<name>~100.tmp".
constexpr int kMostBackupNumber = 100;

// The backup name number `n`: 0 is "<name>.tmp", 1 to kMostBackupNumber
// "<name>~<n>.tmp".
QString BackupFileName(const QString& videoFile, int n);

}  // namespace vigilor
