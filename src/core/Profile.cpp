#include "Profile.h"

#include <algorithm>

namespace vigilor {

namespace {

// A name's longest file is "<name>-storage.log" or a save's temporary
// "<name>.ini.XXXXXX" today, each within a file system's 255 bytes with this
// much room; more names are to come.
constexpr qsizetype kMostNameBytes = 200;

// Line breaks and tabs would split the autostart entry's command line, and
// no control character belongs in a file name a user types.
bool holdsControlCharacter(const QString& name) {
  return std::ranges::any_of(name, [](QChar c) {
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
  });
}

}  // namespace

QString ProfileProblem(const QString& name) {
  if (name.isEmpty()) {
    return QStringLiteral("A profile needs a name.");
  }
  if (name.contains(QLatin1Char('/'))) {
    return QStringLiteral("The profile name \"%1\" may not hold a \"/\".").arg(name);
  }
  if (name.startsWith(QLatin1Char('.'))) {
    return QStringLiteral("The profile name \"%1\" may not begin with \".\".").arg(name);
  }
  if (holdsControlCharacter(name)) {
    return QStringLiteral(
        "A profile name may not hold a line break, a tab or another control character.");
  }
  if (name.toUtf8().size() > kMostNameBytes) {
    return QStringLiteral("A profile name may be at most %1 bytes long; this one has %2.")
        .arg(kMostNameBytes)
        .arg(name.toUtf8().size());
  }
  return {};
}

QString ProgramTitle(const QString& profile) {
  return profile.isEmpty() ? QStringLiteral("Vigilor") : QStringLiteral("Vigilor - ") + profile;
}

}  // namespace vigilor
