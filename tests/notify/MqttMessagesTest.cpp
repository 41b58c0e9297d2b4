/*
 * Checks the functions that build MQTT text without a broker: the default topic, the JSON for
 * motion events, the discovery config messages with the list of their topics, and the client id.
 * Results are compared byte for byte, or parsed back with QJsonDocument where only the meaning
 * matters. One test sets the local time zone, so the event times carry known offsets.
 */
#include "MqttMessages.h"
#include "QStringPrinter.h"
#include "ScopedTimeZone.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

// The profile name is used when present, otherwise the host name, and "camera" when both are
// empty.
TEST(MqttMessagesTest, TheDefaultTopicNamesTheProfileOrTheComputerAsOneSafeLevel) {
  EXPECT_EQ(DefaultMqttTopic(QStringLiteral("front"), QStringLiteral("den-pc")),
            QStringLiteral("vigilor/front"));
  EXPECT_EQ(DefaultMqttTopic({}, QStringLiteral("den-pc")), QStringLiteral("vigilor/den-pc"));
  // A wildcard or a level separator would change what the topic means.
  EXPECT_EQ(DefaultMqttTopic(QStringLiteral("a/b+#c d"), {}), QStringLiteral("vigilor/a_b__c_d"));
  EXPECT_EQ(DefaultMqttTopic({}, {}), QStringLiteral("vigilor/camera"));
}

TEST(MqttMessagesTest, AnEventIsOneJsonObjectWithTheLocalOffsetAndNullForNoFile) {
  // The zone holds only for this scope. The same zone yields +01:00 in December and +02:00 in
  // July, so the offset follows the date in question.
  const test::ScopedTimeZone berlin("Europe/Berlin");
  const QDateTime winter(QDate(2026, 12, 17), QTime(22, 1, 5));
  // An empty path is written as JSON null instead of an empty string.
  EXPECT_EQ(MqttEventJson("start", winter, QStringLiteral("/cam/door1.jpg"), {}),
            QByteArray(R"({"type":"start","time":"2026-12-17T22:01:05+01:00",)"
                       R"("snapshot":"/cam/door1.jpg","clip":null})"));
  const QDateTime summer(QDate(2026, 7, 1), QTime(6, 0));
  EXPECT_EQ(MqttEventJson("end", summer, {}, QStringLiteral("/cam/door 2026-07-01 05-59-58.mp4")),
            QByteArray(R"({"type":"end","time":"2026-07-01T06:00:00+02:00","snapshot":null,)"
                       R"("clip":"/cam/door 2026-07-01 05-59-58.mp4"})"));

  // Quotes, backslashes and non-ASCII in a name stay one valid string.
  const QString odd = QStringLiteral("/cam/\"caf\u00e9\"\\1.jpg");
  // The payload is parsed back to check that escaping keeps the exact name.
  const QJsonDocument parsed = QJsonDocument::fromJson(MqttEventJson("start", winter, odd, {}));
  ASSERT_TRUE(parsed.isObject());
  EXPECT_EQ(parsed.object().value(QStringLiteral("snapshot")).toString(), odd);
}

