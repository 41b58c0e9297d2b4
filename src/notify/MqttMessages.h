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
  // The client id of the watcher that publishes here, so a second watcher
  // given the same topic can tell it is not alone.
  QString client() const { return sub("client"); }
  QString detectCommand() const { return sub("detect/set"); }
  QString snapshotCommand() const { return sub("snapshot/set"); }
  const QString& base() const { return base_; }
  // What the broker keeps for the watcher: cleared when it moves away.
  std::vector<QString> retained() const {
    return {availability(), motion(), snapshot(), detect(), client()};
  }

 private:
  QString sub(const char* name) const { return base_ + QLatin1Char('/') + QLatin1String(name); }
  QString base_;
};

// Where Home Assistant announces its start ("online") and its stop.
inline constexpr char kHomeAssistantStatusTopic[] = "homeassistant/status";

// "vigilor/<profile>", or "vigilor/<host name>" without a profile; the name
// cut down to what a topic level may safely hold.
QString DefaultMqttTopic(const QString& profile, const QString& hostName);

// The broker's name for one watcher: "vigilor" and 16 hex digits of a hash
// of its profile, its computer and its settings file, so two watchers never
// share one (the broker would push one off for the other) and a watcher keeps
// its id from run to run. 23 letters and digits: what every broker accepts.
QString MqttClientId(const QString& profile, const QString& hostName, const QString& settingsFile);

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

// The program that sends the discovery messages, as Home Assistant logs it.
struct MqttOrigin {
  QString name;
  QString version;
  QString supportUrl;  // empty: left out
};

// The motion sensor, the snapshot camera and the detection switch, under
// "homeassistant/", as one device.
std::vector<MqttDiscoveryMessage> MqttDiscoveryMessages(const MqttTopics& topics,
                                                        const QString& deviceName,
                                                        const MqttOrigin& origin);
// Their topics, in the same order: an empty retained message on each makes
// Home Assistant remove the entity.
std::vector<QString> MqttDiscoveryTopics(const MqttTopics& topics);

}  // namespace vigilor
