#pragma once

#include "MqttClient.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

namespace vigilor {

// MQTT 3.1.1 on libmosquitto. The connection runs on a thread of its own,
// which connects, reconnects after a pause that doubles from 1 s to 60 s,
// and disconnects; the callbacks are queued to the thread that created the
// client. A callback may call start() or stop(), but must not destroy the
// client.
class MosquittoMqttClient final : public MqttClient {
 public:
  MosquittoMqttClient();
  ~MosquittoMqttClient() override;
  MosquittoMqttClient(const MosquittoMqttClient&) = delete;
  MosquittoMqttClient& operator=(const MosquittoMqttClient&) = delete;

  void start(const MqttOptions& options) override;
  void stop() override;
  bool connected() const override;
  bool publish(const QString& topic, const QByteArray& payload, bool retain) override;
  void subscribe(const QString& topic) override;
  void unsubscribeAll() override;

  // What the network thread shares with the client; private to the .cpp.
  struct Session;

 private:
  void deliver(const std::function<void(MosquittoMqttClient&)>& call, unsigned generation);

  QObject context_;  // receives the network thread's calls on the client's thread
  QStringList subscriptions_;
  std::shared_ptr<Session> session_;
  std::thread thread_;
  unsigned generation_ = 0;  // calls queued for an earlier start() are dropped
};

}  // namespace vigilor
