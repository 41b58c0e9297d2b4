#include "EventWait.h"
#include "MosquittoBroker.h"
#include "MosquittoMqttClient.h"
#include "MqttTestSubscriber.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace vigilor {
namespace {

using test::MosquittoBroker;
using test::MqttMessage;
using test::MqttTestSubscriber;

constexpr int kWaitMs = 20000;

// What the client under test reported, and whether every call came on the
// UI thread.
struct Reports {
  int connects = 0;
  QList<std::pair<MqttProblem, QString>> problems;
  QList<std::pair<QString, QByteArray>> messages;
  bool offThread = false;

  void watch(MqttClient& client) {
    const auto check = [this] {
      offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
    };
    client.onConnected = [this, check] {
      check();
      ++connects;
    };
    client.onProblem = [this, check](MqttProblem problem, const QString& detail) {
      check();
      problems << std::pair(problem, detail);
    };
    client.onMessage = [this, check](const QString& topic, const QByteArray& payload) {
      check();
      messages << std::pair(topic, payload);
    };
  }
  // For a failure message.
  std::string describe() const {
    std::string text;
    for (const auto& problem : problems) {
      text += std::to_string(static_cast<int>(problem.first)) + ": " +
              problem.second.toStdString() + '\n';
    }
    return text;
  }
  int problemsOf(MqttProblem kind) const {
    int count = 0;
    for (const auto& problem : problems) {
      count += problem.first == kind ? 1 : 0;
    }
    return count;
  }
  bool waitForConnects(int count) {
    return test::waitUntil([&] { return connects >= count; }, kWaitMs);
  }
  bool waitForProblems(MqttProblem kind, int count) {
    return test::waitUntil([&] { return problemsOf(kind) >= count; }, kWaitMs);
  }
  bool waitForMessage(const QString& topic, const QByteArray& payload) {
    return test::waitUntil([&] { return messages.contains(std::pair(topic, payload)); }, kWaitMs);
  }
};

// A JPEG-sized blob with every byte value, zeros included.
QByteArray binaryBlob() {
  QByteArray blob(qsizetype{100} * 1024, '\0');
  for (qsizetype i = 0; i < blob.size(); ++i) {
    blob[i] = static_cast<char>((i * 7 + i / 256) % 256);
  }
  blob[0] = '\xff';
  blob[1] = '\xd8';
  return blob;
}

TEST(MosquittoMqttClient, PublishesByteForByteAndRetainsOnlyWhatIsRetained) {
  MosquittoBroker broker;
  MqttTestSubscriber early(broker);
  MosquittoMqttClient client;
  Reports reports;
  reports.watch(client);
  client.start(broker.clientOptions(QStringLiteral("vigilor-test")));
  ASSERT_TRUE(reports.waitForConnects(1));
  EXPECT_TRUE(client.connected());

  struct Case {
    QString topic;
    QByteArray payload;
    bool retain;
  };
  const Case cases[] = {
      {QStringLiteral("vigilor/test/motion"), "ON", true},
      {QStringLiteral("vigilor/test/snapshot"), binaryBlob(), false},
      {QStringLiteral("vigilor/test/picture"), binaryBlob(), true},
      {QStringLiteral("vigilor/test/käse"), "\xc3\xa4 text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic.toStdString());
    ASSERT_TRUE(client.publish(c.topic, c.payload, c.retain));
    const auto got = early.waitFor(c.topic);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->payload, c.payload);
    EXPECT_FALSE(got->retain);  // passed on live, not from the store
  }

  // A subscriber that comes later gets the retained ones from the broker's
  // store, marked so. Its filters are answered in order, so the last one's
  // message comes after anything the others could bring.
  QStringList filters;
  for (const Case& c : cases) {
    filters << c.topic;
  }
  filters << QStringLiteral("vigilor/test/last");
  ASSERT_TRUE(early.publish(QStringLiteral("vigilor/test/last"), "end", true));
  MqttTestSubscriber late(broker, filters);
  ASSERT_TRUE(late.waitFor(QStringLiteral("vigilor/test/last")).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic.toStdString());
    const QList<MqttMessage> stored = late.messages(c.topic);
    ASSERT_EQ(stored.size(), c.retain ? 1 : 0);
    if (c.retain) {
      EXPECT_TRUE(stored[0].retain);
      EXPECT_EQ(stored[0].payload, c.payload);
    }
  }
  EXPECT_TRUE(reports.problems.isEmpty());
  EXPECT_FALSE(reports.offThread);
}

