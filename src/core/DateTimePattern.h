#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vigilor {

// Renders a date and time through one of the program's patterns (the overlay
// texts, dated snapshot names, the first line of an e-mail). Letters are read
// without regard to case; names, separators and the date and time formats come
// from the locale, while days, months, years and clock fields are written in
// plain digits. An empty pattern renders like "c".
QString FormatDateTime(const QString& pattern, const QDateTime& when,
                       const QLocale& locale = QLocale());

}  // namespace vigilor
