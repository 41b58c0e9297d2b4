/*
 * Connects the watcher to an MQTT broker and turns window events into published messages. apply
 * compares the wanted Connection with the running one, then does nothing, republishes discovery
 * alone, or stops and starts again. start subscribes to the command topics and to our own
 * availability and client topics. onConnected publishes the retained state again on each
 * connection. A motion event runs as a small state machine: motionTriggered opens it and arms the
 * tail timer, motionReactionsDone and motionSnapshotTaken clear its two waits,
 * publishStartWhenReady sends the start, and onEventTailElapsed ends it.
 */
#include "MqttBridge.h"

#include "NativeFile.h"
#include "ServerAddress.h"
#include "Settings.h"
#include "Timer.h"

#include <QFile>
#include <QSysInfo>

#include <algorithm>

namespace vigilor {

namespace {

// The words published on the detect and motion state topics.
QByteArray onOff(bool on) { return on ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF"); }

// A saved snapshot's bytes, by the name's exact bytes; empty when it cannot
// be read back.
QByteArray snapshotBytes(const QString& path) {
  QFile file;
  return openNativeFile(file, path, QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// clientId_ reads profile_ after the move, which works because profile_ is declared before
// clientId_. The three client callbacks are bound to this object.
MqttBridge::MqttBridge(const Settings& settings, MqttClient& client, Timer& eventTailTimer,
                       MqttBridgeView& view, QString profile, const QString& settingsFile,
                       MqttOrigin origin)
    : settings_(settings),
      client_(client),
      eventTailTimer_(eventTailTimer),
      view_(view),
      profile_(std::move(profile)),
      clientId_(MqttClientId(profile_, QSysInfo::machineHostName(), settingsFile)),
      origin_(std::move(origin)) {
  client_.onConnected = [this] { onConnected(); };
  client_.onProblem = [this](MqttProblem problem, const QString& detail) {
    onProblem(problem, detail);
  };
  client_.onMessage = [this](const QString& topic, const QByteArray& payload) {
    onMessage(topic, payload);
  };
}

QString MqttBridge::defaultTopic() const {
  return DefaultMqttTopic(profile_, QSysInfo::machineHostName());
}

void MqttBridge::apply() {
  if (!settings_.Mqtt) {
    stop(Farewell::kOffline);
    return;
  }
  const QString topic = settings_.MqttTopic.trimmed();
  // The server, topic and pin are trimmed before the comparison, so stray spaces alone cause no
  // reconnect; an empty topic falls back to defaultTopic.
  const Connection wanted{settings_.MqttServer.trimmed(),
                          settings_.MqttTls,
                          settings_.MqttUser,
                          settings_.MqttPassword,
                          topic.isEmpty() ? defaultTopic() : topic,
                          settings_.MqttDiscovery,
                          settings_.MqttCertSha256.trimmed()};
  if (running_ && wanted == connection_) {
    return;
  }
  // Takes discovery from the running connection: if the rest then matches, discovery is the only
  // difference.
  Connection sameDiscovery = wanted;
  sameDiscovery.discovery = connection_.discovery;
  if (running_ && sameDiscovery == connection_) {
    // Only discovery changed: no need to reconnect.
    connection_.discovery = wanted.discovery;
    publishDiscovery();
    return;
  }
  // Example: the topic changes from "vigilor/a" to "vigilor/b" while running, so the old topic's
  // retained messages are cleared. Any other change leaves "offline" behind.
  stop(running_ && wanted.topic != connection_.topic ? Farewell::kClear : Farewell::kOffline);
  start(wanted);
}

void MqttBridge::start(const Connection& connection) {
  // 8883 with TLS and 1883 without are passed as the default port.
  const auto address = ParseServerAddress(connection.server, connection.tls ? 8883 : 1883);
  // The bridge stays stopped with running_ false, so the next apply tries again and shows the
  // notice again.
  if (!address) {
    view_.showStatusNotice(
        connection.server.isEmpty()
            ? QStringLiteral("MQTT: no broker is set. Enter its server on the Home page.")
            : QStringLiteral("MQTT: the server \"%1\" cannot be read. Enter \"host\" or "
                             "\"host:port\".")
                  .arg(connection.server));
    return;
  }
  // A wildcard would make every publish fail: say so once, here.
  if (connection.topic.contains(QLatin1Char('+')) || connection.topic.contains(QLatin1Char('#'))) {
    view_.showStatusNotice(
        QStringLiteral("MQTT: the topic \"%1\" may not hold + or #.").arg(connection.topic));
    return;
  }
  // Everything learnt on the previous connection is reset, so problem notices and the shared-topic
  // check start afresh.
  connection_ = connection;
  serverShown_ = UrlAuthority(*address);
  topics_ = MqttTopics(connection.topic);
  told_.clear();
  seenAvailability_.clear();
  seenClient_.clear();
  toldShared_ = false;
  if (leftBehind_ && leftBehind_->base() == topics_.base()) {
    leftBehind_.reset();  // back on it: its state is published anew
  }
  running_ = true;

  MqttOptions options;
  options.host = address->host;
  options.port = address->port;
  options.tls = connection.tls;
  options.pinnedCertificate = connection.certSha256;
  options.user = connection.user;
  options.password = connection.password;
  options.clientId = clientId_;
  // The last will, retained, marks the topic offline if the connection breaks without a clean
  // stop.
  options.will = {topics_.availability(), QByteArrayLiteral("offline"), true};
  client_.start(options);
  client_.subscribe(topics_.detectCommand());
  client_.subscribe(topics_.snapshotCommand());
  // Our own topic's retained availability and client id come back first:
  // another watcher's, if one is online here.
  client_.subscribe(topics_.availability());
  client_.subscribe(topics_.client());
  // Home Assistant's status topic, so that its restart triggers a full republish in onMessage.
  client_.subscribe(QLatin1String(kHomeAssistantStatusTopic));
}

void MqttBridge::stop(Farewell farewell) {
  if (!running_) {
    return;
  }
  running_ = false;
  eventTailTimer_.setEnabled(false);
  // The event state is dropped too: a motion in progress gets no end message.
  motion_ = false;
  startPending_ = false;
  if (farewell == Farewell::kClear) {
    // With the broker away, the clear fails, and the topics are kept in leftBehind_ to be cleared
    // at the next connection.
    if (!clearRetained(topics_)) {
      leftBehind_ = topics_;
    }
  } else {
    // A clean disconnect sends no last will: say it ourselves.
    client_.publish(topics_.availability(), QByteArrayLiteral("offline"), true);
  }
  client_.stop();
  client_.unsubscribeAll();
}

void MqttBridge::shutDown() { stop(Farewell::kOffline); }

bool MqttBridge::clearRetained(const MqttTopics& topics) {
  bool cleared = true;
  for (const QString& topic : topics.retained()) {
    // The publish comes before &&, so every topic is tried even after one fails; one failure makes
    // the result false.
    cleared = client_.publish(topic, QByteArray(), true) && cleared;
  }
  for (const QString& topic : MqttDiscoveryTopics(topics)) {
    cleared = client_.publish(topic, QByteArray(), true) && cleared;
  }
  return cleared;
}

void MqttBridge::onConnected() {
  if (!running_) {
    return;
  }
  // The connected notice only follows earlier problem notices, so a first clean connection stays
  // silent.
  if (!told_.empty()) {
    view_.showStatusNotice(QStringLiteral("MQTT: connected to %1.").arg(serverShown_));
  }
  told_.clear();
  // A topic left behind earlier is cleared now; if that fails again, it waits for the next
  // connection.
  if (leftBehind_ && clearRetained(*leftBehind_)) {
    leftBehind_.reset();
  }
  publishRetainedState();
}

void MqttBridge::publishRetainedState() {
  // The client id before "online", so a watcher that reads both sees ours.
  client_.publish(topics_.client(), clientId_.toUtf8(), true);
  client_.publish(topics_.availability(), QByteArrayLiteral("online"), true);
  client_.publish(topics_.detect(), onOff(settings_.MotionEnabled), true);
  client_.publish(topics_.motion(), onOff(motion_), true);
  // An empty lastSnapshot_ (none taken, or unreadable) is not published here, so the snapshot
  // topic keeps what it held.
  if (!lastSnapshot_.isEmpty()) {
    client_.publish(topics_.snapshot(), lastSnapshot_, true);
  }
  publishDiscovery();
}

void MqttBridge::publishDiscovery() {
  if (!connection_.discovery) {
    // Also when it was switched off while the broker was away, or before
    // this start: empty messages leave nothing behind.
    for (const QString& topic : MqttDiscoveryTopics(topics_)) {
      client_.publish(topic, QByteArray(), true);
    }
    return;
  }
  // The device name is "Vigilor " plus the topic's last level: "vigilor/garage" gives "Vigilor
  // garage".
  const QString name = QStringLiteral("Vigilor ") + connection_.topic.section(QLatin1Char('/'), -1);
  for (const MqttDiscoveryMessage& message : MqttDiscoveryMessages(topics_, name, origin_)) {
    client_.publish(message.topic, message.payload, true);
  }
}

void MqttBridge::onProblem(MqttProblem problem, const QString& detail) {
  // insert's second member is false for a kind already told; told_ is emptied in start and
  // onConnected.
  if (!running_ || !told_.insert(problem).second) {
    return;  // told once per kind until a connection succeeds
  }
  QString text;
  switch (problem) {
    case MqttProblem::kLoginRefused:
      text = QStringLiteral("MQTT: the broker at %1 refused the user name or password.");
      break;
    case MqttProblem::kTls:
      text = QStringLiteral("MQTT: the broker at %1 could not be trusted (TLS): ");
      break;
    case MqttProblem::kUntrustedCertificate:
      // The fingerprint, for the Home page's certificate field.
      text = QStringLiteral(
          "MQTT: the certificate of the broker at %1 is not trusted. Its SHA-256 fingerprint: ");
      break;
    case MqttProblem::kUnreachable:
    case MqttProblem::kNone:
      text = QStringLiteral("MQTT: the broker at %1 cannot be reached, trying again: ");
      break;
  }
  // %1 becomes serverShown_. The detail is added for every kind except a refused login.
  text = text.arg(serverShown_);
  if (problem != MqttProblem::kLoginRefused) {
    text += detail;
  }
  view_.showStatusNotice(text);
}

void MqttBridge::onMessage(const QString& topic, const QByteArray& payload) {
  if (!running_) {
    return;
  }
  // Only the exact words count: anything else on these topics is ignored.
  if (topic == topics_.detectCommand() && (payload == "ON" || payload == "OFF")) {
    view_.setMotionDetection(payload == "ON");
  } else if (topic == topics_.snapshotCommand() && payload == "PRESS") {
    view_.takeSnapshotByCommand();
  } else if (topic == QLatin1String(kHomeAssistantStatusTopic) && payload == "online") {
    publishRetainedState();  // Home Assistant started and reads discovery anew
  } else if (topic == topics_.availability()) {
    seenAvailability_ = payload;
    tellIfTopicShared();
  } else if (topic == topics_.client()) {
    seenClient_ = payload;
    tellIfTopicShared();
  }
}

void MqttBridge::tellIfTopicShared() {
  // Our own messages come back with our id; a watcher of an older kind
  // that names no id is not recognised.
  if (toldShared_ || seenAvailability_ != "online" || seenClient_.isEmpty() ||
      seenClient_ == clientId_.toUtf8()) {
    return;
  }
  // Told once per start, until start resets the mark.
  toldShared_ = true;
  view_.showStatusNotice(QStringLiteral("MQTT: another watcher publishes to the topic \"%1\" "
                                        "too. Give each watcher a topic of its own.")
                             .arg(connection_.topic));
}

void MqttBridge::detectionChanged() {
  if (running_) {
    client_.publish(topics_.detect(), onOff(settings_.MotionEnabled), true);
  }
}

void MqttBridge::motionTriggered(const QDateTime& at, bool snapshotComing) {
  if (!running_) {
    return;
  }
  // The event lasts while motion comes again within the video's tail.
  eventTailTimer_.setIntervalMs(
      static_cast<std::uint32_t>(std::max(settings_.VideoTailSeconds, 1)) * 1000);
  eventTailTimer_.setEnabled(false);
  eventTailTimer_.setEnabled(true);
  if (motion_) {
    return;
  }
  // A new event: the motion topic says ON at once, while the start message waits for the reactions
  // and, when one is coming, the snapshot.
  motion_ = true;
  eventStart_ = at;
  eventSnapshot_.clear();
  eventClip_.clear();
  client_.publish(topics_.motion(), QByteArrayLiteral("ON"), true);
  startPending_ = true;
  awaitingSnapshot_ = snapshotComing;
  awaitingReactions_ = true;
}

void MqttBridge::motionReactionsDone(const QString& clip) {
  if (!running_ || !motion_) {
    return;
  }
  if (!clip.isEmpty()) {
    eventClip_ = clip;  // also a clip that starts later in the event
  }
  awaitingReactions_ = false;
  publishStartWhenReady();
}

void MqttBridge::motionSnapshotTaken(const QString& path) {
  if (!running_) {
    return;
  }
  if (!path.isEmpty()) {
    // A motion snapshot also becomes the last snapshot on the snapshot topic.
    manualSnapshotTaken(path);
  }
  // Only the first snapshot after the trigger names the event. An empty path still ends the wait,
  // so the start goes out naming no snapshot.
  if (startPending_ && awaitingSnapshot_) {
    awaitingSnapshot_ = false;
    eventSnapshot_ = path;
    publishStartWhenReady();
  }
}

void MqttBridge::manualSnapshotTaken(const QString& path) {
  if (running_) {
    // An unreadable file gives empty bytes, which are published here too, but skipped by
    // publishRetainedState.
    lastSnapshot_ = snapshotBytes(path);
    client_.publish(topics_.snapshot(), lastSnapshot_, true);
  }
}

void MqttBridge::publishStartWhenReady() {
  if (startPending_ && !awaitingSnapshot_ && !awaitingReactions_) {
    publishStart();
  }
}

void MqttBridge::publishStart() {
  startPending_ = false;
  // Event messages are not retained, unlike the state topics.
  client_.publish(topics_.event(), MqttEventJson("start", eventStart_, eventSnapshot_, eventClip_),
                  false);
}

void MqttBridge::onEventTailElapsed(const QDateTime& at) {
  // The timer is stopped first, even when the bridge has stopped or the event is over.
  eventTailTimer_.setEnabled(false);
  if (!running_ || !motion_) {
    return;
  }
  if (startPending_) {
    publishStart();  // its snapshot never came
  }
  motion_ = false;
  client_.publish(topics_.motion(), QByteArrayLiteral("OFF"), true);
  // The end names the same snapshot as the start, and any clip learnt later through
  // motionReactionsDone.
  client_.publish(topics_.event(), MqttEventJson("end", at, eventSnapshot_, eventClip_), false);
}

void MqttBridge::cameraLost() {
  if (running_) {
    // Not retained: only readers connected at the time see it.
    client_.publish(topics_.camera(), QByteArrayLiteral("lost"), false);
  }
}

void MqttBridge::cameraBack() {
  if (running_) {
    client_.publish(topics_.camera(), QByteArrayLiteral("back"), false);
  }
}

}  // namespace vigilor