TEST(MosquittoMqttClient, ReceivesCommandsOnTheUiThreadAndNothingAfterStop) {
  MosquittoBroker broker;
  MqttTestSubscriber commander(broker, {});
  MosquittoMqttClient client;
  Reports reports;
  reports.watch(client);
  client.subscribe(QStringLiteral("vigilor/test/detect/set"));
  client.start(broker.clientOptions());
  ASSERT_TRUE(reports.waitForConnects(1));
  client.subscribe(QStringLiteral("vigilor/test/record/set"));  // while connected

  ASSERT_TRUE(commander.publish(QStringLiteral("vigilor/test/detect/set"), "OFF"));
  ASSERT_TRUE(commander.publish(QStringLiteral("vigilor/test/record/set"), binaryBlob()));
  EXPECT_TRUE(reports.waitForMessage(QStringLiteral("vigilor/test/detect/set"), "OFF"));
  EXPECT_TRUE(reports.waitForMessage(QStringLiteral("vigilor/test/record/set"), binaryBlob()));
  EXPECT_FALSE(reports.offThread);

  // Commands still on their way when the client stops are dropped, on
  // either side of the thread change.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(commander.publish(QStringLiteral("vigilor/test/detect/set"), "ON"));
  }
  client.stop();
  const qsizetype seen = reports.messages.size();
  test::runEventsFor(300);
  EXPECT_EQ(reports.messages.size(), seen);
  EXPECT_FALSE(client.connected());
  EXPECT_FALSE(client.publish(QStringLiteral("vigilor/test/motion"), "ON", true));
}

// Stopping right after publishing, with messages coming in on its own
// subscription meanwhile, still delivers every message and says goodbye: a
// close before the broker's acknowledgements were read reset the connection,
// and the broker lost the rest and published the last will.
TEST(MosquittoMqttClient, StopsOnlyOnceThePublishedMessagesAreDelivered) {
  MosquittoBroker broker;
  const QString will = QStringLiteral("vigilor/test/availability");
  MqttTestSubscriber watcher(broker, {QStringLiteral("vigilor/test/#")});
  constexpr int kMessages = 20;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    watcher.clear();
    MosquittoMqttClient client;
    Reports reports;
    reports.watch(client);
    client.subscribe(QStringLiteral("vigilor/test/#"));
    MqttOptions options = broker.clientOptions(QStringLiteral("vigilor-stop"));
    options.will = {will, QByteArrayLiteral("offline"), true};
    client.start(options);
    ASSERT_TRUE(reports.waitForConnects(1));
    for (int i = 0; i < kMessages; ++i) {
      ASSERT_TRUE(client.publish(QStringLiteral("vigilor/test/%1").arg(i), QByteArray(), true));
    }
    client.stop();
    ASSERT_TRUE(test::waitUntil(
        [&] { return watcher.messages().size() >= kMessages || !watcher.messages(will).isEmpty(); },
        kWaitMs));
    test::runEventsFor(100);
    EXPECT_EQ(watcher.messages().size(), kMessages);
    EXPECT_TRUE(watcher.messages(will).isEmpty()) << broker.log().toStdString();
  }
}

