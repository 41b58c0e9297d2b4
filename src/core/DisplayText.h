#pragma once

#include <QString>

#include <cstdint>

namespace vigilor {

// A path shortened for the status bar: whole up to 44 characters, otherwise
// its first (42 - n) characters, ".../" and the file name of n characters
// (".../" and the name alone when n exceeds 42).
QString StatusPathText(const QString& path);

// Seconds as hours:minutes:seconds, two digits at least each ("27777:46:39").
QString DurationLabelText(std::int64_t seconds);

}  // namespace vigilor
