/*
 * A libmosquitto client whose network work runs on the library's own thread, started with
 * mosquitto_loop_start. The static callbacks run on that thread. Each one recovers the object from
 * the userdata pointer given to mosquitto_new and updates the shared fields under mutex_. The test
 * thread reads those fields through ready(), messages() and the waits, which poll with waitUntil
 * and so keep the Qt event loop running. The connection is asynchronous: onConnect subscribes to
 * each filter and onSubscribe counts the confirmations until ready() holds. publish() waits until
 * onPublish records its message id.
 */
#include "MqttTestSubscriber.h"

#include "EventWait.h"
#include "MosquittoBroker.h"

#include <mosquitto.h>

#include <gtest/gtest.h>

#include <mutex>

namespace vigilor::test {

MqttTestSubscriber::MqttTestSubscriber(const MosquittoBroker& broker, const QStringList& filters) {
  // The library is initialised once per process, however many subscribers are created.
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
  for (const QString& filter : filters) {
    filters_ << filter.toUtf8();
  }
  // A null id with clean session set lets the library generate a client id. Passing this as
  // userdata is how the callbacks find the object.
  handle_ = mosquitto_new(nullptr, true, this);
  mosquitto_connect_callback_set(handle_, &onConnect);
  mosquitto_subscribe_callback_set(handle_, &onSubscribe);
  mosquitto_publish_callback_set(handle_, &onPublish);
  mosquitto_message_callback_set(handle_, &onMessage);
  const MqttOptions options = broker.clientOptions();
  if (!options.user.isEmpty()) {
    mosquitto_username_pw_set(handle_, options.user.toUtf8().constData(),
                              options.password.toUtf8().constData());
  }
  if (options.tls) {
    mosquitto_tls_set(handle_, broker.caFile().toUtf8().constData(), nullptr, nullptr, nullptr,
                      nullptr);
  }
  // Only begins connecting, with a 30 s keepalive. The loop thread started next does the network
  // work, so the callbacks arrive on that thread.
  const int code =
      mosquitto_connect_async(handle_, options.host.toUtf8().constData(), options.port, 30);
  if (code != MOSQ_ERR_SUCCESS || mosquitto_loop_start(handle_) != MOSQ_ERR_SUCCESS) {
    ADD_FAILURE() << "the test subscriber cannot connect: " << mosquitto_strerror(code);
    return;
  }
  if (!waitUntil([this] { return ready(); }, 10000)) {
    ADD_FAILURE() << "the test subscriber is not connected and subscribed";
  }
}

MqttTestSubscriber::~MqttTestSubscriber() {
  // Disconnects first so the loop thread can end by itself. loop_stop with false waits for that
  // thread to exit, and only then is the handle destroyed.
  mosquitto_disconnect(handle_);
  mosquitto_loop_stop(handle_, false);
  mosquitto_destroy(handle_);
}

bool MqttTestSubscriber::ready() const {
  const std::lock_guard lock(mutex_);
  // With no filters, 0 confirmations equal 0 filters, so the client is ready as soon as it is
  // connected.
  return connected_ && subscribed_ == filters_.size();
}

QList<MqttMessage> MqttTestSubscriber::messages() const {
  const std::lock_guard lock(mutex_);
  return messages_;
}

// Filters a copy taken under the lock, so the mutex is not held while comparing topics.
QList<MqttMessage> MqttTestSubscriber::messages(const QString& topic) const {
  QList<MqttMessage> found;
  for (const MqttMessage& message : messages()) {
    if (message.topic == topic) {
      found << message;
    }
  }
  return found;
}

void MqttTestSubscriber::clear() {
  const std::lock_guard lock(mutex_);
  messages_.clear();
}

// found is set inside the predicate. The oldest matching message wins, including one received
// before the call. On timeout the result is empty.
std::optional<MqttMessage> MqttTestSubscriber::waitFor(
    const QString& topic, const std::function<bool(const MqttMessage&)>& accept, int timeoutMs) {
  std::optional<MqttMessage> found;
  waitUntil(
      [&] {
        for (const MqttMessage& message : messages(topic)) {
          if (!accept || accept(message)) {
            found = message;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return found;
}

bool MqttTestSubscriber::publish(const QString& topic, const QByteArray& payload, bool retain,
                                 int timeoutMs) {
  int mid = 0;
  // mosquitto_publish fills mid with the message id. acknowledged_ only grows, so the wait tests
  // membership of that id.
  if (mosquitto_publish(handle_, &mid, topic.toUtf8().constData(), static_cast<int>(payload.size()),
                        payload.constData(), 1, retain) != MOSQ_ERR_SUCCESS) {
    return false;
  }
  return waitUntil(
      [this, mid] {
        const std::lock_guard lock(mutex_);
        return acknowledged_.contains(mid);
      },
      timeoutMs);
}

void MqttTestSubscriber::onConnect(mosquitto* handle, void* self, int code) {
  auto& subscriber = *static_cast<MqttTestSubscriber*>(self);
  // A nonzero code means the connection was refused. connected_ stays false, so ready() stays
  // false.
  if (code != 0) {
    return;
  }
  {
    const std::lock_guard lock(subscriber.mutex_);
    subscriber.connected_ = true;
    // Resetting the count on every connect makes ready() wait for fresh confirmations after a
    // reconnect. The subscriptions are sent again below because a clean session drops them.
    subscriber.subscribed_ = 0;
  }
  // filters_ is read without the lock because it is written only in the constructor, before the
  // loop thread starts.
  for (const QByteArray& filter : std::as_const(subscriber.filters_)) {
    mosquitto_subscribe(handle, nullptr, filter.constData(), 1);
  }
}

void MqttTestSubscriber::onSubscribe(mosquitto* /*handle*/, void* self, int /*mid*/, int /*count*/,
                                     const int* /*granted*/) {
  auto& subscriber = *static_cast<MqttTestSubscriber*>(self);
  const std::lock_guard lock(subscriber.mutex_);
  // Counts one confirmation per subscribe acknowledgement, whatever QoS was granted.
  ++subscriber.subscribed_;
}

void MqttTestSubscriber::onPublish(mosquitto* /*handle*/, void* self, int mid) {
  auto& subscriber = *static_cast<MqttTestSubscriber*>(self);
  const std::lock_guard lock(subscriber.mutex_);
  subscriber.acknowledged_.insert(mid);
}

void MqttTestSubscriber::onMessage(mosquitto* /*handle*/, void* self,
                                   const mosquitto_message* message) {
  auto& subscriber = *static_cast<MqttTestSubscriber*>(self);
  // Topic and payload are copied because the library owns the message only for the duration of the
  // callback.
  MqttMessage received{QString::fromUtf8(message->topic),
                       QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
                       message->retain};
  const std::lock_guard lock(subscriber.mutex_);
  subscriber.messages_ << received;
}

}  // namespace vigilor::test