// A watcher that moves to another topic takes no command of the old one,
// whether it forgets while connected or while stopped.
TEST(MosquittoMqttClient, ForgetsItsSubscriptionsConnectedOrStopped) {
  MosquittoBroker broker;
  MqttTestSubscriber commander(broker, {});
  MosquittoMqttClient client;
  Reports reports;
  reports.watch(client);
  const QString first = QStringLiteral("first/detect/set");
  const QString second = QStringLiteral("second/detect/set");
  const QString third = QStringLiteral("third/detect/set");
  client.subscribe(first);
  client.start(broker.clientOptions());
  ASSERT_TRUE(reports.waitForConnects(1));
  ASSERT_TRUE(commander.publish(first, "ON"));
  ASSERT_TRUE(reports.waitForMessage(first, "ON"));

  client.unsubscribeAll();
  client.subscribe(second);
  // The new subscription follows the old one's end on the same connection:
  // once it works, the old one is gone.
  ASSERT_TRUE(test::waitUntil(
      [&] {
        commander.publish(second, "probe");
        test::runEventsFor(50);
        return reports.messages.contains(std::pair(second, QByteArray("probe")));
      },
      kWaitMs));
  ASSERT_TRUE(commander.publish(first, "OFF"));
  ASSERT_TRUE(commander.publish(second, "OFF"));
  ASSERT_TRUE(reports.waitForMessage(second, "OFF"));
  EXPECT_FALSE(reports.messages.contains(std::pair(first, QByteArray("OFF"))));

  client.stop();
  client.unsubscribeAll();
  client.subscribe(third);
  client.start(broker.clientOptions());
  ASSERT_TRUE(reports.waitForConnects(2));
  for (const QString& topic : {first, second, third}) {
    ASSERT_TRUE(commander.publish(topic, "again"));
  }
  ASSERT_TRUE(reports.waitForMessage(third, "again"));
  EXPECT_FALSE(reports.messages.contains(std::pair(first, QByteArray("again"))));
  EXPECT_FALSE(reports.messages.contains(std::pair(second, QByteArray("again"))));
  EXPECT_FALSE(reports.offThread);
}

// A broker that hangs, its connection open but taking nothing more, must not
// hold up closing the program: stop() gives up on the goodbye. (A hang fails
// by the test's time-out.)
TEST(MosquittoMqttClient, StopsWhenTheBrokerHangs) {
  MosquittoBroker broker;
  MosquittoMqttClient client;
  Reports reports;
  reports.watch(client);
  client.start(broker.clientOptions());
  ASSERT_TRUE(reports.waitForConnects(1));
  broker.freeze();
  // More than the connection's buffers hold, so the goodbye cannot go out
  // (the library sends up to 20 messages of QoS 1 before their answers).
  const QByteArray blob = binaryBlob().repeated(10);
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(client.publish(QStringLiteral("vigilor/test/snapshot"), blob, false));
  }
  client.stop();
  EXPECT_FALSE(client.connected());
  test::runEventsFor(100);
  EXPECT_EQ(reports.connects, 1);
}

