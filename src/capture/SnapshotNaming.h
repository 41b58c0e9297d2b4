#pragma once

#include "FilePaths.h"
#include "Settings.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace vigilor {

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
