#include "MainWindowFixture.h"
#include "MosquittoBroker.h"
#include "MqttTestSubscriber.h"
#include "QStringPrinter.h"
#include "ScopedTimeZone.h"
#include "TestServers.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vigilor {
namespace {

using test::MosquittoBroker;
using test::MqttMessage;
using test::MqttTestSubscriber;
using test::TempDir;
using test::TestVideoDevices;

// The manual clock starts on Thursday 2026-03-05 at 14:30:12, Berlin time.
struct ScheduleWindowTest : test::MainWindowFixture {
  test::ScopedTimeZone berlin{"Europe/Berlin"};

  QString scheduleState() const {
    const QLabel* label = form->widgets().statusSchedule;
    return label->isVisible() ? label->text() : QString();
  }
};

TEST_F(ScheduleWindowTest, TheEyeFollowsTheWindowsAlsoWhenACameraOpensOutsideThem) {
  writeIni("[Schedule]\nEnabled=1\nThu=15:00-16:00\n");
  createAndShow();
  openDevice(TestVideoDevices::stillName());
  ASSERT_TRUE(video().isActive());
  EXPECT_FALSE(form->settings().MotionEnabled) << "opening a camera at 14:30 does not watch";
  EXPECT_EQ(picture(form->widgets().motionButton), QStringLiteral("motionoff"));
  EXPECT_EQ(scheduleState(), QStringLiteral("Scheduled: off until 15:00"));

  clock.advance(30 * 60'000);
  EXPECT_TRUE(form->settings().MotionEnabled);
  EXPECT_EQ(picture(form->widgets().motionButton), QStringLiteral("motion"));
  EXPECT_EQ(scheduleState(), QStringLiteral("Scheduled: watching until 16:00"));

  form->toggleMotionDetection();  // by hand, inside the window
  clock.advance(30 * 60'000);
  EXPECT_FALSE(form->settings().MotionEnabled);
  clock.advance(30 * 60'000);
  EXPECT_FALSE(form->settings().MotionEnabled);
  EXPECT_EQ(scheduleState(), QStringLiteral("Scheduled: off until Thu 15:00"));
}

TEST_F(ScheduleWindowTest, WithoutAScheduleNothingShowsAndOpeningWatchesAsBefore) {
  writeIni("[Schedule]\nEnabled=0\nThu=15:00-16:00\n");
  createAndShow();
  openDevice(TestVideoDevices::stillName());
  EXPECT_TRUE(form->settings().MotionEnabled);
  EXPECT_TRUE(scheduleState().isEmpty());
  clock.advance(90 * 60'000);
  EXPECT_TRUE(form->settings().MotionEnabled);
}

TEST_F(ScheduleWindowTest, AnUnreadableDayIsNamedOnceInTheStatusBar) {
  writeIni("[Schedule]\nEnabled=1\nThu=15:00-16:00,17:00-18:00,19:00-20:00\n");
  createAndShow();
  EXPECT_TRUE(form->widgets().statusPath->text().contains(
      QStringLiteral("\"Thu=15:00-16:00,17:00-18:00,19:00-20:00\"")))
      << form->widgets().statusPath->text().toStdString();
  EXPECT_TRUE(ui.texts().isEmpty()) << "no box";
  form->exitProgram();
  EXPECT_TRUE(TempDir::readBytes(iniPath()).contains("\nThu=15:00-16:00,17:00-18:00,19:00-20:00\n"))
      << "the file keeps what was written";
}

// The real window and MQTT client against a real broker on 127.0.0.1, with
// a second client of the test's own reading what is published.
struct MqttWindowTest : test::MainWindowFixture {
  test::ScopedTimeZone berlin{"Europe/Berlin"};
  std::unique_ptr<MosquittoBroker> broker;
  std::unique_ptr<MqttTestSubscriber> home;

  void start(const MosquittoBroker::Options& options = {}, const QByteArray& extraIni = {}) {
    broker = std::make_unique<MosquittoBroker>(options);
    writeIni(QStringLiteral("[Vigilor]\nSnapFile=%1\n[MQTT]\nEnabled=1\nServer=127.0.0.1:%2\n"
                            "User=%3\nTopic=home/door\n")
                 .arg(dir.path(QStringLiteral("door.jpg")))
                 .arg(broker->port())
                 .arg(options.user)
                 .toUtf8() +
             extraIni);
    if (!options.password.isEmpty()) {
      secrets.entries.insert(QStringLiteral("MQTT/Pass"), options.password);
    }
    createAndShow();
    home = std::make_unique<MqttTestSubscriber>(*broker);
    ASSERT_TRUE(home->ready());
  }
  // A message as it comes to a client already subscribed (MQTT 3.1.1 clears
  // the retain flag of those).
  bool live(const char* topic, const QByteArray& payload) {
    return home
        ->waitFor(QString::fromLatin1(topic),
                  [&](const MqttMessage& m) { return m.payload == payload; })
        .has_value();
  }
  // What the broker keeps on `topic` for a client that subscribes now.
  QByteArray retained(const char* topic) {
    MqttTestSubscriber newcomer(*broker, {QString::fromLatin1(topic)});
    const auto kept =
        newcomer.waitFor(QString::fromLatin1(topic), [](const MqttMessage& m) { return m.retain; });
    return kept ? kept->payload : QByteArray("(nothing retained)");
  }
  void tickWith(int red) { MainWindowFixture::tickWith(picture(red)); }
};

TEST_F(MqttWindowTest, AMotionEventIsPublishedWithItsSnapshotAndEndsAfterTheTail) {
  start();
  ASSERT_TRUE(live("home/door/availability", "online"));
  ASSERT_TRUE(live("home/door/motion", "OFF"));
  EXPECT_EQ(retained("home/door/availability"), "online");
  EXPECT_EQ(retained("home/door/detect"), "ON");
  EXPECT_EQ(retained("home/door/motion"), "OFF");
  ASSERT_TRUE(home->waitFor(QStringLiteral("homeassistant/switch/home_door/detect/config")));
  ASSERT_TRUE(home->waitFor(QStringLiteral("homeassistant/camera/home_door/snapshot/config")));
  ASSERT_TRUE(home->waitFor(QStringLiteral("homeassistant/binary_sensor/home_door/motion/config")));

  openDevice(TestVideoDevices::fedName());
  ASSERT_TRUE(video().isActive());
  form->toggleMotionSnapshots();
  tickWith(10);
  home->clear();
  tickWith(200);
  const QDateTime motionAt = clock.localNow();
  clock.advance(100);  // the snapshot delay
  const QString snapshot = form->settings().LastSnapshotPath;
  const QByteArray saved = TempDir::readBytes(snapshot);
  ASSERT_FALSE(saved.isEmpty());

  ASSERT_TRUE(live("home/door/motion", "ON"));
  const auto picture = home->waitFor(QStringLiteral("home/door/snapshot"));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->payload, saved) << "the JPEG as saved, byte for byte";
  EXPECT_EQ(retained("home/door/snapshot"), saved);
  EXPECT_EQ(retained("home/door/motion"), "ON");
  const auto start = home->waitFor(QStringLiteral("home/door/event"));
  ASSERT_TRUE(start);
  EXPECT_FALSE(start->retain);
  const QString time = motionAt.toOffsetFromUtc(3600).toString(Qt::ISODate);
  EXPECT_EQ(start->payload, QStringLiteral(R"({"type":"start","time":"%1","snapshot":"%2",)"
                                           R"("clip":null})")
                                .arg(time, snapshot)
                                .toUtf8());
  EXPECT_TRUE(time.endsWith(QStringLiteral("+01:00"))) << time.toStdString();

  // Motion again within the tail keeps the event open; the tail (10 s by
  // default) after the last motion ends it.
  clock.advance(5000);
  tickWith(10);
  clock.advance(9000);
  EXPECT_EQ(home->messages(QStringLiteral("home/door/motion")).size(), 1);
  clock.advance(1500);
  ASSERT_TRUE(live("home/door/motion", "OFF"));
  const auto end = home->waitFor(QStringLiteral("home/door/event"), [](const MqttMessage& m) {
    return m.payload.contains(R"("type":"end")");
  });
  ASSERT_TRUE(end);
  const QJsonObject event = QJsonDocument::fromJson(end->payload).object();
  EXPECT_EQ(event.value(QStringLiteral("snapshot")).toString(), snapshot);
  EXPECT_TRUE(event.value(QStringLiteral("clip")).isNull());
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MqttWindowTest, CommandsSwitchDetectionAndTakeASnapshotAndAnythingElseIsIgnored) {
  start();
  ASSERT_TRUE(live("home/door/availability", "online"));
  openDevice(TestVideoDevices::fedName());
  tickWith(10);

  home->clear();
  ASSERT_TRUE(home->publish(QStringLiteral("home/door/detect/set"), "OFF"));
  ASSERT_TRUE(live("home/door/detect", "OFF"));
  EXPECT_EQ(retained("home/door/detect"), "OFF");
  EXPECT_FALSE(form->settings().MotionEnabled);
  EXPECT_EQ(picture(form->widgets().motionButton), QStringLiteral("motionoff"));
  home->clear();  // the "ON" of the start and of the camera's opening are not the answer
  ASSERT_TRUE(home->publish(QStringLiteral("home/door/detect/set"), "ON"));
  ASSERT_TRUE(live("home/door/detect", "ON"));
  EXPECT_TRUE(form->settings().MotionEnabled);

  ASSERT_TRUE(home->publish(QStringLiteral("home/door/snapshot/set"), "PRESS"));
  const auto taken = home->waitFor(QStringLiteral("home/door/snapshot"));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->payload, TempDir::readBytes(form->settings().LastSnapshotPath));

  home->clear();
  for (const QByteArray& odd :
       {QByteArray("on"), QByteArray("TOGGLE"), QByteArray(), QByteArray(1 << 20, '\xFF')}) {
    ASSERT_TRUE(home->publish(QStringLiteral("home/door/detect/set"), odd));
    ASSERT_TRUE(home->publish(QStringLiteral("home/door/snapshot/set"), odd));
  }
  ASSERT_TRUE(home->publish(QStringLiteral("home/door/detect/set"), "OFF"));
  ASSERT_TRUE(live("home/door/detect", "OFF")) << "the commands after them still work";
  EXPECT_EQ(home->messages(QStringLiteral("home/door/snapshot")).size(), 0);
  EXPECT_EQ(home->messages(QStringLiteral("home/door/detect")).size(), 1);
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MqttWindowTest, ABrokerThatRestartsGetsTheRetainedStateAgain) {
  start();
  ASSERT_TRUE(live("home/door/availability", "online"));
  form->toggleMotionDetection();
  ASSERT_TRUE(live("home/door/detect", "OFF"));

  home.reset();
  broker->stop();  // keeps nothing: the state must come from the watcher
  EXPECT_TRUE(test::waitUntil([&] {
    return form->widgets().statusPath->text().contains(QStringLiteral("cannot be reached"));
  })) << "one notice while it is away";
  ASSERT_TRUE(broker->start());
  home = std::make_unique<MqttTestSubscriber>(*broker);
  ASSERT_TRUE(home->ready());
  ASSERT_TRUE(live("home/door/availability", "online"));
  ASSERT_TRUE(live("home/door/motion", "OFF"));
  EXPECT_EQ(retained("home/door/availability"), "online");
  EXPECT_EQ(retained("home/door/detect"), "OFF");
  EXPECT_EQ(retained("home/door/motion"), "OFF");
  EXPECT_TRUE(test::waitUntil(
      [&] { return form->widgets().statusPath->text().contains(QStringLiteral("connected")); }));
}

TEST_F(MqttWindowTest, AWrongPasswordIsToldOnceAndTheWatcherGoesOn) {
  MosquittoBroker::Options options;
  options.user = QStringLiteral("camera");
  options.password = QStringLiteral("right");
  broker = std::make_unique<MosquittoBroker>(options);
  writeIni(QStringLiteral("[MQTT]\nEnabled=1\nServer=127.0.0.1:%1\nUser=camera\n")
               .arg(broker->port())
               .toUtf8());
  secrets.entries.insert(QStringLiteral("MQTT/Pass"), QStringLiteral("wrong"));
  createAndShow();
  QLabel* status = form->widgets().statusPath;
  ASSERT_TRUE(test::waitUntil([&] { return status->text().contains(QStringLiteral("refused")); }))
      << status->text().toStdString();
  EXPECT_FALSE(status->text().contains(QStringLiteral("wrong"))) << "never the password";
  status->clear();
  // The client tries again after 1 and 2 s: no second notice.
  test::runEventsFor(3500);
  EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();
  EXPECT_TRUE(ui.texts().isEmpty());
  openDevice(TestVideoDevices::stillName());
  EXPECT_TRUE(video().isActive());
}

// A broker whose certificate no trusted authority signed: the status bar
// names the broker and the certificate's fingerprint; pinned on the Home
// page, the watcher connects.
TEST_F(MqttWindowTest, AnUntrustedBrokerCertificateIsNamedAndCanBePinned) {
  MosquittoBroker::Options options;
  options.tls = true;
  broker = std::make_unique<MosquittoBroker>(options);
  const QString sha256 = test::certificateFileSha256(broker->serverCertificateFile());
  writeIni(QStringLiteral("[MQTT]\nEnabled=1\nServer=127.0.0.1:%1\nTLS=1\nTopic=home/door\n")
               .arg(broker->port())
               .toUtf8());
  createAndShow();
  QLabel* status = form->widgets().statusPath;
  ASSERT_TRUE(test::waitUntil([&] { return status->text().contains(sha256); }))
      << status->text().toStdString();
  EXPECT_EQ(status->text(),
            QStringLiteral("MQTT: the certificate of the broker at 127.0.0.1:%1 is not trusted. "
                           "Its SHA-256 fingerprint: %2")
                .arg(broker->port())
                .arg(sha256));
  EXPECT_TRUE(ui.texts().isEmpty());

  form->settings().MqttCertSha256 = sha256;
  // As the configuration dialog does after Apply.
  static_cast<ConfigHost&>(*form).settingsApplied();
  home = std::make_unique<MqttTestSubscriber>(*broker);
  ASSERT_TRUE(home->ready());
  EXPECT_EQ(retained("home/door/availability"), "online");
}

TEST_F(MqttWindowTest, AServerOrTopicThatCannotWorkIsToldAndNothingElseHappens) {
  const struct {
    const char* mqtt;
    const char* notice;
  } cases[] = {
      {"Server=\n", "no broker is set"},
      {"Server=broker.lan:99999\n", "\"broker.lan:99999\" cannot be read"},
      {"Server=127.0.0.1\nTopic=home/+/door\n", "may not hold + or #"},
  };
  for (const auto& c : cases) {
    writeIni(QByteArray("[MQTT]\nEnabled=1\n") + c.mqtt);
    createAndShow();
    EXPECT_TRUE(form->widgets().statusPath->text().contains(QLatin1String(c.notice)))
        << c.mqtt << form->widgets().statusPath->text().toStdString();
    EXPECT_TRUE(ui.texts().isEmpty());
    form->close();
    form.reset();
  }
}

}  // namespace
}  // namespace vigilor