// A client in another process with a last will; the broker publishes the
// will when that process dies, and not when it disconnects cleanly.
TEST(MosquittoMqttClient, LastWillOnlyWhenTheProcessDies) {
  struct Case {
    const char* name;
    bool kill;
    QByteArray storedState;
  };
  const Case cases[] = {{"killed", true, "offline"}, {"stopped", false, "online"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MosquittoBroker broker;
    const QString topic = QStringLiteral("vigilor/test/availability");
    MqttTestSubscriber watcher(broker, {topic});
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(MQTT_WILL_HELPER),
                 {QString::number(broker.port()), QStringLiteral("helper"), topic});
    ASSERT_TRUE(test::waitUntil([&] { return helper.canReadLine(); }, kWaitMs));
    EXPECT_EQ(helper.readLine().trimmed(), "connected");
    ASSERT_TRUE(watcher.waitFor(topic, [](const MqttMessage& m) { return m.payload == "online"; }));

    if (c.kill) {
      helper.kill();
      ASSERT_TRUE(helper.waitForFinished(kWaitMs));
      ASSERT_TRUE(
          watcher.waitFor(topic, [](const MqttMessage& m) { return m.payload == "offline"; }));
    } else {
      helper.closeWriteChannel();
      ASSERT_TRUE(helper.waitForFinished(kWaitMs));
      EXPECT_EQ(helper.exitCode(), 0);
      // The broker has handled the goodbye once it says so; a will would
      // have gone out then, before this round trip.
      ASSERT_TRUE(test::waitUntil(
          [&] { return broker.log().contains(QStringLiteral("Client helper disconnected")); },
          kWaitMs));
      ASSERT_TRUE(watcher.publish(QStringLiteral("vigilor/test/availability"), "online", true));
      ASSERT_TRUE(watcher.waitFor(topic, [](const MqttMessage& m) { return !m.retain; }));
    }
    MqttTestSubscriber late(broker, {topic});
    const auto stored = late.waitFor(topic);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->retain);
    EXPECT_EQ(stored->payload, c.storedState);
    int offline = 0;
    for (const MqttMessage& m : watcher.messages(topic)) {
      offline += m.payload == "offline" ? 1 : 0;
    }
    EXPECT_EQ(offline, c.kill ? 1 : 0) << broker.log().toStdString();
  }
}

// SSL_CERT_FILE is the one certificate file OpenSSL trusts while it is set.
class CertificateFile {
 public:
  explicit CertificateFile(const QString& path) { qputenv("SSL_CERT_FILE", path.toUtf8()); }
  ~CertificateFile() { qunsetenv("SSL_CERT_FILE"); }
  CertificateFile(const CertificateFile&) = delete;
  CertificateFile& operator=(const CertificateFile&) = delete;
};

