#pragma once

#include "MqttClient.h"
#include "MqttMessages.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <set>

namespace vigilor {

class Clock;
class Timer;
struct Settings;

// What the broker's commands and the bridge's notices ask of the main window.
class MqttBridgeView {
 public:
  virtual ~MqttBridgeView() = default;
  // Switches motion detection (the eye switch) on or off.
  virtual void setMotionDetection(bool on) = 0;
  virtual void takeSnapshotByCommand() = 0;
  // A one-off line for the status bar: one per kind of trouble, not one per
  // attempt.
  virtual void showStatusNotice(const QString& text) = 0;
};

// Publishes the watcher's state to an MQTT broker while [MQTT] Enabled is
// set, and takes the broker's commands: detection on and off, a snapshot.
// The retained state (online, detection, motion, the last snapshot and the
// discovery messages) is published again on every connection and whenever
// Home Assistant says it has started, so a broker that restarts, or a home
// system that starts later, sees it; while the broker is away other messages
// are dropped. What it leaves on the broker goes when it is no longer meant:
// discovery switched off clears the discovery messages, a new topic clears
// the old one's retained state. Switched off, every call returns at once.
class MqttBridge {
 public:
  // `eventTailTimer` belongs to the main window; its ticks come here.
  // `profile` and `settingsFile` tell this watcher from others (the client
  // id); `origin` is named in the discovery messages.
  MqttBridge(const Settings& settings, MqttClient& client, Timer& eventTailTimer,
             MqttBridgeView& view, QString profile, const QString& settingsFile, MqttOrigin origin);

  // Reads the settings again (at start and after the dialog): connects,
  // reconnects with new values, or disconnects.
  void apply();
  // Says "offline" and disconnects: the program closes.
  void shutDown();

  // What happened in the window.
  // The eye switch changed (Settings::MotionEnabled).
  void detectionChanged();
  // A motion the reactions follow, told before them; `snapshotComing` when
  // a snapshot will be taken for it. The event's start is published once the
  // reactions are done and its snapshot is taken, so it can name both.
  void motionTriggered(const QDateTime& at, bool snapshotComing);
  // `clip`: the file being recorded now (empty: none).
  void motionReactionsDone(const QString& clip);
  // The motion snapshot was saved as `path` (empty: it was not).
  void motionSnapshotTaken(const QString& path);
  void manualSnapshotTaken(const QString& path);
  void cameraLost();
  void cameraBack();
  void onEventTailElapsed(const QDateTime& at);

  bool running() const { return running_; }
  const MqttTopics& topics() const { return topics_; }
  // The topic used when the settings give none.
  QString defaultTopic() const;

 private:
  struct Connection {
    QString server;
    bool tls = false;
    QString user;
    QString password;
    QString topic;
    bool discovery = true;
    QString certSha256;
    friend bool operator==(const Connection&, const Connection&) = default;
  };

  // How a connection ends: "offline" stays for whoever reads the topic, or
  // nothing stays because the watcher moves to another topic.
  enum class Farewell { kOffline = 1, kClear };

  void start(const Connection& connection);
  void stop(Farewell farewell);
  void onConnected();
  void onProblem(MqttProblem problem, const QString& detail);
  void onMessage(const QString& topic, const QByteArray& payload);
  void publishRetainedState();
  // The discovery messages, or empty ones when discovery is off.
  void publishDiscovery();
  // Empty retained messages on every topic `topics` keeps; false when the
  // broker is away.
  bool clearRetained(const MqttTopics& topics);
  void tellIfTopicShared();
  void publishStartWhenReady();
  void publishStart();

  const Settings& settings_;
  MqttClient& client_;
  Timer& eventTailTimer_;
  MqttBridgeView& view_;
  QString profile_;
  QString clientId_;
  MqttOrigin origin_;

  bool running_ = false;
  Connection connection_;
  QString serverShown_;  // "host:port" for the notices
  MqttTopics topics_{QString()};
  std::set<MqttProblem> told_;
  // A topic left while the broker was away: cleared at the next connection.
  std::optional<MqttTopics> leftBehind_;
  // The last availability and client id read on our topic, to see another
  // watcher on it.
  QByteArray seenAvailability_;
  QByteArray seenClient_;
  bool toldShared_ = false;

  bool motion_ = false;
  bool startPending_ = false;  // the event's start is not published yet
  bool awaitingSnapshot_ = false;
  bool awaitingReactions_ = false;
  QDateTime eventStart_;
  QString eventSnapshot_;
  QString eventClip_;
  QByteArray lastSnapshot_;
};

}  // namespace vigilor
