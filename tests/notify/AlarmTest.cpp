/*
 * Tests the alarm's sounds against a real GStreamer player whose output SoundCapture writes to
 * files, so each test compares the samples heard with those of the source file. SetUp copies the
 * siren and the fallback chime from the resources into a temporary folder. Tests choose sounds
 * through Settings or a SoundChoice, call alarm.sound() and then read capture.heard() or
 * capture.files(). The siren goes on in the background and needs waitForSilence, while a user
 * sound is over by the time sound() returns.
 */
#include "Alarm.h"
#include "EventWait.h"
#include "GstSoundPlayer.h"
#include "QStringPrinter.h"
#include "Settings.h"
#include "SoundCapture.h"
#include "TempDir.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::SoundCapture;
using test::TempDir;

// One sample at 8000 Hz, the tolerance for a measured length.
constexpr double kSampleSeconds = 1.0 / 8000;
constexpr double kBufferSeconds = 0.1;  // on its way to the sink when a sound is cut
// The siren's 21466 samples at 8000 a second, about 2.68 s.
constexpr double kSirenSeconds = 21466.0 / 8000;

// Reads a sound built into the program's Qt resources.
QByteArray resource(const QString& name) {
  return TempDir::readBytes(QStringLiteral(":/sounds/") + name);
}

// The dialog's check boxes as a test sets them.
struct Boxes final : SoundChoice {
  bool siren = false;
  bool userSound = false;
  bool sirenChecked() const override { return siren; }
  bool userSoundChecked() const override { return userSound; }
};

struct AlarmTest : testing::Test {
  TempDir dir;
  // Members are built in declaration order: dir before capture, which uses its folder, and capture
  // before player, which takes its output.
  SoundCapture capture{dir.path(QStringLiteral("heard"))};
  GstSoundPlayer player{capture.output()};
  Settings settings;
  // Declared last, since it needs both settings and player.
  Alarm alarm{settings, player};

  void SetUp() override {
    TempDir::writeBytes(dir.path(QStringLiteral("siren.wav")),
                        resource(QStringLiteral("siren.wav")));
    TempDir::writeBytes(dir.path(QStringLiteral("chime.wav")),
                        resource(QStringLiteral("fallback.wav")));
  }
  QByteArray sirenSamples() const {
    return SoundCapture::samples(dir.path(QStringLiteral("siren.wav")));
  }
  QString tone(double seconds) const {
    const QString file = dir.path(QStringLiteral("door bell.wav"));
    // EXPECT, not ASSERT: a gtest ASSERT can only be used in a function returning void.
    EXPECT_TRUE(SoundCapture::makeTone(file, seconds, 660));
    return file;
  }
  // Polls until the background playback is over or the wait's limit passes.
  bool waitForSilence() {
    return test::waitUntil([this] { return !player.playingInBackground(); }, 10000);
  }
};

