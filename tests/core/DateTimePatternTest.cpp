#include "DateTimePattern.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace vigilor {
namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Sunday 5 March 2006 at the given time of day.
QDateTime onSunday(int hour, int minute, int second, int msec = 0) {
  return QDateTime(QDate(2006, 3, 5), QTime(hour, minute, second, msec), QTimeZone::utc());
}

struct Case {
  const char* pattern;
  const char* expected;
};

void expectRendered(const Case& c, const QDateTime& when, const QLocale& locale = kEnglish) {
  EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), when, locale),
            QString::fromUtf8(c.expected))
      << "pattern \"" << c.pattern << "\" at " << when.toString(Qt::ISODateWithMs).toStdString();
}

TEST(DateTimePatternTest, RendersEveryElement) {
  // Single-digit day, month, hour, minute and second show where padding is.
  const QDateTime when = onSunday(8, 4, 9, 7);
  const Case cases[] = {
      // The program's own patterns.
      {" dd.mm.yyyy  hh:mm:ss ", " 05.03.2006  08:04:09 "},
      {" dd.mmm.yyyy  hh:mm:ss ", " 05.Mar.2006  08:04:09 "},
      {"ddmmmyy@hhmmss", "05Mar06@080409"},
      {"ddd dd mmm  hh:nn:ss", "Sun 05 Mar  08:04:09"},
      // Day, weekday and the locale's date formats; longer runs give the long date.
      {"d", "5"},
      {"dd", "05"},
      {"ddd", "Sun"},
      {"dddd", "Sunday"},
      {"ddddd", "3/5/06"},
      {"dddddd", "Sunday, March 5, 2006"},
      {"dddddddd", "Sunday, March 5, 2006"},
      // Month; longer runs give the long name.
      {"m", "3"},
      {"mm", "03"},
      {"mmm", "Mar"},
      {"mmmm", "March"},
      {"mmmmmm", "March"},
      // Year: up to two letters the last two digits, three or more all four.
      {"y", "06"},
      {"yy", "06"},
      {"yyy", "2006"},
      {"yyyyy", "2006"},
      // Clock fields; more than two letters count as two.
      {"h", "8"},
      {"hh", "08"},
      {"hhh", "08"},
      {"n", "4"},
      {"nn", "04"},
      {"nnn", "04"},
      {"s", "9"},
      {"ss", "09"},
      {"sss", "09"},
      {"z", "7"},
      {"zz", "7"},
      {"zzz", "007"},
      {"zzzz", "007"},
      // The locale's time formats, without a time-zone name.
      {"t", "8:04 AM"},
      {"tt", "8:04:09 AM"},
      {"c", "3/5/06 8:04:09 AM"},
      // Letters in any case, also mixed within one run.
      {"DD.MM.YYYY HH:NN:SS", "05.03.2006 08:04:09"},
      {"dD mMm Hh", "05 Mar 08"},
      {"DDDD", "Sunday"},
      // Separators, quoted text and other characters.
      {"dd/mm/yy hh:nn", "05/03/06 08:04"},
      {"'dd' \"hh:nn\" dd", "dd hh:nn 05"},
      {"\"it's\" dd", "it's 05"},
      {"dd 'unclosed hh", "05 unclosed hh"},
      {"[#@!_-+,;] x", "[#@!_-+,;] x"},
      {"a Week", "a Week"},
      {"", "3/5/06 8:04:09 AM"},
  };
  for (const Case& c : cases) {
    expectRendered(c, when);
  }
}

TEST(DateTimePatternTest, MonthAfterAnHourMeansMinutes) {
  const QDateTime when = onSunday(8, 4, 9);
  const Case cases[] = {
      {"hh:mm", "08:04"},
      {"h mm", "8 04"},
      {"hm", "84"},
      {"hh' o''clock 'mm", "08 oclock 04"},  // quoted text is not an element
      {"hh x. mm", "08 x. 04"},              // nor is an unknown letter
      {"mm:hh", "03:08"},
      {"hh:mm mm", "08:04 03"},  // the second follows the minutes, not the hour
      {"hh:nn mm", "08:04 03"},
      {"hh dd mm", "08 05 03"},
      {"hh mmm", "08 Mar"},  // names are always months
      {"hh mmmm", "08 March"},
      {"hh am/pm mm", "08 am 03"},
  };
  for (const Case& c : cases) {
    expectRendered(c, when);
  }
}

