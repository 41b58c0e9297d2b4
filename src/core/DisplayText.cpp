/*
 * Shortens paths for the status bar and writes second counts as clock text.
 */
#include "DisplayText.h"

namespace vigilor {

QString StatusPathText(const QString& path) {
  constexpr qsizetype kMaxWhole = 44;
  constexpr qsizetype kBudget = 42;
  if (path.size() <= kMaxWhole) {
    return path;
  }
  // A 60-character path ending in "/clip.avi" keeps its first 34 characters, then ".../clip.avi",
  // 46 in all. Without a '/', the whole path counts as the file name.
  const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype head = kBudget - fileName.size();
  return (head > 0 ? path.left(head) : QString()) + QStringLiteral(".../") + fileName;
}

QString DurationLabelText(std::int64_t seconds) {
  const auto twoDigits = [](std::int64_t value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
  };
  // 3661 seconds gives "01:01:01".
  return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits((seconds / 60) % 60) +
         QLatin1Char(':') + twoDigits(seconds % 60);
}

}  // namespace vigilor
