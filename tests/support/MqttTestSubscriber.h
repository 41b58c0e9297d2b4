#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <set>

struct mosquitto;
struct mosquitto_message;

namespace vigilor::test {

class MosquittoBroker;

struct MqttMessage {
  QString topic;
  QByteArray payload;
  bool retain = false;
};

// A plain libmosquitto client on its own network thread, as the test's
// second party: it records every message on its filters and publishes what
// the test sends. It logs in as the broker's user, over TLS if the broker
// has it. The waits run the Qt event loop, so the calls that the client under
// test queues to this thread are delivered meanwhile.
class MqttTestSubscriber {
 public:
  // Connects and subscribes (QoS 1) to `filters` (none: it only publishes);
  // waits until the broker has confirmed. ready() tells whether it did.
  explicit MqttTestSubscriber(const MosquittoBroker& broker,
                              const QStringList& filters = {QStringLiteral("#")});
  ~MqttTestSubscriber();
  MqttTestSubscriber(const MqttTestSubscriber&) = delete;
  MqttTestSubscriber& operator=(const MqttTestSubscriber&) = delete;

  bool ready() const;

  // Everything received so far, in order; those on one topic.
  QList<MqttMessage> messages() const;
  QList<MqttMessage> messages(const QString& topic) const;
  void clear();

  // The first message received on `topic` (so far or within `timeoutMs`)
  // that `accept` takes (any, without it).
  std::optional<MqttMessage> waitFor(const QString& topic,
                                     const std::function<bool(const MqttMessage&)>& accept = {},
                                     int timeoutMs = 10000);
  // Publishes with QoS 1 and waits for the broker's acknowledgement.
  bool publish(const QString& topic, const QByteArray& payload, bool retain = false,
               int timeoutMs = 10000);

 private:
  static void onConnect(mosquitto* handle, void* self, int code);
  static void onSubscribe(mosquitto* handle, void* self, int mid, int count, const int* granted);
  static void onPublish(mosquitto* handle, void* self, int mid);
  static void onMessage(mosquitto* handle, void* self, const mosquitto_message* message);

  mosquitto* handle_ = nullptr;
  QList<QByteArray> filters_;
  mutable std::mutex mutex_;
  QList<MqttMessage> messages_;  // guarded by mutex_
  std::set<int> acknowledged_;   // guarded by mutex_
  int subscribed_ = 0;           // guarded by mutex_
  bool connected_ = false;       // guarded by mutex_
};

}  // namespace vigilor::test