TEST_F(AlarmTest, TheSirenIsAnEightBitMonoWaveOfTheAgreedSize) {
  const QByteArray siren = resource(QStringLiteral("siren.wav"));
  EXPECT_EQ(siren.size(), 21510);
  // 21510 - 21466 = 44, exactly the header, so the file holds nothing beyond the header and the
  // samples.
  EXPECT_EQ(sirenSamples().size(), 21466);
  const QString info = SoundCapture::soxInfo(dir.path(QStringLiteral("siren.wav")));
  EXPECT_TRUE(info.contains(QStringLiteral("Channels       : 1"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Sample Rate    : 8000"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("8-bit Unsigned Integer PCM"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("21466 samples"))) << info.toStdString();
  // The 44-byte header of a plain PCM file: 8,000 bytes a second, blocks of 1.
  EXPECT_EQ(siren.left(4), "RIFF");
  EXPECT_EQ(siren.mid(28, 4), QByteArray::fromHex("401f0000"));
  EXPECT_EQ(siren.mid(32, 2), QByteArray::fromHex("0100"));
}

TEST_F(AlarmTest, TheSirenPlaysWholeInTheBackground) {
  settings.UseSiren = true;
  alarm.sound();
  // Checked straight after sound() returns: the siren must not hold up the caller.
  EXPECT_TRUE(player.playingInBackground()) << "the alarm returned while the siren plays";
  ASSERT_TRUE(waitForSilence());
  ASSERT_EQ(capture.heard().size(), 1);
  EXPECT_NEAR(SoundCapture::soxSeconds(capture.heard()[0]), kSirenSeconds, kSampleSeconds);
  EXPECT_EQ(SoundCapture::samples(capture.heard()[0]), sirenSamples());
}

TEST_F(AlarmTest, ASecondAlarmRestartsTheSirenFromItsBeginning) {
  settings.UseSiren = true;
  QElapsedTimer elapsed;
  elapsed.start();
  alarm.sound();
  test::runEventsFor(250);  // one motion tick later
  const double secondStart = elapsed.elapsed() / 1000.0;
  alarm.sound();
  ASSERT_TRUE(waitForSilence());

  const QStringList heard = capture.heard();
  ASSERT_EQ(heard.size(), 2);
  // The first take ends about when the second alarm came, give or take a buffer: a second alarm at
  // 0.25 s allows at most 0.35 s.
  EXPECT_LT(SoundCapture::soxSeconds(heard[0]), secondStart + kBufferSeconds)
      << "only the siren's first quarter second was heard";
  // A prefix: the first take was cut short, not played from somewhere else.
  EXPECT_TRUE(sirenSamples().startsWith(SoundCapture::samples(heard[0])));
  EXPECT_EQ(SoundCapture::samples(heard[1]), sirenSamples()) << "the whole siren, from its start";
}

TEST_F(AlarmTest, TheUserSoundHasEndedWhenTheAlarmReturns) {
  settings.UseUserSound = true;
  settings.SoundFile = tone(0.4);
  alarm.sound();
  ASSERT_EQ(capture.heard().size(), 1);
  const QString heard = capture.heard()[0];
  EXPECT_NEAR(SoundCapture::soxSeconds(heard), 0.4, kSampleSeconds);
  EXPECT_EQ(SoundCapture::samples(heard), SoundCapture::samples(settings.SoundFile));
}

TEST_F(AlarmTest, WithBothChosenTheUserSoundReplacesTheSirenAtOnce) {
  settings.UseSiren = true;
  settings.UseUserSound = true;
  settings.SoundFile = tone(0.4);
  alarm.sound();
  // The user sound has ended and the siren is no longer playing.
  EXPECT_FALSE(player.playingInBackground());
  ASSERT_EQ(capture.files().size(), 2);
  // 800 samples is 0.1 s at 8000 a second.
  EXPECT_LT(SoundCapture::samples(capture.files()[0]).size(), 800) << "a tenth of a second at most";
  EXPECT_EQ(SoundCapture::samples(capture.files()[1]), SoundCapture::samples(settings.SoundFile));
}

TEST_F(AlarmTest, AUserSoundThatCannotBePlayedGivesTheFallbackChime) {
  settings.UseUserSound = true;
  const QByteArray chime = SoundCapture::samples(dir.path(QStringLiteral("chime.wav")));
  // An empty name and a missing file each fall back to the chime.
  for (const QString& name : {QString(), dir.path(QStringLiteral("gone.wav"))}) {
    SCOPED_TRACE(name.toStdString());
    settings.SoundFile = name;
    alarm.sound();
    ASSERT_FALSE(capture.heard().isEmpty());
    EXPECT_EQ(SoundCapture::samples(capture.heard().constLast()), chime);
  }
  // One chime per alarm and nothing else heard.
  EXPECT_EQ(capture.heard().size(), 2);
}

TEST_F(AlarmTest, TheCheckBoxesDecideWhileTheyAreThere) {
  settings.UseSiren = true;
  settings.SoundFile = tone(0.2);
  Boxes boxes;
  boxes.userSound = true;
  alarm.setChoice(&boxes);
  alarm.sound();
  ASSERT_EQ(capture.heard().size(), 1);
  EXPECT_EQ(SoundCapture::samples(capture.heard()[0]), SoundCapture::samples(settings.SoundFile))
      << "the boxes chose the user sound alone";

  boxes.userSound = false;
  alarm.sound();
  // files() still holds one entry, so this alarm started no sound at all.
  EXPECT_EQ(capture.files().size(), 1) << "no box ticked, no sound";

  // Without boxes the settings decide again, and UseSiren gives the siren.
  alarm.setChoice(nullptr);
  alarm.sound();
  ASSERT_TRUE(waitForSilence());
  ASSERT_EQ(capture.heard().size(), 2);
  EXPECT_EQ(SoundCapture::samples(capture.heard()[1]), sirenSamples()) << "back to the settings";
}

}  // namespace
}  // namespace vigilor
