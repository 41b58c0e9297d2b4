#include "MqttMessages.h"
#include "QStringPrinter.h"
#include "ScopedTimeZone.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

TEST(MqttMessagesTest, TheDefaultTopicNamesTheProfileOrTheComputerAsOneSafeLevel) {
  EXPECT_EQ(DefaultMqttTopic(QStringLiteral("front"), QStringLiteral("den-pc")),
            QStringLiteral("vigilor/front"));
  EXPECT_EQ(DefaultMqttTopic({}, QStringLiteral("den-pc")), QStringLiteral("vigilor/den-pc"));
  // A wildcard or a level separator would change what the topic means.
  EXPECT_EQ(DefaultMqttTopic(QStringLiteral("a/b+#c d"), {}), QStringLiteral("vigilor/a_b__c_d"));
  EXPECT_EQ(DefaultMqttTopic({}, {}), QStringLiteral("vigilor/camera"));
}

TEST(MqttMessagesTest, AnEventIsOneJsonObjectWithTheLocalOffsetAndNullForNoFile) {
  const test::ScopedTimeZone berlin("Europe/Berlin");
  const QDateTime winter(QDate(2026, 12, 17), QTime(22, 1, 5));
  EXPECT_EQ(MqttEventJson("start", winter, QStringLiteral("/cam/door1.jpg"), {}),
            QByteArray(R"({"type":"start","time":"2026-12-17T22:01:05+01:00",)"
                       R"("snapshot":"/cam/door1.jpg","clip":null})"));
  const QDateTime summer(QDate(2026, 7, 1), QTime(6, 0));
  EXPECT_EQ(MqttEventJson("end", summer, {}, QStringLiteral("/cam/door 2026-07-01 05-59-58.mp4")),
            QByteArray(R"({"type":"end","time":"2026-07-01T06:00:00+02:00","snapshot":null,)"
                       R"("clip":"/cam/door 2026-07-01 05-59-58.mp4"})"));

  // Quotes, backslashes and non-ASCII in a name stay one valid string.
  const QString odd = QStringLiteral("/cam/\"caf\u00e9\"\\1.jpg");
  const QJsonDocument parsed = QJsonDocument::fromJson(MqttEventJson("start", winter, odd, {}));
  ASSERT_TRUE(parsed.isObject());
  EXPECT_EQ(parsed.object().value(QStringLiteral("snapshot")).toString(), odd);
}

TEST(MqttMessagesTest, DiscoveryDescribesTheSensorCameraAndSwitchOfOneDevice) {
  const auto messages =
      MqttDiscoveryMessages(MqttTopics(QStringLiteral("vigilor/door")),
                            QStringLiteral("Vigilor door"), QStringLiteral("1.4.0"));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].topic,
            QStringLiteral("homeassistant/binary_sensor/vigilor_door/motion/config"));
  EXPECT_EQ(
      messages[0].payload,
      QByteArray(R"({"availability_topic":"vigilor/door/availability",)"
                 R"("device":{"identifiers":["vigilor_door"],"model":"Vigilor",)"
                 R"("name":"Vigilor door","sw_version":"1.4.0"},)"
                 R"("device_class":"motion","name":"Motion",)"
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
  for (const auto& message : messages) {
    const QJsonObject config = QJsonDocument::fromJson(message.payload).object();
    EXPECT_EQ(config.value(QStringLiteral("device")), camera.value(QStringLiteral("device")))
        << "one device for all three";
  }
}

}  // namespace
}  // namespace vigilor
