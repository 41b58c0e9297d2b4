/*
 * Builds snapshot file names for the increment and date/time rules and advances the SnapNumber
 * counter in Settings as it names files.
 */
#include "SnapshotNaming.h"

#include "DateTimePattern.h"

namespace vigilor {

namespace {

constexpr QLatin1String kJpegExtension(".jpg");

// The counter wraps at the top of its range instead of overflowing; the
// settings file stores it as a signed number.
void IncrementSnapNumber(Settings& settings) {
  // The addition is done unsigned, so 2147483647 becomes -2147483648 with no signed overflow.
  settings.SnapNumber =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(settings.SnapNumber) + 1U);
}

}  // namespace

QString IncrementSnapName(const QString& snapFile, std::int32_t number) {
  // For example, "cam.jpg" with number 7 gives "cam7.jpg".
  return PathWithoutExtension(snapFile) + QString::number(number) + kJpegExtension;
}

QString DateTimeSnapName(const QString& snapFile, const QDateTime& now) {
  return PathWithoutExtension(snapFile) + QLatin1Char('#') +
         FormatDateTime(QStringLiteral("ddmmmyy@hhmmss"), now) + kJpegExtension;
}

SnapName MotionSnapName(Settings& settings, const QDateTime& now) {
  SnapName name{settings.SnapFile, false};
  if (settings.IncrementSnap) {
    IncrementSnapNumber(settings);
    name = {IncrementSnapName(settings.SnapFile, settings.SnapNumber), true};
  }
  // The counter has already been advanced above, even though the dated name replaces the numbered
  // one.
  if (settings.DateTimeSnap) {
    name = {DateTimeSnapName(settings.SnapFile, now), true};
  }
  return name;
}

SnapName ManualSnapName(Settings& settings) {
  if (!settings.IncrementSnap) {
    return {settings.SnapFile, false};
  }
  IncrementSnapNumber(settings);
  return {IncrementSnapName(settings.SnapFile, settings.SnapNumber), true};
}

}  // namespace vigilor
