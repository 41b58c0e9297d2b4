/*
 * Tests the INI reader and writer. Section and key names are matched without regard to case.
 * Values lose surrounding blanks and one pair of matching quotes, and the first of any duplicate
 * section or key wins. serialize gives back untouched lines byte for byte and changes only what
 * setValue wrote, quoting values so that they read back unchanged.
 */
#include "IniFile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vigilor {
namespace {

TEST(IniFileTest, ReadsNamesWithoutRegardToCaseAndCleansValues) {
  const IniFile file = IniFile::parse(
      "[Vigilor]\r\n"
      "SnapFile =  \"/cam/door.jpg\"  \r\n"
      "Single='quoted'\r\n"
      "Half=\"open\r\n"
      "NoEquals\r\n"
      "[motion]\r\n"
      "X1=5\r\n");
  EXPECT_EQ(file.value("VIGILOR", "snapfile"), "/cam/door.jpg");
  EXPECT_EQ(file.value("Vigilor", "Single"), "quoted");
  // A quote with no closing partner stays part of the value.
  EXPECT_EQ(file.value("Vigilor", "Half"), "\"open");
  EXPECT_EQ(file.value("Motion", "x1"), "5");
  // A line without "=" holds no key.
  EXPECT_EQ(file.value("Vigilor", "NoEquals"), std::nullopt);
  EXPECT_EQ(file.value("Vigilor", "X1"), std::nullopt) << "keys belong to their own section";
  EXPECT_EQ(file.value("Missing", "X1"), std::nullopt);
}

TEST(IniFileTest, FirstSectionAndFirstKeyWinOverDuplicates) {
  // "[a]" repeats "[A]" when case is ignored, so its whole body is unseen, including the new key
  // j.
  const IniFile file = IniFile::parse("[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
  EXPECT_EQ(file.value("A", "K"), "1");
  EXPECT_EQ(file.value("A", "j"), std::nullopt);
}

TEST(IniFileTest, CutsValuesAt2047Bytes) {
  const std::string longValue(5000, 'x');
  const IniFile file = IniFile::parse("[S]\nk=" + longValue + "\n");
  // A 5000-byte value is cut to kMaxValueLength bytes.
  EXPECT_EQ(file.value("S", "k")->size(), IniFile::kMaxValueLength);
}

TEST(IniFileTest, CarriesHighBytesAndKeepsUntouchedLinesExactly) {
  const std::string original =
      "; written by hand\r\n[Email]\r\nPass=\x9E\x9D\x9C\r\n  odd line "
      "\xFF\r\n\r\n[FTP]\r\nUser=bob\r\n";
  IniFile file = IniFile::parse(original);
  // Bytes above 0x7F are returned as they were read, with no text decoding.
  EXPECT_EQ(file.value("Email", "Pass"), "\x9E\x9D\x9C");
  EXPECT_EQ(file.serialize(), original);

  // The lower-case section name still finds [Email]; only that one line is rewritten, and it keeps
  // its CRLF ending.
  file.setValue("email", "Pass", "");
  EXPECT_EQ(
      file.serialize(),
      "; written by hand\r\n[Email]\r\nPass=\r\n  odd line \xFF\r\n\r\n[FTP]\r\nUser=bob\r\n");
}

TEST(IniFileTest, WritesKeysInPlaceAtSectionEndAndNewSectionsAtFileEnd) {
  IniFile file = IniFile::parse("[A]\nx=1\ny=2\n\n[B]\nz=3\n");
  file.setValue("A", "y", "20");
  file.setValue("A", "w", "new");
  file.setValue("C", "v", "5");
  file.setValue("B", "line", "a\r\nb");
  // The existing y is replaced in place and the new w is added after A's last key, before the
  // blank line. The unknown section C is added at the end after a blank line, and CR and LF are
  // removed from "a\r\nb", leaving "ab".
  EXPECT_EQ(file.serialize(), "[A]\nx=1\ny=20\nw=new\n\n[B]\nz=3\nline=ab\n\n[C]\nv=5\n");
}

// Reading takes off surrounding blanks and one pair of quotes, so a value
// that has them must come back whole after its first write.
TEST(IniFileTest, ValuesWithBlanksOrQuotesAroundThemRoundTrip) {
  const std::pair<std::string, std::string> cases[] = {
      {" dd.mm.yyyy  hh:mm:ss ", "Overlay=\" dd.mm.yyyy  hh:mm:ss \""},
      {"\tx", "Overlay=\"\tx\""},
      {"\"quoted\"", "Overlay=\"\"quoted\"\""},
      {"'single'", "Overlay=\"'single'\""},
      {"plain text", "Overlay=plain text"},
      {"\"half", "Overlay=\"half"},
      {"", "Overlay="},
  };
  // Values with a blank or quote at either end are written inside double quotes, while "\"half"
  // does not end in a quote, is written bare, and reads back whole because an unmatched quote is
  // kept.
  for (const auto& [value, line] : cases) {
    IniFile file;
    file.setValue("Vigilor", "Overlay", value);
    EXPECT_EQ(file.serialize(), "[Vigilor]\n" + line + "\n") << value;
    EXPECT_EQ(IniFile::parse(file.serialize()).value("Vigilor", "Overlay"), value) << value;
  }
}

TEST(IniFileTest, SurvivesGarbage) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) {
    // Since 7919 is odd, i*7919 mod 256 runs through every byte value once in each 256 steps, so
    // all 256 values appear 16 times.
    garbage += static_cast<char>((i * 7919) % 256);
  }
  // Unclosed and empty section headers and lines with an empty key follow the noise.
  IniFile file = IniFile::parse(garbage + "\n[S\n=\n]\n[]\n=x\n");
  file.setValue("S", "k", "v");
  // The only check is that a key written after the noise reads back after a full round trip.
  EXPECT_EQ(IniFile::parse(file.serialize()).value("S", "k"), "v");
}

}  // namespace
}  // namespace vigilor
