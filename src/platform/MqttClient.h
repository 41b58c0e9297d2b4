#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vigilor {

struct MqttWill {
  QString topic;  // empty: no last will
  QByteArray payload;
  bool retain = true;
};

struct MqttOptions {
  QString host;
  int port = 1883;
  // Certificates are checked against the system's trusted ones, host name
  // included, unless one is pinned; there is no way to skip the check.
  bool tls = false;
  // The SHA-256 fingerprint of the only certificate the broker may show,
  // whoever issued it; empty for none.
  QString pinnedCertificate;
  QString user;  // empty: no login
  QString password;
  QString clientId;
  MqttWill will;  // the broker publishes it when the connection dies
};

// Why the client is not connected. Each kind is reported when it happens,
// again on every failed attempt; the caller decides what to show.
enum class MqttProblem {
  kNone = 0,
  kUnreachable,   // no broker answers, or the connection dropped
  kLoginRefused,  // the broker refused the user or password
  kTls,           // the TLS handshake failed for another reason
  // The broker's certificate is not trusted (or not the pinned one); the
  // detail is its SHA-256 fingerprint.
  kUntrustedCertificate,
};

// A connection to one MQTT broker. The network runs on the client's own
// thread and reconnects by itself with a growing pause, until stop(); the
// callbacks come on the thread that created the client.
class MqttClient {
 public:
  virtual ~MqttClient() = default;

  // Connects (again) with `options`; a running connection is closed first.
  virtual void start(const MqttOptions& options) = 0;
  // Disconnects cleanly (no last will) and stops reconnecting. Waits at most
  // about a second for messages still on their way.
  virtual void stop() = 0;
  virtual bool connected() const = 0;

  // At-least-once delivery (QoS 1). While disconnected the message is
  // dropped and false returned: what must survive is published retained on
  // every (re)connection by the caller.
  virtual bool publish(const QString& topic, const QByteArray& payload, bool retain) = 0;
  // Kept across reconnections and start()s.
  virtual void subscribe(const QString& topic) = 0;
  // Forgets every subscription (a new topic has its own).
  virtual void unsubscribeAll() = 0;

  // Every (re)connection, after the subscriptions are renewed.
  std::function<void()> onConnected;
  std::function<void(MqttProblem problem, const QString& detail)> onProblem;
  std::function<void(const QString& topic, const QByteArray& payload)> onMessage;
};

}  // namespace vigilor
