#include "Profile.h"

namespace vigilor {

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
  return {};
}

QString ProgramTitle(const QString& profile) {
  return profile.isEmpty() ? QStringLiteral("Vigilor") : QStringLiteral("Vigilor - ") + profile;
}

}  // namespace vigilor
