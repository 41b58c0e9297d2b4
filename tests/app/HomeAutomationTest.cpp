/*
 * Runs the real main window, through MainWindowFixture and its manual clock, against a weekly
 * watching schedule and against a real MQTT broker. ScheduleWindowTest holds the time zone at
 * Berlin so that window times match the fixture clock, and reads the schedule label only while it
 * is shown. MqttWindowTest starts the broker first, then writes a settings file naming its port,
 * stores any password in the in-memory keyring, shows the window, and only then connects its own
 * subscriber. For that reason start() must run before any helper that uses `broker` or `home`. The
 * helpers live(), retained() and kept() tell a message that arrives now apart from the state the
 * broker keeps for later subscribers.
 */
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
  // Held for the fixture's whole life, so every time the window prints is in Berlin time.
  test::ScopedTimeZone berlin{"Europe/Berlin"};

  // Returns an empty string while the label is hidden, so a test can tell "no schedule" from any
  // schedule text.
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

  // Moves the clock to 15:00. The window begins and detection turns on by itself.
  clock.advance(30 * 60'000);
  EXPECT_TRUE(form->settings().MotionEnabled);
  EXPECT_EQ(picture(form->widgets().motionButton), QStringLiteral("motion"));
  EXPECT_EQ(scheduleState(), QStringLiteral("Scheduled: watching until 16:00"));

  form->toggleMotionDetection();  // by hand, inside the window
  // At 15:30 the choice made by hand still holds. After 16:00 the next window is a week away, so
  // the label shows its day.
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
  // With the schedule disabled, opening the camera turns detection on as before, and 90 minutes
  // later nothing has switched it off.
  EXPECT_TRUE(form->settings().MotionEnabled);
  EXPECT_TRUE(scheduleState().isEmpty());
  clock.advance(90 * 60'000);
  EXPECT_TRUE(form->settings().MotionEnabled);
}

TEST_F(ScheduleWindowTest, AnUnreadableDayIsNamedOnceInTheStatusBar) {
  // The program cannot read this day's line. The status bar quotes the line exactly as written,
  // and no box appears.
  writeIni("[Schedule]\nEnabled=1\nThu=15:00-16:00,17:00-18:00,19:00-20:00\n");
  createAndShow();
  EXPECT_TRUE(form->widgets().statusPath->text().contains(
      QStringLiteral("\"Thu=15:00-16:00,17:00-18:00,19:00-20:00\"")))
      << form->widgets().statusPath->text().toStdString();
  EXPECT_TRUE(ui.texts().isEmpty()) << "no box";
  // Exiting saves the settings, and the unreadable line must survive that save unchanged.
  form->exitProgram();
  EXPECT_TRUE(TempDir::readBytes(iniPath()).contains("\nThu=15:00-16:00,17:00-18:00,19:00-20:00\n"))
      << "the file keeps what was written";
}

// The real window and MQTT client against a real broker on 127.0.0.1, with
// a second client of the test's own reading what is published.
struct MqttWindowTest : test::MainWindowFixture {
  test::ScopedTimeZone berlin{"Europe/Berlin"};
  // The broker has to exist before the settings that name its port are written.
  std::unique_ptr<MosquittoBroker> broker;
  // Connects only after the window is shown, so it may receive messages the window has already
  // published.
  std::unique_ptr<MqttTestSubscriber> home;

  void start(const MosquittoBroker::Options& options = {}, const QByteArray& extraIni = {}) {
    broker = std::make_unique<MosquittoBroker>(options);
    writeIni(mqttIni(dir, options.user) + extraIni);
    // The broker password goes into the keyring under MQTT/Pass and never into the file.
    if (!options.password.isEmpty()) {
      secrets.entries.insert(QStringLiteral("MQTT/Pass"), options.password);
    }
    createAndShow();
    home = std::make_unique<MqttTestSubscriber>(*broker);
    ASSERT_TRUE(home->ready());
  }
  // A watcher's settings for the broker on home/door, its snapshots in
  // `folder`.
  QByteArray mqttIni(const TempDir& folder, const QString& user = {}) const {
    // With an empty user, an empty User= line is written.
    return QStringLiteral(
               "[Vigilor]\nSnapFile=%1\n[MQTT]\nEnabled=1\nServer=127.0.0.1:%2\n"
               "User=%3\nTopic=home/door\n")
        .arg(folder.path(QStringLiteral("door.jpg")))
        .arg(broker->port())
        .arg(user)
        .toUtf8();
  }
  // Takes changed settings over as the dialog's Apply does.
  void apply() { static_cast<ConfigHost&>(*form).settingsApplied(); }
  QString status() const { return form->widgets().statusPath->text(); }
  // A message as it comes to a client already subscribed (MQTT 3.1.1 clears
  // the retain flag of those).
  bool live(const char* topic, const QByteArray& payload) {
    // Waits for a message on `topic` with exactly this payload, passing over other messages on the
    // same topic.
    return home
        ->waitFor(QString::fromLatin1(topic),
                  [&](const MqttMessage& m) { return m.payload == payload; })
        .has_value();
  }
  // What the broker keeps on `topic` for a client that subscribes now.
  QByteArray retained(const char* topic) {
    // A fresh subscriber first receives only what the broker retained, so the retain flag
    // separates the kept state from anything published in the meantime.
    MqttTestSubscriber newcomer(*broker, {QString::fromLatin1(topic)});
    const auto kept =
        newcomer.waitFor(QString::fromLatin1(topic), [](const MqttMessage& m) { return m.retain; });
    // The placeholder text makes a failed comparison readable, instead of comparing against an
    // empty payload.
    return kept ? kept->payload : QByteArray("(nothing retained)");
  }
  // Everything the broker keeps now, by topic: a newcomer on every topic
  // gets it all before the echo of its own first message.
  QMap<QString, QByteArray> kept() {
    MqttTestSubscriber newcomer(*broker);
    const QString end = QStringLiteral("test/end");
    // The broker hands over retained messages on subscribe, before the echo of the newcomer's own
    // message. Once "end" comes back, every kept message has therefore arrived.
    EXPECT_TRUE(newcomer.publish(end, "end"));
    EXPECT_TRUE(newcomer.waitFor(end));
    // Only retained messages go in, and a later one on the same topic replaces an earlier one.
    QMap<QString, QByteArray> store;
    for (const MqttMessage& message : newcomer.messages()) {
      if (message.retain) {
        store.insert(message.topic, message.payload);
      }
    }
    return store;
  }
  // The topics of `store` that begin with one of `prefixes`, in order, with
  // the first bytes of what is kept: "home/door/motion=OFF".
  static QString keptUnder(const QMap<QString, QByteArray>& store, const QStringList& prefixes) {
    QStringList found;
    // QMap iterates in key order, so the result is sorted by topic and stays stable for
    // comparison.
    for (auto kept = store.cbegin(); kept != store.cend(); ++kept) {
      for (const QString& prefix : prefixes) {
        if (kept.key().startsWith(prefix)) {
          // Only eight bytes of each payload are shown: enough to name a state, without dumping a
          // whole JPEG.
          found << kept.key() + QLatin1Char('=') + QString::fromLatin1(kept.value().left(8));
        }
      }
    }
    return found.join(QLatin1Char(' '));
  }
  void tickWith(int red) { MainWindowFixture::tickWith(picture(red)); }
};

// The discovery topics for topic home/door. The slash becomes an underscore in the object id, as
// home_porch does for home/porch further down.
const QStringList kDiscoveryTopics = {
    QStringLiteral("homeassistant/binary_sensor/home_door/motion/config"),
    QStringLiteral("homeassistant/camera/home_door/snapshot/config"),
    QStringLiteral("homeassistant/switch/home_door/detect/config"),
};

TEST_F(MqttWindowTest, AMotionEventIsPublishedWithItsSnapshotAndEndsAfterTheTail) {
  start();
  // On connecting, the watcher publishes availability "online" and motion "OFF", and both are
  // retained along with detect "ON".
  ASSERT_TRUE(live("home/door/availability", "online"));
  ASSERT_TRUE(live("home/door/motion", "OFF"));
  EXPECT_EQ(retained("home/door/availability"), "online");
  EXPECT_EQ(retained("home/door/detect"), "ON");
  EXPECT_EQ(retained("home/door/motion"), "OFF");
  for (const QString& topic : kDiscoveryTopics) {
    ASSERT_TRUE(home->waitFor(topic)) << topic.toStdString();
  }

  openDevice(TestVideoDevices::fedName());
  ASSERT_TRUE(video().isActive());
  form->toggleMotionSnapshots();
  tickWith(10);
  // Cleared after the still picture, so the "ON" awaited below can only come from the jump from
  // red 10 to red 200.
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
  // The fixture clock's March date falls in winter, when Berlin is UTC+1, so the event time
  // carries +01:00.
  const QString time = motionAt.toOffsetFromUtc(3600).toString(Qt::ISODate);
  // Field order and the null clip are part of the payload, which is compared byte for byte.
  EXPECT_EQ(start->payload, QStringLiteral(R"({"type":"start","time":"%1","snapshot":"%2",)"
                                           R"("clip":null})")
                                .arg(time, snapshot)
                                .toUtf8());
  EXPECT_TRUE(time.endsWith(QStringLiteral("+01:00"))) << time.toStdString();

  // Motion again within the tail keeps the event open; the tail (10 s by
  // default) after the last motion ends it.
  clock.advance(5000);
  // A change back to red 10 at 5 s counts as motion again and restarts the 10 s tail.
  tickWith(10);
  // 9 s after that second motion is still inside the tail, so the motion topic has carried only
  // the first "ON".
  clock.advance(9000);
  EXPECT_EQ(home->messages(QStringLiteral("home/door/motion")).size(), 1);
  // 1.5 s more, 10.5 s after the last motion, passes the tail, so motion turns "OFF" and an end
  // event follows.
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
  // "OFF" on detect/set switches detection off. The answer comes on home/door/detect and is
  // retained.
  ASSERT_TRUE(home->publish(QStringLiteral("home/door/detect/set"), "OFF"));
  ASSERT_TRUE(live("home/door/detect", "OFF"));
  EXPECT_EQ(retained("home/door/detect"), "OFF");
  EXPECT_FALSE(form->settings().MotionEnabled);
  EXPECT_EQ(picture(form->widgets().motionButton), QStringLiteral("motionoff"));
  home->clear();  // the "ON" of the start and of the camera's opening are not the answer
  ASSERT_TRUE(home->publish(QStringLiteral("home/door/detect/set"), "ON"));
  ASSERT_TRUE(live("home/door/detect", "ON"));
  EXPECT_TRUE(form->settings().MotionEnabled);

  // "PRESS" on snapshot/set takes a snapshot and publishes the saved file's bytes.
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
  // Only this final "OFF" is answered. The odd payloads before it changed no state and did not
  // break the connection.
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

  // The test subscriber is dropped before the broker stops; a new one is made once the broker is
  // back.
  home.reset();
  broker->stop();  // keeps nothing: the state must come from the watcher
  EXPECT_TRUE(test::waitUntil([&] {
    return form->widgets().statusPath->text().contains(QStringLiteral("cannot be reached"));
  })) << "one notice while it is away";
  ASSERT_TRUE(broker->start());
  home = std::make_unique<MqttTestSubscriber>(*broker);
  ASSERT_TRUE(home->ready());
  // On reconnecting, the watcher publishes its state again, including the detect "OFF" set before
  // the restart.
  ASSERT_TRUE(live("home/door/availability", "online"));
  ASSERT_TRUE(live("home/door/motion", "OFF"));
  EXPECT_EQ(retained("home/door/availability"), "online");
  EXPECT_EQ(retained("home/door/detect"), "OFF");
  EXPECT_EQ(retained("home/door/motion"), "OFF");
  EXPECT_TRUE(test::waitUntil(
      [&] { return form->widgets().statusPath->text().contains(QStringLiteral("connected")); }));
}

TEST_F(MqttWindowTest, DiscoverySwitchedOffTakesTheDeviceAwayAtOnceAndAtTheNextStart) {
  start();
  ASSERT_TRUE(live("home/door/availability", "online"));
  for (const QString& topic : kDiscoveryTopics) {
    ASSERT_TRUE(home->waitFor(topic)) << topic.toStdString();
    // Each discovery config carries an origin naming the program and a non-empty version.
    const QJsonObject origin = QJsonDocument::fromJson(home->messages(topic).first().payload)
                                   .object()
                                   .value(QStringLiteral("origin"))
                                   .toObject();
    EXPECT_EQ(origin.value(QStringLiteral("name")).toString(), QStringLiteral("Vigilor"));
    EXPECT_FALSE(origin.value(QStringLiteral("sw_version")).toString().isEmpty());
  }

  home->clear();
  // Changed as the settings dialog would change it, then taken over by apply().
  form->settings().MqttDiscovery = false;
  apply();
  for (const QString& topic : kDiscoveryTopics) {
    // An empty message on a discovery topic removes the device and the retained config.
    EXPECT_TRUE(home->waitFor(topic, [](const MqttMessage& m) { return m.payload.isEmpty(); }))
        << "the empty message that removes it: " << topic.toStdString();
  }
  EXPECT_TRUE(keptUnder(kept(), {QStringLiteral("homeassistant/")}).isEmpty());
  EXPECT_TRUE(home->messages(QStringLiteral("home/door/availability")).isEmpty())
      << "no new connection for it";

  form->settings().MqttDiscovery = true;
  apply();
  for (const QString& topic : kDiscoveryTopics) {
    EXPECT_TRUE(home->waitFor(topic, [](const MqttMessage& m) { return !m.payload.isEmpty(); }))
        << "back: " << topic.toStdString();
  }

  // Switched off in the settings file while the program was closed.
  form->close();
  form.reset();
  // Discovery=0 lands under [MQTT], because that is the last section mqttIni writes.
  writeIni(mqttIni(dir) + "Discovery=0\n");
  home->clear();
  createAndShow();
  ASSERT_TRUE(live("home/door/availability", "online"));
  // At a start with discovery off, each discovery topic gets exactly one empty message, which
  // clears what an earlier run left.
  EXPECT_EQ(home->messages(kDiscoveryTopics[0]).size(), 1) << "one empty message for each";
  EXPECT_TRUE(keptUnder(kept(), {QStringLiteral("homeassistant/")}).isEmpty());
}

// The old topic's retained state goes, with the broker there and when it was
// away at the change (it keeps its store across a restart, as installed).
TEST_F(MqttWindowTest, ANewTopicLeavesNothingOfTheOldOneBehind) {
  MosquittoBroker::Options options;
  // A persistent broker keeps retained messages over a restart, so anything the watcher failed to
  // clear would still show.
  options.persistence = true;
  start(options);
  ASSERT_TRUE(live("home/door/availability", "online"));
  ASSERT_TRUE(home->waitFor(kDiscoveryTopics[2]));
  openDevice(TestVideoDevices::fedName());
  tickWith(10);
  ASSERT_TRUE(home->publish(QStringLiteral("home/door/snapshot/set"), "PRESS"));
  ASSERT_TRUE(home->waitFor(QStringLiteral("home/door/snapshot")));
  // Before the change, every state topic, the client topic and all discovery topics are kept.
  const QMap<QString, QByteArray> before = kept();
  for (const QString& topic :
       QStringList{QStringLiteral("home/door/availability"), QStringLiteral("home/door/client"),
                   QStringLiteral("home/door/detect"), QStringLiteral("home/door/motion"),
                   QStringLiteral("home/door/snapshot")} +
           kDiscoveryTopics) {
    ASSERT_TRUE(before.contains(topic)) << topic.toStdString();
  }

  form->settings().MqttTopic = QStringLiteral("home/porch");
  // Moving to home/porch clears everything kept for home/door and republishes under the new topic,
  // carrying the last snapshot along.
  apply();
  ASSERT_TRUE(live("home/porch/availability", "online"));
  ASSERT_TRUE(home->waitFor(QStringLiteral("homeassistant/switch/home_porch/detect/config")));
  QMap<QString, QByteArray> store = kept();
  EXPECT_EQ(keptUnder(store, {QStringLiteral("home/door/"),
                              QStringLiteral("homeassistant/binary_sensor/home_door/"),
                              QStringLiteral("homeassistant/camera/home_door/"),
                              QStringLiteral("homeassistant/switch/home_door/")}),
            QString());
  EXPECT_EQ(store.value(QStringLiteral("home/porch/availability")), "online");
  EXPECT_EQ(store.value(QStringLiteral("home/porch/snapshot")),
            TempDir::readBytes(form->settings().LastSnapshotPath))
      << "the last snapshot goes along";

  // The topic changes again while the broker is down, so the clearing of home/porch has to wait
  // until the broker returns.
  broker->stop();
  ASSERT_TRUE(
      test::waitUntil([&] { return status().contains(QStringLiteral("cannot be reached")); }));
  form->settings().MqttTopic = QStringLiteral("home/garden");
  apply();
  ASSERT_TRUE(broker->start());
  home = std::make_unique<MqttTestSubscriber>(*broker);
  ASSERT_TRUE(live("home/garden/availability", "online"));
  store = kept();
  EXPECT_EQ(keptUnder(store, {QStringLiteral("home/porch/"), QStringLiteral("home/door/"),
                              QStringLiteral("homeassistant/switch/home_porch/")}),
            QString())
      << "cleared once the broker was back";
  EXPECT_EQ(store.value(QStringLiteral("home/garden/availability")), "online");
  EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MqttWindowTest, HomeAssistantStartingGetsTheDiscoveryAndTheStateAgain) {
  start();
  ASSERT_TRUE(live("home/door/availability", "online"));
  form->toggleMotionDetection();
  ASSERT_TRUE(live("home/door/detect", "OFF"));
  for (const QString& topic : kDiscoveryTopics) {
    ASSERT_TRUE(home->waitFor(topic));
  }

  home->clear();
  // Offline then online on homeassistant/status stands for Home Assistant restarting. Only the
  // "online" makes the watcher republish.
  ASSERT_TRUE(home->publish(QStringLiteral("homeassistant/status"), "offline"));
  ASSERT_TRUE(home->publish(QStringLiteral("homeassistant/status"), "online"));
  ASSERT_TRUE(live("home/door/availability", "online"));
  EXPECT_TRUE(live("home/door/detect", "OFF"));
  EXPECT_TRUE(live("home/door/motion", "OFF"));
  for (const QString& topic : kDiscoveryTopics) {
    EXPECT_TRUE(home->waitFor(topic)) << topic.toStdString();
  }
  // Waits 300 ms for any extra message before counting: one availability message and one config
  // each, for the "online" alone.
  test::runEventsFor(300);
  EXPECT_EQ(home->messages(QStringLiteral("home/door/availability")).size(), 1)
      << "once, for \"online\" only";
  EXPECT_EQ(home->messages(kDiscoveryTopics[0]).size(), 1);
}

// A second watcher (another copy of the program, with its own settings file)
// given the same topic: each keeps its connection, and each says so.
TEST_F(MqttWindowTest, TwoWatchersOnOneTopicStayConnectedAndSayTheTopicIsShared) {
  start();
  ASSERT_TRUE(live("home/door/availability", "online"));
  EXPECT_FALSE(status().contains(QStringLiteral("another watcher")));

  TempDir otherDir;
  TempDir::writeBytes(otherDir.path(QStringLiteral("vigilor.ini")), mqttIni(otherDir));
  test::FakeUi otherUi;
  // The second window has its own settings and UI, but shares the fixture's clock, keyring, shell,
  // devices and heard output.
  PlatformServices otherPlatform(
      PlatformChoices{&otherUi, &clock, &secrets, &shell, devices.devices(), heard.output(), {}});
  MainWindow other(otherPlatform.mainWindowServices(otherDir.path(QStringLiteral("vigilor"))));
  other.show();
  // Both windows must end up showing this exact text.
  const QString shared = QStringLiteral(
      "MQTT: another watcher publishes to the topic \"home/door\" too. "
      "Give each watcher a topic of its own.");
  EXPECT_TRUE(test::waitUntil([&] { return other.widgets().statusPath->text() == shared; }))
      << other.widgets().statusPath->text().toStdString();
  EXPECT_TRUE(test::waitUntil([&] { return status() == shared; })) << status().toStdString();

  // With one client id for both, the broker pushed each off for the other in
  // turns; each would come back saying "online" again.
  home->clear();
  // 3 s without any availability message shows that neither watcher reconnected.
  test::runEventsFor(3000);
  EXPECT_TRUE(home->messages(QStringLiteral("home/door/availability")).isEmpty());
  const QString log = broker->log();
  EXPECT_FALSE(log.contains(QStringLiteral("already connected"))) << log.toStdString();
  // Three connections in the broker log mean neither watcher was pushed off and came back.
  EXPECT_EQ(log.count(QStringLiteral("New client connected")), 3)
      << "the two watchers and the test's client, each once";
  other.close();
}

// A broker that keeps its store over a restart still holds this watcher's
// own "online": that is no other watcher.
TEST_F(MqttWindowTest, ItsOwnStateKeptOverABrokerRestartIsNoSecondWatcher) {
  MosquittoBroker::Options options;
  options.persistence = true;
  start(options);
  ASSERT_TRUE(live("home/door/availability", "online"));
  // Gives the watcher 300 ms to receive its own retained "online", which must not count as another
  // watcher.
  test::runEventsFor(300);
  EXPECT_FALSE(status().contains(QStringLiteral("another watcher"))) << "nor its own echo";
  home.reset();
  broker->stop();
  ASSERT_TRUE(
      test::waitUntil([&] { return status().contains(QStringLiteral("cannot be reached")); }));
  ASSERT_TRUE(broker->start());
  ASSERT_TRUE(test::waitUntil([&] { return status().contains(QStringLiteral("connected")); }));
  // Another 500 ms after reconnecting lets the retained "online" kept over the restart come back
  // before the status is checked.
  test::runEventsFor(500);
  EXPECT_FALSE(status().contains(QStringLiteral("another watcher"))) << status().toStdString();
}

TEST_F(MqttWindowTest, AWrongPasswordIsToldOnceAndTheWatcherGoesOn) {
  MosquittoBroker::Options options;
  options.user = QStringLiteral("camera");
  options.password = QStringLiteral("right");
  // The broker accepts the user "camera" with the password "right", while the keyring holds
  // "wrong".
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
  // Cleared so that any second notice would show up.
  status->clear();
  // The client tries again after 1 and 2 s: no second notice.
  test::runEventsFor(3500);
  EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();
  EXPECT_TRUE(ui.texts().isEmpty());
  // A refused broker does not stop a camera from opening.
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
  // The SHA-256 of the broker's certificate file, which the notice must print.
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

  // Pinning this fingerprint in the settings lets the watcher accept this one certificate.
  form->settings().MqttCertSha256 = sha256;
  // As the configuration dialog does after Apply.
  static_cast<ConfigHost&>(*form).settingsApplied();
  // A new subscriber receiving the retained "online" shows the watcher reached the broker over
  // TLS.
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
  // Each case gets a fresh settings file and a fresh window, then closes it. A missing server, a
  // port above 65535 such as 99999, or a topic with + or # gives a status notice and no box.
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
