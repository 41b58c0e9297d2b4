#include "DateTimePattern.h"

namespace vigilor {

QString FormatDateTime(const QString& pattern, const QDateTime& when, const QLocale& locale) {
  // TODO: the full pattern language.
  return locale.toString(when, pattern);
}

}  // namespace vigilor
