#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace vigilor {

// The topics under the watcher's base topic ("vigilor/door").
struct MqttTopics {
  explicit MqttTopics(QString base) : base_(std::move(base)) {}
  QString availability() const { return sub("availability"); }
  QString motion() const { return sub("motion"); }
  QString snapshot() const { return sub("snapshot"); }
  QString event() const { return sub("event"); }
  QString camera() const { return sub("camera"); }
  QString detect() const { return sub("detect"); }
  QString detectCommand() const { return sub("detect/set"); }
  QString snapshotCommand() const { return sub("snapshot/set"); }
  const QString& base() const { return base_; }

 private:
  QString sub(const char* name) const { return base_ + QLatin1Char('/') + QLatin1String(name); }
  QString base_;
};

// "vigilor/<profile>", or "vigilor/<host name>" without a profile; the name
// cut down to what a topic level may safely hold.
QString DefaultMqttTopic(const QString& profile, const QString& hostName);

// One motion event for the `event` topic:
// {"type":"start","time":"2026-12-17T22:01:05+01:00","snapshot":"/cam/door1.jpg","clip":null}
// An empty path is null.
QByteArray MqttEventJson(const char* type, const QDateTime& at, const QString& snapshot,
                         const QString& clip);

// A retained discovery message for home automation.
struct MqttDiscoveryMessage {
  QString topic;
  QByteArray payload;
};

// The motion sensor, the snapshot camera and the detection switch, under
// "homeassistant/", as one device.
std::vector<MqttDiscoveryMessage> MqttDiscoveryMessages(const MqttTopics& topics,
                                                        const QString& deviceName,
                                                        const QString& version);

}  // namespace vigilor
