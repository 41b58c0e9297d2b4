#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vigilor {

// Renders a date and time through one of the program's patterns (the overlay
// texts, dated snapshot names, the first line of an e-mail). Letters are read
// without regard to case; names and separators come from the locale.
QString FormatDateTime(const QString& pattern, const QDateTime& when,
                       const QLocale& locale = QLocale());

}  // namespace vigilor
