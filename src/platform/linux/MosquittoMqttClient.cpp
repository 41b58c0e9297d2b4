#include "MosquittoMqttClient.h"

#include "OpenSslCertificateCheck.h"

#include <QMetaObject>

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace vigilor {

namespace {

using namespace std::chrono_literals;

constexpr int kKeepAliveSeconds = 30;
constexpr auto kFirstPause = 1s;
constexpr auto kLongestPause = 60s;
// How long the network thread waits in the library before it looks whether
// it should stop; the library offers no other way to wake it.
constexpr int kPollMs = 100;
// Closing: the network thread's time to send what is queued and the
// DISCONNECT, and stop()'s time to wait for it.
constexpr auto kDisconnectTime = 800ms;
constexpr auto kStopTime = 1000ms;

struct MosquittoDeleter {
  void operator()(mosquitto* handle) const { mosquitto_destroy(handle); }
};
using Mosquitto = std::unique_ptr<mosquitto, MosquittoDeleter>;

void initLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// The broker's certificate is checked by a context of our own: against the
// system's trusted certificates (OpenSSL's default places, which honour
// SSL_CERT_FILE and SSL_CERT_DIR) for the broker's name or address, or, when
// one is pinned, against that one alone. The library's own context has no
// way to take a certificate by its fingerprint.
bool useOwnTlsContext(mosquitto* handle, const std::string& host, tls::CertificateCheck& check) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) {
    return false;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_default_verify_paths(context);
  X509_VERIFY_PARAM* names = SSL_CTX_get0_param(context);
  if (X509_VERIFY_PARAM_set1_ip_asc(names, host.c_str()) != 1) {
    X509_VERIFY_PARAM_set1_host(names, host.c_str(), host.size());
  }
  check.install(context);
  const int code = mosquitto_void_option(handle, MOSQ_OPT_SSL_CTX, context);
  SSL_CTX_free(context);  // the library holds a reference of its own
  return code == MOSQ_ERR_SUCCESS;
}

// MQTT 3.1.1 CONNACK codes for a refused login.
constexpr int kConnackBadLogin = 4;
constexpr int kConnackNotAuthorised = 5;

}  // namespace

struct MosquittoMqttClient::Session {
  // Fixed before the thread starts. The check outlives the handle, whose
  // TLS context calls it.
  std::unique_ptr<tls::CertificateCheck> certificates;
  Mosquitto handle;
  std::string host;
  int port = 0;
  MosquittoMqttClient* owner = nullptr;  // used only by calls queued to its thread
  unsigned generation = 0;

  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;            // guarded by mutex
  bool finished = false;            // guarded by mutex
  QObject* context = nullptr;       // guarded by mutex; null once stopped
  QList<QByteArray> subscriptions;  // guarded by mutex
  std::set<int> pendingSubscribes;  // guarded by mutex
  std::atomic<bool> connected{false};
  // Messages published and not yet acknowledged by the broker. A close with
  // its acknowledgements unread resets the connection, and the broker then
  // drops what it has not read yet and sends the last will.
  std::atomic<int> inFlight{0};

  // The network thread's own, for the attempt under way.
  int refusal = 0;  // the broker's CONNACK code when it refused
  bool wasConnected = false;
  std::string lastError;  // the library's last error line

  bool shouldStop() {
    const std::lock_guard lock(mutex);
    return stopping;
  }

  // Queues `call` to the owner's thread, unless stopped; needs the mutex held.
  void postLocked(std::function<void(MosquittoMqttClient&)> call) {
    if (context == nullptr) {
      return;
    }
    QMetaObject::invokeMethod(
        context,
        [owner = owner, generation = generation, call = std::move(call)] {
          owner->deliver(call, generation);
        },
        Qt::QueuedConnection);
  }
  void post(std::function<void(MosquittoMqttClient&)> call) {
    const std::lock_guard lock(mutex);
    postLocked(std::move(call));
  }
  void postProblem(MqttProblem problem, const QString& detail) {
    post([problem, detail](MosquittoMqttClient& client) {
      if (const auto onProblem = client.onProblem) {
        onProblem(problem, detail);
      }
    });
  }
  void postConnectedLocked() {
    postLocked([](MosquittoMqttClient& client) {
      if (const auto onConnected = client.onConnected) {
        onConnected();
      }
    });
  }

