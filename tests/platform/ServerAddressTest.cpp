/*
 * Checks text handling for network servers: ParseServerAddress splits typed host[:port] text and
 * applies a default port, UrlAuthority writes a host and port back in URL form,
 * CurlFtpClient::urlPath escapes an FTP file path, and the certificate pin helpers print and read
 * SHA-256 fingerprints.
 */
#include "CertificatePin.h"
#include "CurlFtpClient.h"
#include "QStringPrinter.h"
#include "ServerAddress.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

struct AddressCase {
  const char* text;
  // A null host marks text that must be refused; the port is then unused.
  const char* host;  // null when the text is refused
  int port;
};

TEST(ServerAddressTest, ReadsHostAndOptionalPort) {
  // 25 is the default port. Ports must lie in 1..65535, a bare ::1 is an IPv6 host rather than
  // host and port, brackets let a port follow it, and user parts, paths and inner blanks are
  // refused while outer blanks are trimmed.
  const AddressCase cases[] = {
      {"mail.example.com", "mail.example.com", 25},
      {"  mail.example.com  ", "mail.example.com", 25},
      {"mail.example.com:587", "mail.example.com", 587},
      {"127.0.0.1:2525", "127.0.0.1", 2525},
      {"::1", "::1", 25},
      {"[::1]", "::1", 25},
      {"[::1]:465", "::1", 465},
      {"", nullptr, 0},
      {"host:", nullptr, 0},
      {"host:0", nullptr, 0},
      {"host:65536", nullptr, 0},
      {"host:2x", nullptr, 0},
      {"host:-1", nullptr, 0},
      {"[::1", nullptr, 0},
      {"user@host", nullptr, 0},
      {"host/path", nullptr, 0},
      {"ho st", nullptr, 0},
  };
  for (const AddressCase& c : cases) {
    const auto address = ParseServerAddress(QString::fromUtf8(c.text), 25);
    if (!c.host) {
      EXPECT_FALSE(address) << c.text;
      continue;
    }
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->host, QString::fromUtf8(c.host)) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
  }
}

TEST(ServerAddressTest, BracketsIpv6InUrls) {
  // An IPv6 host goes in brackets so its colons are not read as the port separator.
  EXPECT_EQ(UrlAuthority({QStringLiteral("::1"), 21}), QStringLiteral("[::1]:21"));
  EXPECT_EQ(UrlAuthority({QStringLiteral("ftp.example.com"), 21}),
            QStringLiteral("ftp.example.com:21"));
}

TEST(FtpUrlPathTest, EscapesEveryCharacterAndKeepsAbsoluteFoldersAbsolute) {
  // Every path gains a leading /; an absolute path's own slash becomes %2F, which libcurl takes as
  // starting from the server root rather than the login folder, and #, @, space, ?, ; and = are
  // percent-escaped.
  EXPECT_EQ(CurlFtpClient::urlPath(QStringLiteral("cam.jpg")), QStringLiteral("/cam.jpg"));
  EXPECT_EQ(CurlFtpClient::urlPath(QStringLiteral("/cam.jpg")), QStringLiteral("/%2Fcam.jpg"));
  EXPECT_EQ(CurlFtpClient::urlPath(QStringLiteral("/pub/door#05Mar06@143012 b.jpg")),
            QStringLiteral("/%2Fpub/door%2305Mar06%40143012%20b.jpg"));
  EXPECT_EQ(CurlFtpClient::urlPath(QStringLiteral("in/box/a?b;type=a.jpg")),
            QStringLiteral("/in/box/a%3Fb%3Btype%3Da.jpg"));
}

// A pinned certificate is typed or pasted: as openssl prints it, without
// colons, in either case, with blanks around it.
TEST(CertificatePinTest, TakesSixtyFourHexDigitsWithOrWithoutColonsInEitherCase) {
  const QString hex =
      QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f000112233445566778899aabbccddeeff");
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  // 32 bytes print as 64 hex digits with 31 colons between pairs: 95 characters, upper case.
  const QString openssl = certificateSha256Text(bytes);
  EXPECT_EQ(openssl.size(), 95);
  EXPECT_TRUE(openssl.startsWith(QStringLiteral("0F:1E:2D:")));
  const struct {
    QString text;
    bool taken;
  } cases[] = {
      {hex, true},
      {hex.toUpper(), true},
      {openssl, true},
      {openssl.toLower(), true},
      {QStringLiteral(" ") + openssl + QStringLiteral("\t"), true},
      {hex.left(62), false},
      {hex + QStringLiteral("00"), false},
      {hex.left(63) + QStringLiteral("g"), false},
      {QString(openssl).replace(2, 1, QLatin1Char('-')), false},
      {QStringLiteral("SHA256 Fingerprint=") + openssl, false},
      {QString(), false},
  };
  // Each accepted form must decode to the same 32 bytes.
  for (const auto& c : cases) {
    const std::optional<QByteArray> parsed = parseCertificateSha256(c.text);
    EXPECT_EQ(parsed.has_value(), c.taken) << c.text.toStdString();
    if (c.taken && parsed) {
      EXPECT_EQ(*parsed, bytes) << c.text.toStdString();
    }
  }
}

}  // namespace
}  // namespace vigilor
