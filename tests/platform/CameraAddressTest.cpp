#include "CameraAddress.h"
#include "QStringPrinter.h"
#include "ServerAddress.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

TEST(CameraAddressTest, CredentialsAreSplitOffAndTheRestIsKeptAsTyped) {
  const struct {
    const char* typed;
    const char* address;
    std::optional<QString> user;
    std::optional<QString> password;
  } cases[] = {
      {"rtsp://192.168.1.20:554/stream1", "rtsp://192.168.1.20:554/stream1", {}, {}},
      {"  rtsp://cam/live  ", "rtsp://cam/live", {}, {}},
      {"rtsp://admin:secret@cam:554/s1", "rtsp://cam:554/s1", QStringLiteral("admin"),
       QStringLiteral("secret")},
      {"RTSPS://admin@cam/s1", "rtsps://cam/s1", QStringLiteral("admin"), {}},
      // A password may hold "@", ":" and "#"; the host never does.
      {"rtsp://admin:p@ss:#w@cam/s1", "rtsp://cam/s1", QStringLiteral("admin"),
       QStringLiteral("p@ss:#w")},
      // Percent-encoded where it is valid, as typed where it is not.
      {"http://admin:p%40ss%2Fx@cam/snap.jpg", "http://cam/snap.jpg", QStringLiteral("admin"),
       QStringLiteral("p@ss/x")},
      {"http://admin:50%off@cam/", "http://cam/", QStringLiteral("admin"),
       QStringLiteral("50%off")},
      {"rtsp://u:p@[::1]:8554/h264", "rtsp://[::1]:8554/h264", QStringLiteral("u"),
       QStringLiteral("p")},
      {"https://cam.example/video?res=hd&fps=15",
       "https://cam.example/video?res=hd&fps=15",
       {},
       {}},
      // An "@" in the path is not a login.
      {"rtsp://cam/user@home", "rtsp://cam/user@home", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedCameraAddress split = splitCameraAddress(QString::fromUtf8(c.typed));
    EXPECT_EQ(split.error, QString());
    EXPECT_EQ(split.address, QString::fromUtf8(c.address));
    EXPECT_EQ(split.user, c.user);
    EXPECT_EQ(split.password, c.password);
  }
}

TEST(CameraAddressTest, AddressesThatCannotWorkSayWhy) {
  const struct {
    const char* typed;
    const char* error;
  } cases[] = {
      {"", "Enter the camera's address."},
      {"192.168.1.20:554/stream1", "must begin with rtsp://"},
      {"ftp://cam/video", "must begin with rtsp://"},
      {"rtsp:///stream1", "no valid camera host name"},
      {"rtsp://my cam/stream1", "no valid camera host name"},
      {"rtsp://cam:99999/s1", "no valid camera host name"},
      {"rtsp://cam:/s1", "no valid port number"},
      {"rtsp://cam/my stream", "may not hold blanks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedCameraAddress split = splitCameraAddress(QString::fromUtf8(c.typed));
    EXPECT_TRUE(split.error.contains(QString::fromUtf8(c.error))) << split.error.toStdString();
  }
}

TEST(CameraAddressTest, HostAndPortForMessagesTakeTheSchemesDefaultPort) {
  EXPECT_EQ(cameraHostAndPort(QStringLiteral("rtsp://cam/s1")), QStringLiteral("cam:554"));
  EXPECT_EQ(cameraHostAndPort(QStringLiteral("http://10.0.0.2/")), QStringLiteral("10.0.0.2:80"));
  EXPECT_EQ(cameraHostAndPort(QStringLiteral("https://cam:8443/x")), QStringLiteral("cam:8443"));
  EXPECT_EQ(cameraHostAndPort(QStringLiteral("rtsp://[::1]:8554/h264")),
            QStringLiteral("[::1]:8554"));
}

}  // namespace
}  // namespace vigilor
