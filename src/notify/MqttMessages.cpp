/*
 * Builds the MQTT names and payloads the bridge uses. These are topic levels and a client id made
 * from the profile, host name and settings file, the JSON of an event message, and the Home
 * Assistant discovery topics and their configuration messages. Discovery topics and messages both
 * follow kEntities, so message i goes to topic i.
 */
#include "MqttMessages.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vigilor {

namespace {

// A topic level or an id: letters, digits, '-' and '_' only, so no '/',
// '+' or '#' of a host or profile name can change what the topic means.
QString safeLevel(const QString& name) {
  QString level;
  for (const QChar c : name) {
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                       c == QLatin1Char('_');
    // Example: "my.host/1" gives "my_host_1"; each other character becomes one underscore, so the
    // length is kept.
    level += plain ? c : QLatin1Char('_');
  }
  return level;
}

QByteArray jsonString(const QString& text) {
  if (text.isEmpty()) {
    // An empty text becomes JSON null rather than an empty string.
    return "null";
  }
  // The array's brackets come off: what is left is the quoted, escaped text.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  // Example: the text a"b gives ["a\"b"], and mid keeps "a\"b" with its quotes and escape.
  return array.mid(1, array.size() - 2);
}

QByteArray compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

QString DefaultMqttTopic(const QString& profile, const QString& hostName) {
  // The profile wins over the host name. "camera" is used only when both are empty, since
  // safeLevel keeps the length.
  const QString name = safeLevel(profile.isEmpty() ? hostName : profile);
  return QStringLiteral("vigilor/") + (name.isEmpty() ? QStringLiteral("camera") : name);
}

QString MqttClientId(const QString& profile, const QString& hostName, const QString& settingsFile) {
  // The zero bytes keep "ab"+"c" apart from "a"+"bc".
  const QByteArray key = profile.toUtf8() + '\0' + hostName.toUtf8() + '\0' + settingsFile.toUtf8();
  const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
  // The first 16 hex digits of the SHA-256: the same profile, host and settings file give the same
  // id each time, and a change to any of them gives another.
  return QStringLiteral("vigilor") + QLatin1String(hash.left(16));
}

QByteArray MqttEventJson(const char* type, const QDateTime& at, const QString& snapshot,
                         const QString& clip) {
  // With its offset from UTC, so a reader elsewhere knows the moment.
  const QString time = at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
  // type goes in without escaping, so it must hold no quote or backslash.
  return QByteArray(R"({"type":")") + type + R"(","time":)" + jsonString(time) + R"(,"snapshot":)" +
         jsonString(snapshot) + R"(,"clip":)" + jsonString(clip) + '}';
}

namespace {

// Component and object id of each entity, in the order of the messages.
struct DiscoveredEntity {
  const char* component;
  const char* id;
};
constexpr DiscoveredEntity kEntities[] = {
    {"binary_sensor", "motion"}, {"camera", "snapshot"}, {"switch", "detect"}};

}  // namespace

std::vector<QString> MqttDiscoveryTopics(const MqttTopics& topics) {
  // Example: a base of "vigilor/garage" gives the node "vigilor_garage" and the topic
  // homeassistant/binary_sensor/vigilor_garage/motion/config.
  const QString node = safeLevel(topics.base());
  std::vector<QString> configTopics;
  for (const DiscoveredEntity& entity : kEntities) {
    configTopics.push_back(
        QStringLiteral("homeassistant/%1/%2/%3/config")
            .arg(QLatin1String(entity.component), node, QLatin1String(entity.id)));
  }
  return configTopics;
}

std::vector<MqttDiscoveryMessage> MqttDiscoveryMessages(const MqttTopics& topics,
                                                        const QString& deviceName,
                                                        const MqttOrigin& origin) {
  const QString node = safeLevel(topics.base());
  const QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{node}},
                           {QStringLiteral("name"), deviceName},
                           {QStringLiteral("model"), QStringLiteral("Vigilor")},
                           {QStringLiteral("sw_version"), origin.version}};
  QJsonObject from{{QStringLiteral("name"), origin.name},
                   {QStringLiteral("sw_version"), origin.version}};
  if (!origin.supportUrl.isEmpty()) {
    from.insert(QStringLiteral("support_url"), origin.supportUrl);
  }
  // Every entity shares the device and origin objects; its unique_id joins the node and its id,
  // such as "vigilor_garage_motion".
  const auto entity = [&](const char* id, const char* name) {
    return QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("unique_id"), node + QLatin1Char('_') + QLatin1String(id)},
                       {QStringLiteral("availability_topic"), topics.availability()},
                       {QStringLiteral("device"), device},
                       {QStringLiteral("origin"), from}};
  };

  QJsonObject motion = entity("motion", "Motion");
  motion.insert(QStringLiteral("device_class"), QStringLiteral("motion"));
  motion.insert(QStringLiteral("state_topic"), topics.motion());
  QJsonObject camera = entity("snapshot", "Snapshot");
  camera.insert(QStringLiteral("topic"), topics.snapshot());
  QJsonObject detect = entity("detect", "Motion detection");
  detect.insert(QStringLiteral("state_topic"), topics.detect());
  detect.insert(QStringLiteral("command_topic"), topics.detectCommand());
  const std::vector<QString> configTopics = MqttDiscoveryTopics(topics);
  // Relies on MqttDiscoveryTopics giving one topic per kEntities entry in the same order: motion,
  // snapshot, detect.
  return {{configTopics[0], compact(motion)},
          {configTopics[1], compact(camera)},
          {configTopics[2], compact(detect)}};
}

}  // namespace vigilor
