#include "MemorySecretStore.h"
#include "Profile.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

TEST(ProfileTest, ANameThatCannotBeAFileNameIsRefused) {
  for (const char* name : {"", "a/b", "/porch", ".hidden", ".", ".."}) {
    EXPECT_FALSE(ProfileProblem(QString::fromUtf8(name)).isEmpty()) << name;
  }
  for (const char* name : {"porch", "Back door", "garage.2", "café"}) {
    EXPECT_EQ(ProfileProblem(QString::fromUtf8(name)), QString()) << name;
  }
  EXPECT_EQ(ProgramTitle({}), QStringLiteral("Vigilor"));
  EXPECT_EQ(ProgramTitle(QStringLiteral("porch")), QStringLiteral("Vigilor - porch"));
}

TEST(ProfileTest, EachProfileHasKeyringEntriesOfItsOwn) {
  test::MemorySecretStore keyring;
  ProfileSecretStore none(keyring, {});
  ProfileSecretStore porch(keyring, QStringLiteral("porch"));
  EXPECT_EQ(none.write(QStringLiteral("Email/Pass"), QStringLiteral("a")), QString());
  EXPECT_EQ(porch.write(QStringLiteral("Email/Pass"), QStringLiteral("b")), QString());
  EXPECT_EQ(keyring.read(QStringLiteral("Email/Pass")).secret, QStringLiteral("a"))
      << "without a profile, entries are as they always were";
  EXPECT_EQ(keyring.read(QStringLiteral("porch/Email/Pass")).secret, QStringLiteral("b"));
  EXPECT_EQ(porch.read(QStringLiteral("Email/Pass")).secret, QStringLiteral("b"));
  EXPECT_EQ(porch.remove(QStringLiteral("Email/Pass")), QString());
  EXPECT_EQ(none.read(QStringLiteral("Email/Pass")).secret, QStringLiteral("a"));
}

}  // namespace
}  // namespace vigilor
