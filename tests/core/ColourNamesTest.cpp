/*
 * Tests the colour text conversions in both directions and the integer reader they are tested
 * beside. Colours with a name are written by that name and others as "$" plus eight hex digits;
 * names are read in any case, and both readers return nullopt for text they cannot read.
 */
#include "ColourNames.h"
#include "NumberText.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

TEST(ColourNamesTest, WritesNamesOrEightHexDigits) {
  EXPECT_EQ(colourToText(0x00FFFFFF), QStringLiteral("clWhite"));
  EXPECT_EQ(colourToText(0x00FF0000), QStringLiteral("clBlue"));
  EXPECT_EQ(colourToText(0xFF000000 + 15), QStringLiteral("clBtnFace"));
  EXPECT_EQ(colourToText(0x1FFFFFFF), QStringLiteral("clNone"));
  // A colour with no name keeps all eight digits, leading zeros included, in upper case.
  EXPECT_EQ(colourToText(0x000080FF), QStringLiteral("$000080FF"));
  EXPECT_EQ(colourToText(0x00000001), QStringLiteral("$00000001"));
}

TEST(ColourNamesTest, ReadsNamesInAnyCaseAndNumbers) {
  const struct {
    const char* text;
    std::optional<ColourValue> value;
  } cases[] = {
      {"clred", 0x000000FF},        {"CLWHITE", 0x00FFFFFF},   {"cl3DDkShadow", 0xFF000015},
      {"$000080FF", 0x000080FF},    {"$FF00000F", 0xFF00000F}, {"255", 0x000000FF},
      {"clOrange", std::nullopt},   {"", std::nullopt},        {"$", std::nullopt},
      {"$123456789", std::nullopt},
  };
  // A plain decimal such as "255" also reads as a colour, while nine hex digits, an unknown name,
  // an empty string or a bare "$" give nullopt.
  for (const auto& c : cases) {
    EXPECT_EQ(colourFromText(QLatin1String(c.text)), c.value) << c.text;
  }
}

TEST(NumberTextTest, ReadsDecimalAndBothHexForms) {
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"80", 80},
      {"-5", -5},
      {"+7", 7},
      {"$1F", 31},
      {"0x1f", 31},
      {"0X10", 16},
      {"0x", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"$FFFFFFFF", -1},
      {" 5", std::nullopt},
  };
  // Hex text may set the top bit, so "$FFFFFFFF" gives -1, while decimal 2147483648 is out of
  // range and refused; a sign is accepted but a leading blank is not.
  for (const auto& c : cases) {
    EXPECT_EQ(integerFromText(QLatin1String(c.text)), c.value) << c.text;
  }
}

}  // namespace
}  // namespace vigilor
