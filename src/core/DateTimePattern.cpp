#include "DateTimePattern.h"

#include <utility>
#include <vector>

namespace vigilor {

namespace {

enum class Field {
  kLiteral,
  kDay,
  kMonth,
  kMinute,
  kYear,
  kHour,
  kSecond,
  kMillisecond,
  kTime,
  kDateAndTime,
  kMarker,        // am/pm or a/p, copied in the letters written
  kLocaleMarker,  // ampm, the locale's own words
  kDateSeparator,
  kTimeSeparator,
};

// One element of a pattern: a run of one letter, a marker, a separator or a
// piece of text to copy.
struct Element {
  Field field = Field::kLiteral;
  qsizetype count = 0;  // letters in the run
  QString text{};       // the text to copy, or the marker as written
  bool twelveHour = false;
};

// Pattern letters are ASCII only, so a non-ASCII letter whose lower case
// happens to be one of them is copied like any other character.
char asciiLower(QChar ch) {
  const char16_t code = ch.unicode();
  if (code >= u'A' && code <= u'Z') {
    return static_cast<char>(code - u'A' + 'a');
  }
  return code < 0x80 ? static_cast<char>(code) : '\0';
}

Field fieldOfLetter(char letter) {
  switch (letter) {
    case 'd':
      return Field::kDay;
    case 'm':
      return Field::kMonth;
    case 'y':
      return Field::kYear;
    case 'h':
      return Field::kHour;
    case 'n':
      return Field::kMinute;
    case 's':
      return Field::kSecond;
    case 'z':
      return Field::kMillisecond;
    case 't':
      return Field::kTime;
    case 'c':
      return Field::kDateAndTime;
    default:
      return Field::kLiteral;
  }
}

bool isLetterElement(Field field) {
  return field != Field::kLiteral && field != Field::kDateSeparator &&
         field != Field::kTimeSeparator;
}

// Length of the run of the letter at `from`, upper and lower case mixed.
qsizetype runLength(QStringView pattern, qsizetype from) {
  const char letter = asciiLower(pattern[from]);
  qsizetype end = from + 1;
  while (end < pattern.size() && asciiLower(pattern[end]) == letter) {
    ++end;
  }
  return end - from;
}

// Reads a marker starting at `from`; the returned element's text is empty
// when none starts there.
Element readMarker(QStringView pattern, qsizetype from) {
  const QStringView rest = pattern.mid(from);
  for (const QLatin1String marker : {QLatin1String("am/pm"), QLatin1String("a/p")}) {
    if (rest.startsWith(marker, Qt::CaseInsensitive)) {
      return {.field = Field::kMarker,
              .count = marker.size(),
              .text = rest.left(marker.size()).toString()};
    }
  }
  if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
    return {.field = Field::kLocaleMarker, .count = 4, .text = rest.left(4).toString()};
  }
  return {};
}

std::vector<Element> parse(QStringView pattern) {
  std::vector<Element> elements;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar ch = pattern[i];
    if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
      // Up to the same quote again; an unclosed quote runs to the end.
      qsizetype close = pattern.indexOf(ch, i + 1);
      if (close < 0) {
        close = pattern.size();
      }
      elements.push_back({.text = pattern.mid(i + 1, close - i - 1).toString()});
      i = close + 1;
      continue;
    }
    if (ch == QLatin1Char('/') || ch == QLatin1Char(':')) {
      elements.push_back(
          {.field = ch == QLatin1Char('/') ? Field::kDateSeparator : Field::kTimeSeparator});
      ++i;
      continue;
    }
    const char letter = asciiLower(ch);
    if (letter == 'a') {
      Element marker = readMarker(pattern, i);
      if (!marker.text.isEmpty()) {
        i += marker.count;
        elements.push_back(std::move(marker));
        continue;
      }
    }
    const Field field = fieldOfLetter(letter);
    if (field == Field::kLiteral) {
      elements.push_back({.text = QString(ch)});
      ++i;
      continue;
    }
    const qsizetype count = runLength(pattern, i);
    elements.push_back({.field = field, .count = count});
    i += count;
  }
  return elements;
}

// "m" and "mm" right after an hour (ignoring anything that is not a letter
// element) mean minutes, so "hh:mm" reads as a clock. Month names stay
// months.
void resolveMinutes(std::vector<Element>& elements) {
  Field last = Field::kLiteral;
  for (Element& element : elements) {
    if (!isLetterElement(element.field)) {
      continue;
    }
    if (element.field == Field::kMonth && element.count <= 2 && last == Field::kHour) {
      element.field = Field::kMinute;
    }
    last = element.field;
  }
}

// An hour counts 1 to 12 when a marker follows it before the next hour.
void resolveTwelveHour(std::vector<Element>& elements) {
  bool markerAhead = false;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (it->field == Field::kMarker || it->field == Field::kLocaleMarker) {
      markerAhead = true;
    } else if (it->field == Field::kHour) {
      it->twelveHour = markerAhead;
      markerAhead = false;
    }
  }
}