TEST(MqttMessagesTest, DiscoveryDescribesTheSensorCameraAndSwitchOfOneDevice) {
  const MqttTopics topics(QStringLiteral("vigilor/door"));
  const auto messages = MqttDiscoveryMessages(topics, QStringLiteral("Vigilor door"),
                                              {QStringLiteral("Vigilor"), QStringLiteral("1.4.0"),
                                               QStringLiteral("https://vigilor.example/help")});
  ASSERT_EQ(messages.size(), 3u);
  // The node id is the base topic with '/' turned into '_'. The expected bytes list keys in sorted
  // order, as QJsonObject writes them.
  EXPECT_EQ(messages[0].topic,
            QStringLiteral("homeassistant/binary_sensor/vigilor_door/motion/config"));
  EXPECT_EQ(
      messages[0].payload,
      QByteArray(R"({"availability_topic":"vigilor/door/availability",)"
                 R"("device":{"identifiers":["vigilor_door"],"model":"Vigilor",)"
                 R"("name":"Vigilor door","sw_version":"1.4.0"},)"
                 R"("device_class":"motion","name":"Motion",)"
                 R"("origin":{"name":"Vigilor","support_url":"https://vigilor.example/help",)"
                 R"("sw_version":"1.4.0"},)"
                 R"("state_topic":"vigilor/door/motion","unique_id":"vigilor_door_motion"})"));
  EXPECT_EQ(messages[1].topic, QStringLiteral("homeassistant/camera/vigilor_door/snapshot/config"));
  EXPECT_EQ(messages[2].topic, QStringLiteral("homeassistant/switch/vigilor_door/detect/config"));
  const QJsonObject camera = QJsonDocument::fromJson(messages[1].payload).object();
  EXPECT_EQ(camera.value(QStringLiteral("topic")).toString(),
            QStringLiteral("vigilor/door/snapshot"));
  const QJsonObject detect = QJsonDocument::fromJson(messages[2].payload).object();
  EXPECT_EQ(detect.value(QStringLiteral("state_topic")).toString(),
            QStringLiteral("vigilor/door/detect"));
  EXPECT_EQ(detect.value(QStringLiteral("command_topic")).toString(),
            QStringLiteral("vigilor/door/detect/set"));
  // Switching discovery off clears exactly these topics, so they must match the messages' topics
  // in the same order.
  const std::vector<QString> clearedTopics = MqttDiscoveryTopics(topics);
  ASSERT_EQ(clearedTopics.size(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const QJsonObject config = QJsonDocument::fromJson(messages[i].payload).object();
    EXPECT_EQ(config.value(QStringLiteral("device")), camera.value(QStringLiteral("device")))
        << "one device for all three";
    EXPECT_EQ(config.value(QStringLiteral("origin")), camera.value(QStringLiteral("origin")));
    EXPECT_EQ(clearedTopics[i], messages[i].topic) << "what switching discovery off clears";
  }

  // Without a support address the origin names only the program.
  const auto plain =
      MqttDiscoveryMessages(topics, QStringLiteral("Vigilor door"),
                            {QStringLiteral("Vigilor"), QStringLiteral("1.4.0"), {}});
  EXPECT_EQ(QJsonDocument::fromJson(plain[0].payload).object().value(QStringLiteral("origin")),
            QJsonObject({{QStringLiteral("name"), QStringLiteral("Vigilor")},
                         {QStringLiteral("sw_version"), QStringLiteral("1.4.0")}}));
}

TEST(MqttMessagesTest, TheClientIdDiffersForEachWatcherAndStaysFromRunToRun) {
  const QString id = MqttClientId(QStringLiteral("front"), QStringLiteral("den-pc"),
                                  QStringLiteral("/opt/v/front.ini"));
  // Equal inputs give the same id, so a restart reconnects under the same identity.
  EXPECT_EQ(id, MqttClientId(QStringLiteral("front"), QStringLiteral("den-pc"),
                             QStringLiteral("/opt/v/front.ini")));
  // What every broker accepts: at most 23 letters and digits.
  EXPECT_EQ(id.size(), 23);
  EXPECT_TRUE(id.startsWith(QStringLiteral("vigilor")));
  for (const QChar c : id) {
    EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << id.toStdString();
  }
  const struct {
    const char* profile;
    const char* host;
    const char* settingsFile;
  } others[] = {
      {"back", "den-pc", "/opt/v/front.ini"},     // another profile
      {"front", "attic", "/opt/v/front.ini"},     // another computer
      {"front", "den-pc", "/home/me/front.ini"},  // another copy of the program
      {"", "den-pc", "/opt/v/front.ini"},         // no profile
      {"fron", "tden-pc", "/opt/v/front.ini"},    // the same letters, cut elsewhere
  };
  for (const auto& other : others) {
    EXPECT_NE(MqttClientId(QString::fromUtf8(other.profile), QString::fromUtf8(other.host),
                           QString::fromUtf8(other.settingsFile)),
              id)
        << other.profile << ' ' << other.host << ' ' << other.settingsFile;
  }
}

}  // namespace
}  // namespace vigilor