  void run();
  void disconnectCleanly();
  void reportFailure(int code, int savedErrno);
  // Waits for `pause` or until stopped; true when stopped.
  bool pauseUnlessStopped(std::chrono::seconds pause) {
    std::unique_lock lock(mutex);
    return wake.wait_for(lock, pause, [this] { return stopping; });
  }

  static Session& of(void* userData) { return *static_cast<Session*>(userData); }
  static void onConnect(mosquitto* handle, void* userData, int code);
  static void onSubscribe(mosquitto* handle, void* userData, int mid, int count,
                          const int* granted);
  static void onDisconnect(mosquitto* handle, void* userData, int code);
  static void onPublish(mosquitto* handle, void* userData, int mid);
  static void onMessage(mosquitto* handle, void* userData, const mosquitto_message* message);
  static void onLog(mosquitto* handle, void* userData, int level, const char* text);
};

void MosquittoMqttClient::Session::onConnect(mosquitto* handle, void* userData, int code) {
  Session& session = of(userData);
  if (code != 0) {
    session.refusal = code;
    return;
  }
  session.wasConnected = true;
  session.inFlight = 0;  // a new connection: nothing of the last one is awaited
  // Under the mutex, so a subscribe() meanwhile is either in the list or sent
  // on the open connection.
  const std::lock_guard lock(session.mutex);
  session.connected = true;
  session.pendingSubscribes.clear();
  for (const QByteArray& topic : std::as_const(session.subscriptions)) {
    int mid = 0;
    if (mosquitto_subscribe(handle, &mid, topic.constData(), 1) == MOSQ_ERR_SUCCESS) {
      session.pendingSubscribes.insert(mid);
    }
  }
  // The caller hears of the connection once the broker has the
  // subscriptions, so a command sent after that reaches it.
  if (session.pendingSubscribes.empty()) {
    session.postConnectedLocked();
  }
}

void MosquittoMqttClient::Session::onSubscribe(mosquitto* /*handle*/, void* userData, int mid,
                                               int /*count*/, const int* /*granted*/) {
  Session& session = of(userData);
  const std::lock_guard lock(session.mutex);
  if (session.pendingSubscribes.erase(mid) > 0 && session.pendingSubscribes.empty()) {
    session.postConnectedLocked();
  }
}

void MosquittoMqttClient::Session::onDisconnect(mosquitto* /*handle*/, void* userData,
                                                int /*code*/) {
  of(userData).connected = false;
}

void MosquittoMqttClient::Session::onPublish(mosquitto* /*handle*/, void* userData, int /*mid*/) {
  --of(userData).inFlight;
}

void MosquittoMqttClient::Session::onMessage(mosquitto* /*handle*/, void* userData,
                                             const mosquitto_message* message) {
  QString topic = QString::fromUtf8(message->topic);
  QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
  of(userData).post(
      [topic = std::move(topic), payload = std::move(payload)](MosquittoMqttClient& client) {
        if (const auto onMessage = client.onMessage) {
          onMessage(topic, payload);
        }
      });
}

void MosquittoMqttClient::Session::onLog(mosquitto* /*handle*/, void* userData, int level,
                                         const char* text) {
  if (level == MOSQ_LOG_ERR && text != nullptr) {
    of(userData).lastError = text;
  }
}

void MosquittoMqttClient::Session::run() {
  auto pause = std::chrono::seconds(kFirstPause);
  bool first = true;
  while (!shouldStop()) {
    refusal = 0;
    wasConnected = false;
    lastError.clear();
    if (certificates) {
      certificates->forgetRefusal();
    }
    errno = 0;
    // The library's own reconnection gives up for good after a TLS or name
    // lookup failure and blocks while connecting, so this thread runs it.
    int code = first ? mosquitto_connect_async(handle.get(), host.c_str(), port, kKeepAliveSeconds)
                     : mosquitto_reconnect_async(handle.get());
    first = first && code == MOSQ_ERR_INVAL;
    int savedErrno = errno;
    if (code == MOSQ_ERR_SUCCESS) {
      while (!shouldStop() &&
             (code = mosquitto_loop(handle.get(), kPollMs, 1)) == MOSQ_ERR_SUCCESS) {
      }
      savedErrno = errno;
    }
    if (shouldStop()) {
      break;
    }
    connected = false;
    reportFailure(code, savedErrno);
    if (wasConnected) {
      pause = kFirstPause;
    }
    if (pauseUnlessStopped(pause)) {
      break;
    }
    pause = std::min(pause * 2, std::chrono::seconds(kLongestPause));
  }
  disconnectCleanly();
  connected = false;
  const std::lock_guard lock(mutex);
  finished = true;
  wake.notify_all();
}