QString padded(int value, int width) {
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Plain digits, two at least when the letter is doubled.
QString number(int value, qsizetype count) {
  return count >= 2 ? padded(value, 2) : QString::number(value);
}

// The separator of a locale's short format: its first punctuation outside
// quoted text.
QChar separatorOf(const QString& format, QChar fallback) {
  bool quoted = false;
  for (const QChar ch : format) {
    if (ch == QLatin1Char('\'')) {
      quoted = !quoted;
    } else if (!quoted && (ch.isPunct() || ch.isSymbol())) {
      return ch;
    }
  }
  return fallback;
}

// The locale's time format without its time-zone name: a pattern shows the
// wall clock alone. The blanks, comma or brackets around the zone go with it.
QString withoutZone(QString format) {
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar ch = format[i];
    if (ch == QLatin1Char('\'')) {
      quoted = !quoted;
    }
    if (quoted || ch != QLatin1Char('t')) {
      continue;
    }
    const auto at = [&format](qsizetype pos, QLatin1String set) {
      return pos >= 0 && pos < format.size() && set.contains(format[pos]);
    };
    qsizetype begin = i;
    qsizetype end = i;
    while (at(end, QLatin1String("t)]"))) {
      ++end;
    }
    while (at(begin - 1, QLatin1String("(["))) {
      --begin;
    }
    if (begin == 0) {
      while (at(end, QLatin1String(" "))) {
        ++end;
      }
    } else {
      while (at(begin - 1, QLatin1String(" ,"))) {
        --begin;
      }
    }
    format.remove(begin, end - begin);
    i = begin - 1;
  }
  return format;
}

class Renderer {
 public:
  Renderer(const QDateTime& when, const QLocale& locale)
      : date_(when.date()), time_(when.time()), locale_(locale) {}

  QString render(const Element& element) const {
    const qsizetype count = element.count;
    switch (element.field) {
      case Field::kLiteral:
        return element.text;
      case Field::kDay:
        return dayText(count);
      case Field::kMonth:
        return monthText(count);
      case Field::kMinute:
        return number(time_.minute(), count);
      case Field::kYear:
        return count <= 2 ? padded(date_.year() % 100, 2) : padded(date_.year(), 4);
      case Field::kHour:
        return number(hourOf(element.twelveHour), count);
      case Field::kSecond:
        return number(time_.second(), count);
      case Field::kMillisecond:
        return count >= 3 ? padded(time_.msec(), 3) : QString::number(time_.msec());
      case Field::kTime:
        return timeText(count == 1 ? QLocale::ShortFormat : QLocale::LongFormat);
      case Field::kDateAndTime:
        return dateAndTimeText();
      case Field::kMarker:
        return markerText(element.text);
      case Field::kLocaleMarker:
        return isMorning() ? locale_.amText() : locale_.pmText();
      case Field::kDateSeparator:
        return separatorOf(locale_.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
      case Field::kTimeSeparator:
        return separatorOf(locale_.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    }
    return {};
  }

 private:
  bool isMorning() const { return time_.hour() < 12; }

  int hourOf(bool twelveHour) const {
    const int hour = time_.hour();
    if (!twelveHour) {
      return hour;
    }
    return hour % 12 == 0 ? 12 : hour % 12;
  }

  QString dayText(qsizetype count) const {
    switch (count) {
      case 1:
      case 2:
        return number(date_.day(), count);
      case 3:
        return locale_.dayName(date_.dayOfWeek(), QLocale::ShortFormat);
      case 4:
        return locale_.dayName(date_.dayOfWeek(), QLocale::LongFormat);
      case 5:
        return locale_.toString(date_, QLocale::ShortFormat);
      default:
        return locale_.toString(date_, QLocale::LongFormat);
    }
  }

  QString monthText(qsizetype count) const {
    if (count <= 2) {
      return number(date_.month(), count);
    }
    return locale_.monthName(date_.month(),
                             count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
  }

  QString timeText(QLocale::FormatType type) const {
    return locale_.toString(time_, withoutZone(locale_.timeFormat(type)));
  }

  // The short date, and the long time unless it is exactly midnight.
  QString dateAndTimeText() const {
    QString text = locale_.toString(date_, QLocale::ShortFormat);
    if (time_ != QTime(0, 0)) {
      text += QLatin1Char(' ') + timeText(QLocale::LongFormat);
    }
    return text;
  }

  // "am/pm" or "a/p": the half before or after the slash, as written.
  QString markerText(const QString& written) const {
    const qsizetype slash = written.indexOf(QLatin1Char('/'));
    return isMorning() ? written.left(slash) : written.mid(slash + 1);
  }

  QDate date_;
  QTime time_;
  const QLocale& locale_;
};

}  // namespace

QString FormatDateTime(const QString& pattern, const QDateTime& when, const QLocale& locale) {
  std::vector<Element> elements = parse(pattern.isEmpty() ? QStringLiteral("c") : pattern);
  resolveMinutes(elements);
  resolveTwelveHour(elements);

  const Renderer renderer(when, locale);
  QString text;
  for (const Element& element : elements) {
    text += renderer.render(element);
  }
  return text;
}

}  // namespace vigilor
