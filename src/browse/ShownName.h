#pragma once

#include <QString>

namespace vigilor {

// A file name or path as the user sees it: bytes that are not UTF-8 (held
// as U+DC80..U+DCFF, see ByteText.h) show as the replacement character.
inline QString shownName(QString text) {
  for (QChar& c : text) {
    if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) {
      c = QChar(QChar::ReplacementCharacter);
    }
  }
  return text;
}

// The folder part of a path, without a trailing slash except for the root.
inline QString folderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) {
    return {};
  }
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

inline QString joinPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace vigilor