TEST(DateTimePatternTest, MarkerAfterAnHourSelectsTheTwelveHourClock) {
  const struct {
    const char* pattern;
    int hour;
    const char* expected;
  } cases[] = {
      {"h:nn am/pm", 0, "12:15 am"},
      {"h:nn am/pm", 8, "8:15 am"},
      {"h:nn am/pm", 11, "11:15 am"},
      {"h:nn am/pm", 12, "12:15 pm"},
      {"h:nn am/pm", 13, "1:15 pm"},
      {"h:nn am/pm", 23, "11:15 pm"},
      {"hh:mm AM/PM", 14, "02:15 PM"},
      {"h Am/pM", 9, "9 Am"},  // each half in the letters written
      {"h Am/pM", 21, "9 pM"},
      {"h a/p", 9, "9 a"},
      {"h A/P", 21, "9 P"},
      {"h ampm", 9, "9 AM"},  // the locale's words whatever the case written
      {"h aMpM", 21, "9 PM"},
      {"hh", 21, "21"},
      {"hh a", 21, "21 a"},
      {"hh 'am/pm'", 21, "21 am/pm"},
      {"h h am/pm", 21, "21 9 pm"},  // only the hour nearest before the marker
      {"h am/pm h", 21, "9 pm 21"},
      {"am/pm h", 21, "pm 21"},
      {"hh:nn tt am/pm", 21, "09:15 9:15:00 PM pm"},
  };
  for (const auto& c : cases) {
    expectRendered({c.pattern, c.expected}, onSunday(c.hour, 15, 0));
  }
}

TEST(DateTimePatternTest, DateAndTimeLeavesOutAMidnightTime) {
  const struct {
    QDateTime when;
    const char* expected;
  } cases[] = {
      {onSunday(0, 0, 0), "3/5/06"},
      {onSunday(0, 0, 0, 1), "3/5/06 12:00:00 AM"},
      {onSunday(12, 0, 0), "3/5/06 12:00:00 PM"},
      {onSunday(14, 30, 12), "3/5/06 2:30:12 PM"},
  };
  for (const auto& c : cases) {
    expectRendered({"c", c.expected}, c.when);
    expectRendered({"", c.expected}, c.when);
    expectRendered({"C", c.expected}, c.when);
  }
}

TEST(DateTimePatternTest, DefaultPatternsInTheAfternoon) {
  const QDateTime when = onSunday(14, 30, 12);
  const Case cases[] = {
      {" dd.mm.yyyy  hh:mm:ss ", " 05.03.2006  14:30:12 "},
      {" dd.mmm.yyyy  hh:mm:ss ", " 05.Mar.2006  14:30:12 "},
      {"ddmmmyy@hhmmss", "05Mar06@143012"},
      {"ddd dd mmm  hh:nn:ss", "Sun 05 Mar  14:30:12"},
  };
  for (const Case& c : cases) {
    expectRendered(c, when);
  }
}

TEST(DateTimePatternTest, NamesAndSeparatorsComeFromTheLocale) {
  const QDateTime when = onSunday(14, 30, 12);
  const QLocale german(QLocale::German, QLocale::Germany);
  expectRendered({"dddd, d. mmmm yyyy", "Sonntag, 5. März 2006"}, when, german);
  expectRendered({"dd/mm/yy", "05.03.06"}, when, german);

  // Finnish writes the clock with dots.
  const QLocale finnish(QLocale::Finnish, QLocale::Finland);
  expectRendered({"dd/mm/yyyy hh:nn:ss", "05.03.2006 14.30.12"}, when, finnish);
  expectRendered({"tt", "14.30.12"}, when, finnish);

  // Catalan puts the zone name in brackets after the long time.
  const QLocale catalan(QLocale::Catalan, QLocale::Spain);
  expectRendered({"tt", "14:30:12"}, when, catalan);

  // Singapore Chinese puts it first.
  const QLocale chinese(QLocale::Chinese, QLocale::Singapore);
  expectRendered({"tt", "下午2:30:12"}, when, chinese);
}

}  // namespace
}  // namespace vigilor
