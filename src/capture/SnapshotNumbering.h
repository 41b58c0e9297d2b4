#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vigilor {

// The snapshot counter reaches the settings file only when the program
// closes. After a kill or a power cut the file holds the counter of the last
// close, and numbering from it would overwrite the numbered snapshots taken
// since. Those are the files of the increment rule that are newer than the
// settings file: the number returned is past the highest of them, or
// `storedNumber` when there are none (a clean close, so a reset counter still
// reuses old numbers). Without a settings file (`settingsSavedMs` empty: a
// first run killed before its close) every numbered snapshot counts.
std::int32_t SnapNumberAfterLastRun(const QString& snapFile, std::int32_t storedNumber,
                                    std::optional<std::int64_t> settingsSavedMs);

// When the settings file was last written, or nothing when there is none.
std::optional<std::int64_t> SettingsSavedMs(const QString& settingsFile);

}  // namespace vigilor
