#pragma once

#include "Settings.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace vigilor {

// `path` without the extension of its file-name part: from the last "." after
// the last "/" on. A name without a dot loses nothing; dots in folder names
// never count.
QString PathWithoutExtension(const QString& path);

// "<snapFile without extension><number>.jpg"
QString IncrementSnapName(const QString& snapFile, std::int32_t number);

// "<snapFile without extension>#<ddmmmyy@hhmmss>.jpg", month names from the
// system locale.
QString DateTimeSnapName(const QString& snapFile, const QDateTime& now);

// A chosen snapshot name and whether the status bar shows it in full (the
// numbered and dated names) or keeps showing the snapshot file setting.
struct SnapName {
  QString path;
  bool showFullPath = false;
};

// The motion snapshot's name. The increment rule comes first and adds 1 to
// SnapNumber; the date/time rule, when also set, then gives the name.
SnapName MotionSnapName(Settings& settings, const QDateTime& now);

// The manual snapshot's name: the increment rule or the snapshot file itself,
// never a dated name.
SnapName ManualSnapName(Settings& settings);

}  // namespace vigilor
