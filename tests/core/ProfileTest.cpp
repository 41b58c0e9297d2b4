/*
 * Checks the profile helpers: which names ProfileProblem refuses, how ProgramTitle adds a profile
 * to the window title, and how ProfileSecretStore prefixes each keyring key with its profile so
 * that profiles sharing one keyring keep separate entries.
 */
#include "MemorySecretStore.h"
#include "Profile.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// Refused names are the empty name, names with a slash or a leading dot, names with control or
// line-separator characters, and names over 200 characters.
TEST(ProfileTest, ANameThatCannotBeAFileNameIsRefused) {
  // Control characters would split the autostart entry's command line.
  const QString tooLong(201, QLatin1Char('x'));
  // Each é is two UTF-8 bytes, so this name is only 101 characters but 202 bytes; its refusal
  // shows the length limit also counts bytes.
  const QString tooLongInBytes = QString(101, QChar(0x00E9));  // two bytes each
  for (const QString& name :
       {QString(), QStringLiteral("a/b"), QStringLiteral("/porch"), QStringLiteral(".hidden"),
        QStringLiteral("."), QStringLiteral(".."), QStringLiteral("porch\nExec=rm"),
        QStringLiteral("por\rch"), QStringLiteral("por\tch"),
        QStringLiteral("por\x7f"
                       "ch"),
        QStringLiteral("por") + QChar(0x2028) + QStringLiteral("ch"), tooLong, tooLongInBytes}) {
    // A refused name gets a non-empty problem text; the name is printed so a failure shows which
    // one got through.
    EXPECT_FALSE(ProfileProblem(name).isEmpty()) << name.toStdString();
  }
  for (const QString& name :
       {QStringLiteral("porch"), QStringLiteral("Back door"), QStringLiteral("garage.2"),
        QString::fromUtf8("café"), QString(200, QLatin1Char('x'))}) {
    // Spaces, inner dots, non-ASCII letters and exactly 200 characters are accepted, with an empty
    // problem text.
    EXPECT_EQ(ProfileProblem(name), QString()) << name.toStdString();
  }
  EXPECT_EQ(ProgramTitle({}), QStringLiteral("Vigilor"));
  EXPECT_EQ(ProgramTitle(QStringLiteral("porch")), QStringLiteral("Vigilor - porch"));
}

TEST(ProfileTest, EachProfileHasKeyringEntriesOfItsOwn) {
  test::MemorySecretStore keyring;
  // With an empty profile no prefix is added, so keys stay as written.
  ProfileSecretStore none(keyring, {});
  ProfileSecretStore porch(keyring, QStringLiteral("porch"));
  EXPECT_EQ(none.write(QStringLiteral("Email/Pass"), QStringLiteral("a")), QString());
  EXPECT_EQ(porch.write(QStringLiteral("Email/Pass"), QStringLiteral("b")), QString());
  EXPECT_EQ(keyring.read(QStringLiteral("Email/Pass")).secret, QStringLiteral("a"))
      << "without a profile, entries are as they always were";
  // The porch profile stores its entry under "porch/" plus the key, beside the unprefixed one.
  EXPECT_EQ(keyring.read(QStringLiteral("porch/Email/Pass")).secret, QStringLiteral("b"));
  EXPECT_EQ(porch.read(QStringLiteral("Email/Pass")).secret, QStringLiteral("b"));
  // Removing the profile's entry leaves the unprefixed entry untouched, as the next read shows.
  EXPECT_EQ(porch.remove(QStringLiteral("Email/Pass")), QString());
  EXPECT_EQ(none.read(QStringLiteral("Email/Pass")).secret, QStringLiteral("a"));
}

}  // namespace
}  // namespace vigilor