void MosquittoMqttClient::Session::disconnectCleanly() {
  if (mosquitto_socket(handle.get()) < 0) {
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kDisconnectTime;
  while (inFlight > 0 && std::chrono::steady_clock::now() < deadline) {
    if (mosquitto_loop(handle.get(), kPollMs, 1) != MOSQ_ERR_SUCCESS) {
      break;
    }
  }
  // A DISCONNECT tells the broker to drop the last will; it goes out after
  // the messages already queued.
  mosquitto_disconnect(handle.get());
  while (mosquitto_socket(handle.get()) >= 0 && std::chrono::steady_clock::now() < deadline) {
    if (mosquitto_loop(handle.get(), kPollMs, 1) != MOSQ_ERR_SUCCESS) {
      break;
    }
  }
}

void MosquittoMqttClient::Session::reportFailure(int code, int savedErrno) {
  if (refusal == kConnackBadLogin || refusal == kConnackNotAuthorised) {
    postProblem(MqttProblem::kLoginRefused, QString::fromUtf8(mosquitto_connack_string(refusal)));
  } else if (refusal != 0) {
    postProblem(MqttProblem::kUnreachable, QString::fromUtf8(mosquitto_connack_string(refusal)));
  } else if (!wasConnected && certificates && certificates->refused()) {
    postProblem(MqttProblem::kUntrustedCertificate, certificates->seenSha256());
  } else if (!wasConnected && (code == MOSQ_ERR_TLS || lastError.starts_with("OpenSSL"))) {
    // Only the handshake: a TLS connection that breaks later logs OpenSSL's
    // "unexpected eof" too. OpenSSL's line ends in the reason
    // ("error:0A000086:SSL routines::certificate verify failed").
    const auto reason = lastError.rfind("::");
    postProblem(MqttProblem::kTls, reason == std::string::npos
                                       ? QStringLiteral("TLS handshake failed")
                                       : QStringLiteral("TLS handshake failed: %1")
                                             .arg(QString::fromUtf8(lastError.substr(reason + 2))));
  } else if (wasConnected && code == MOSQ_ERR_CONN_LOST) {
    postProblem(MqttProblem::kUnreachable, QStringLiteral("Connection lost"));
  } else {
    const QString reason = code == MOSQ_ERR_ERRNO && savedErrno != 0
                               ? QString::fromLocal8Bit(std::strerror(savedErrno))
                               : QString::fromUtf8(mosquitto_strerror(code));
    postProblem(MqttProblem::kUnreachable,
                wasConnected ? QStringLiteral("Connection lost: %1").arg(reason) : reason);
  }
}

MosquittoMqttClient::MosquittoMqttClient() { initLibraryOnce(); }

MosquittoMqttClient::~MosquittoMqttClient() { stop(); }

void MosquittoMqttClient::start(const MqttOptions& options) {
  stop();
  const QByteArray clientId = options.clientId.toUtf8();
  // Without an id the library makes one up (a clean session needs none).
  Mosquitto handle(
      mosquitto_new(clientId.isEmpty() ? nullptr : clientId.constData(), true, nullptr));
  if (!handle) {
    if (onProblem) {
      onProblem(MqttProblem::kUnreachable, QStringLiteral("Out of memory"));
    }
    return;
  }
  auto session = std::make_shared<Session>();
  session->host = options.host.toStdString();
  mosquitto_user_data_set(handle.get(), session.get());
  mosquitto_threaded_set(handle.get(), true);
  mosquitto_int_option(handle.get(), MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  if (!options.user.isEmpty()) {
    const QByteArray user = options.user.toUtf8();
    const QByteArray password = options.password.toUtf8();
    mosquitto_username_pw_set(handle.get(), user.constData(),
                              password.isEmpty() ? nullptr : password.constData());
  }
  if (!options.will.topic.isEmpty()) {
    mosquitto_will_set(handle.get(), options.will.topic.toUtf8().constData(),
                       static_cast<int>(options.will.payload.size()),
                       options.will.payload.constData(), 1, options.will.retain);
  }
  if (options.tls) {
    session->certificates = std::make_unique<tls::CertificateCheck>(options.pinnedCertificate);
    // Without the library's "defaults" it keeps our context, unchanged, for
    // every reconnection.
    mosquitto_int_option(handle.get(), MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
    if (!useOwnTlsContext(handle.get(), session->host, *session->certificates)) {
      if (onProblem) {
        onProblem(MqttProblem::kTls, QStringLiteral("No TLS context"));
      }
      return;
    }
  }
  mosquitto_connect_callback_set(handle.get(), &Session::onConnect);
  mosquitto_subscribe_callback_set(handle.get(), &Session::onSubscribe);
  mosquitto_disconnect_callback_set(handle.get(), &Session::onDisconnect);
  mosquitto_publish_callback_set(handle.get(), &Session::onPublish);
  mosquitto_message_callback_set(handle.get(), &Session::onMessage);
  mosquitto_log_callback_set(handle.get(), &Session::onLog);

  session->handle = std::move(handle);
  session->port = options.port;
  session->owner = this;
  session->generation = generation_;
  session->context = &context_;
  for (const QString& topic : std::as_const(subscriptions_)) {
    session->subscriptions << topic.toUtf8();
  }
  session_ = session;
  thread_ = std::thread([session] { session->run(); });
}

void MosquittoMqttClient::stop() {
  if (!session_) {
    return;
  }
  ++generation_;
  {
    std::unique_lock lock(session_->mutex);
    session_->stopping = true;
    session_->context = nullptr;
    session_->wake.notify_all();
    session_->wake.wait_for(lock, kStopTime, [this] { return session_->finished; });
    if (session_->finished) {
      lock.unlock();
      thread_.join();
    } else {
      // Stuck in the system (a name lookup): the thread keeps the session
      // and frees it when it ends; it calls nobody any more.
      thread_.detach();
    }
  }
  session_.reset();
}

bool MosquittoMqttClient::connected() const { return session_ && session_->connected; }

bool MosquittoMqttClient::publish(const QString& topic, const QByteArray& payload, bool retain) {
  if (!connected()) {
    return false;
  }
  // Counted before it can be acknowledged.
  ++session_->inFlight;
  const bool queued = mosquitto_publish(session_->handle.get(), nullptr, topic.toUtf8().constData(),
                                        static_cast<int>(payload.size()), payload.constData(), 1,
                                        retain) == MOSQ_ERR_SUCCESS;
  if (!queued) {
    --session_->inFlight;
  }
  return queued;
}

void MosquittoMqttClient::subscribe(const QString& topic) {
  if (subscriptions_.contains(topic)) {
    return;
  }
  subscriptions_ << topic;
  if (!session_) {
    return;
  }
  const std::lock_guard lock(session_->mutex);
  session_->subscriptions << topic.toUtf8();
  if (session_->connected) {
    mosquitto_subscribe(session_->handle.get(), nullptr, topic.toUtf8().constData(), 1);
  }
}

void MosquittoMqttClient::unsubscribeAll() {
  if (session_) {
    const std::lock_guard lock(session_->mutex);
    if (session_->connected) {
      for (const QByteArray& topic : std::as_const(session_->subscriptions)) {
        mosquitto_unsubscribe(session_->handle.get(), nullptr, topic.constData());
      }
    }
    session_->subscriptions.clear();
  }
  subscriptions_.clear();
}

void MosquittoMqttClient::deliver(const std::function<void(MosquittoMqttClient&)>& call,
                                  unsigned generation) {
  if (generation == generation_) {
    call(*this);
  }
}

}  // namespace vigilor
