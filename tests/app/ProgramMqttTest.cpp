#include "EventWait.h"
#include "MosquittoBroker.h"
#include "MqttTestSubscriber.h"
#include "TempDir.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace vigilor {
namespace {

using test::MqttMessage;
using test::TempDir;

// The program itself, copied into a folder with a settings file that points
// it at a broker: the broker says "offline" for it when it dies, and it says
// so itself when it closes.
TEST(ProgramMqttTest, AvailabilityIsOfflineAfterAKillAndAfterAClose) {
  test::MosquittoBroker broker;
  TempDir dir;
  const QString program = dir.path(QStringLiteral("vigilor"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VIGILOR_PROGRAM), program));
  TempDir::writeBytes(dir.path(QStringLiteral("vigilor.ini")),
                      QStringLiteral("[MQTT]\nEnabled=1\nServer=127.0.0.1:%1\nTopic=test/prog\n")
                          .arg(broker.port())
                          .toUtf8());
  test::MqttTestSubscriber home(broker, {QStringLiteral("test/prog/#")});
  ASSERT_TRUE(home.ready());
  const auto says = [&](const QByteArray& payload) {
    return home
        .waitFor(
            QStringLiteral("test/prog/availability"),
            [&](const MqttMessage& m) { return m.payload == payload; }, 30'000)
        .has_value();
  };

  for (const int signal : {SIGKILL, SIGTERM}) {
    home.clear();
    QProcess watcher;
    watcher.start(program, {});
    ASSERT_TRUE(watcher.waitForStarted());
    ASSERT_TRUE(says("online")) << signal;
    ::kill(static_cast<pid_t>(watcher.processId()), signal);
    ASSERT_TRUE(watcher.waitForFinished(30'000));
    EXPECT_TRUE(says("offline")) << (signal == SIGKILL ? "the last will" : "the close");
  }
  test::MqttTestSubscriber later(broker, {QStringLiteral("test/prog/availability")});
  const auto kept = later.waitFor(QStringLiteral("test/prog/availability"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->payload, "offline");
  EXPECT_TRUE(kept->retain);
}

}  // namespace
}  // namespace vigilor
