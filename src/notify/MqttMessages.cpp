#include "MqttMessages.h"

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
    level += plain ? c : QLatin1Char('_');
  }
  return level;
}

QByteArray jsonString(const QString& text) {
  if (text.isEmpty()) {
    return "null";
  }
  // The array's brackets come off: what is left is the quoted, escaped text.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2);
}

QByteArray compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

QString DefaultMqttTopic(const QString& profile, const QString& hostName) {
  const QString name = safeLevel(profile.isEmpty() ? hostName : profile);
  return QStringLiteral("vigilor/") + (name.isEmpty() ? QStringLiteral("camera") : name);
}

QByteArray MqttEventJson(const char* type, const QDateTime& at, const QString& snapshot,
                         const QString& clip) {
  // With its offset from UTC, so a reader elsewhere knows the moment.
  const QString time = at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
  return QByteArray(R"({"type":")") + type + R"(","time":)" + jsonString(time) + R"(,"snapshot":)" +
         jsonString(snapshot) + R"(,"clip":)" + jsonString(clip) + '}';
}

std::vector<MqttDiscoveryMessage> MqttDiscoveryMessages(const MqttTopics& topics,
                                                        const QString& deviceName,
                                                        const QString& version) {
  const QString node = safeLevel(topics.base());
  const QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{node}},
                           {QStringLiteral("name"), deviceName},
                           {QStringLiteral("model"), QStringLiteral("Vigilor")},
                           {QStringLiteral("sw_version"), version}};
  const auto entity = [&](const char* id, const char* name) {
    return QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                       {QStringLiteral("unique_id"), node + QLatin1Char('_') + QLatin1String(id)},
                       {QStringLiteral("availability_topic"), topics.availability()},
                       {QStringLiteral("device"), device}};
  };
  const auto topic = [&](const char* component, const char* id) {
    return QStringLiteral("homeassistant/%1/%2/%3/config")
        .arg(QLatin1String(component), node, QLatin1String(id));
  };

  QJsonObject motion = entity("motion", "Motion");
  motion.insert(QStringLiteral("device_class"), QStringLiteral("motion"));
  motion.insert(QStringLiteral("state_topic"), topics.motion());
  QJsonObject camera = entity("snapshot", "Snapshot");
  camera.insert(QStringLiteral("topic"), topics.snapshot());
  QJsonObject detect = entity("detect", "Motion detection");
  detect.insert(QStringLiteral("state_topic"), topics.detect());
  detect.insert(QStringLiteral("command_topic"), topics.detectCommand());
  return {{topic("binary_sensor", "motion"), compact(motion)},
          {topic("camera", "snapshot"), compact(camera)},
          {topic("switch", "detect"), compact(detect)}};
}

}  // namespace vigilor