// The broker goes away (shut down, or killed) and comes back on the same
// port: the client connects again by itself and renews its subscription.
TEST(MosquittoMqttClient, ReconnectsWhenTheBrokerComesBack) {
  struct Case {
    const char* name;
    bool kill;
    bool tls;
  };
  const Case cases[] = {
      {"shut down", false, false}, {"killed", true, false}, {"TLS, killed", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MosquittoBroker::Options options;
    options.tls = c.tls;
    MosquittoBroker broker(options);
    const CertificateFile trust(broker.caFile());  // none without TLS
    MosquittoMqttClient client;
    Reports reports;
    reports.watch(client);
    client.subscribe(QStringLiteral("vigilor/test/detect/set"));
    client.start(broker.clientOptions());
    ASSERT_TRUE(reports.waitForConnects(1));

    c.kill ? broker.kill9() : broker.stop();
    ASSERT_TRUE(reports.waitForProblems(MqttProblem::kUnreachable, 1)) << reports.describe();
    EXPECT_FALSE(client.connected());
    EXPECT_FALSE(client.publish(QStringLiteral("vigilor/test/motion"), "ON", true));
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(reports.waitForConnects(2));
    EXPECT_TRUE(client.connected());

    MqttTestSubscriber commander(broker, {});
    ASSERT_TRUE(commander.publish(QStringLiteral("vigilor/test/detect/set"), "ON"));
    EXPECT_TRUE(reports.waitForMessage(QStringLiteral("vigilor/test/detect/set"), "ON"));
    EXPECT_FALSE(reports.offThread);
  }
}

TEST(MosquittoMqttClient, ConnectsOnceTheBrokerStarts) {
  MosquittoBroker::Options options;
  options.startNow = false;
  MosquittoBroker broker(options);
  MosquittoMqttClient client;
  Reports reports;
  reports.watch(client);
  client.start(broker.clientOptions());
  ASSERT_TRUE(reports.waitForProblems(MqttProblem::kUnreachable, 1));
  EXPECT_EQ(reports.connects, 0);
  ASSERT_TRUE(broker.start());
  ASSERT_TRUE(reports.waitForConnects(1));
  EXPECT_TRUE(client.connected());
}

TEST(MosquittoMqttClient, LogsInWithTheRightPasswordOnly) {
  MosquittoBroker::Options options;
  options.user = QStringLiteral("camera");
  options.password = QStringLiteral("s3cret pass");
  MosquittoBroker broker(options);
  struct Case {
    const char* name;
    QString user;
    QString password;
    bool connects;
  };
  const Case cases[] = {
      {"right password", QStringLiteral("camera"), QStringLiteral("s3cret pass"), true},
      {"wrong password", QStringLiteral("camera"), QStringLiteral("wrong"), false},
      {"no login", QString(), QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MqttOptions login = broker.clientOptions();
    login.user = c.user;
    login.password = c.password;
    MosquittoMqttClient client;
    Reports reports;
    reports.watch(client);
    client.start(login);
    if (c.connects) {
      ASSERT_TRUE(reports.waitForConnects(1));
      EXPECT_TRUE(reports.problems.isEmpty());
    } else {
      // Refused on every attempt, and it keeps trying.
      ASSERT_TRUE(reports.waitForProblems(MqttProblem::kLoginRefused, 2));
      EXPECT_EQ(reports.connects, 0);
      EXPECT_EQ(reports.problemsOf(MqttProblem::kLoginRefused), reports.problems.size());
      for (const auto& problem : reports.problems) {
        EXPECT_FALSE(problem.second.isEmpty());
        EXPECT_FALSE(problem.second.contains(QStringLiteral("s3cret")));
      }
    }
  }
}

TEST(MosquittoMqttClient, TlsConnectsOnlyToATrustedCertificate) {
  MosquittoBroker::Options options;
  options.tls = true;
  MosquittoBroker broker(options);
  test::TempDir dir;
  const QString untrusted = dir.path(QStringLiteral("no-ca.pem"));
  test::TempDir::writeBytes(untrusted, {});
  const QString brokerSha256 = test::certificateFileSha256(broker.serverCertificateFile());
  ASSERT_EQ(brokerSha256.size(), 95);
  // The same but for its first byte.
  const QString otherSha256 =
      (brokerSha256.startsWith(QStringLiteral("00")) ? QStringLiteral("11")
                                                     : QStringLiteral("00")) +
      brokerSha256.mid(2);
  struct Case {
    const char* name;
    QString certificates;
    QString host;
    QString pinned;
    bool connects;
  };
  // Pinned, the certificate is taken without its issuer being trusted; a
  // pin of another certificate refuses even a trusted one.
  const Case cases[] = {
      {"trusted, by name", broker.caFile(), QStringLiteral("localhost"), {}, true},
      {"trusted, by address", broker.caFile(), QStringLiteral("127.0.0.1"), {}, true},
      {"untrusted", untrusted, QStringLiteral("localhost"), {}, false},
      {"pinned", untrusted, QStringLiteral("127.0.0.1"), brokerSha256.toLower(), true},
      {"another pinned", broker.caFile(), QStringLiteral("localhost"), otherSha256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CertificateFile trust(c.certificates);
    MqttOptions tls = broker.clientOptions();
    tls.host = c.host;
    tls.pinnedCertificate = c.pinned;
    MosquittoMqttClient client;
    Reports reports;
    reports.watch(client);
    client.start(tls);
    if (c.connects) {
      ASSERT_TRUE(reports.waitForConnects(1));
      EXPECT_TRUE(client.publish(QStringLiteral("vigilor/test/motion"), "ON", true));
      EXPECT_TRUE(reports.problems.isEmpty());
    } else {
      ASSERT_TRUE(reports.waitForProblems(MqttProblem::kUntrustedCertificate, 2))
          << reports.describe();
      EXPECT_EQ(reports.connects, 0);
      EXPECT_FALSE(client.connected());
      EXPECT_EQ(reports.problemsOf(MqttProblem::kUntrustedCertificate), reports.problems.size());
      EXPECT_EQ(reports.problems[0].second, brokerSha256) << "named by its fingerprint";
    }
  }
}

}  // namespace
}  // namespace vigilor
