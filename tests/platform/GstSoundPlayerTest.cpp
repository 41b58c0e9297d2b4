/*
 * Tests GstSoundPlayer against a SoundCapture output that records each sound reaching it as a
 * file, which sox then measures for length and samples. The fixture makes tones in a temporary
 * folder, and because the player is built on capture.output(), every sound played becomes one more
 * entry in capture.heard(). Background play is checked by polling playingInBackground, while a
 * file play is checked as soon as the call returns. The last two tests use the player's default
 * output, or outputs that cannot play at all, with no capture.
 */
#include "ByteText.h"
#include "EventWait.h"
#include "GstSoundPlayer.h"
#include "QStringPrinter.h"
#include "SoundCapture.h"
#include "TempDir.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using test::SoundCapture;
using test::TempDir;

// Sox measures to the sample. A cut sound may hold a little more than the
// time it played: what was on its way to the sink when it stopped.
constexpr double kSampleSeconds = 1.0 / 8000;
// Slack added to the measured switch time: a cut first sound must be shorter than the moment the
// second began plus this.
constexpr double kBufferSeconds = 0.1;

// The chime from the program's Qt resources, which the player is expected to give in place of a
// file it cannot play.
QByteArray fallbackChime() { return TempDir::readBytes(QStringLiteral(":/sounds/fallback.wav")); }

// Members are built in declaration order, and the order matters: capture needs dir's path and
// player needs capture's output.
struct SoundPlayerTest : testing::Test {
  TempDir dir;
  SoundCapture capture{dir.path()};
  GstSoundPlayer player{capture.output()};

  // A failed makeTone is recorded as a test failure, but the path is still returned so the test
  // can go on.
  QString tone(const QString& name, double seconds, int hz) const {
    const QString file = dir.path(name);
    EXPECT_TRUE(SoundCapture::makeTone(file, seconds, hz));
    return file;
  }
  // Returns false if the background sound is still playing after 10 s.
  bool waitForBackgroundEnd() {
    return test::waitUntil([this] { return !player.playingInBackground(); }, 10000);
  }
};

TEST_F(SoundPlayerTest, AnImageInTheBackgroundReturnsAtOnceAndPlaysWhole) {
  const QByteArray image = TempDir::readBytes(tone(QStringLiteral("a.wav"), 0.6, 440));
  player.playInBackground(image);
  EXPECT_TRUE(player.playingInBackground()) << "the call does not wait for the sound";
  ASSERT_TRUE(waitForBackgroundEnd());

  // Exactly one recording, as long as the tone to a sample and with the same samples, so nothing
  // was cut or added.
  ASSERT_EQ(capture.heard().size(), 1);
  const QString heard = capture.heard().constFirst();
  EXPECT_NEAR(SoundCapture::soxSeconds(heard), 0.6, kSampleSeconds);
  EXPECT_EQ(SoundCapture::samples(heard), SoundCapture::samples(dir.path(QStringLiteral("a.wav"))));
}

TEST_F(SoundPlayerTest, ANewSoundCutsTheOneInTheBackgroundAndStartsFromItsBeginning) {
  const QByteArray first = TempDir::readBytes(tone(QStringLiteral("a.wav"), 1.5, 440));
  const QByteArray second = TempDir::readBytes(tone(QStringLiteral("b.wav"), 0.5, 880));
  QElapsedTimer elapsed;
  elapsed.start();
  player.playInBackground(first);
  // Lets the first sound play for about 300 ms before it is cut.
  test::runEventsFor(300);
  const double secondStart = elapsed.elapsed() / 1000.0;
  player.playInBackground(second);
  ASSERT_TRUE(waitForBackgroundEnd());

  const QStringList heard = capture.heard();
  ASSERT_EQ(heard.size(), 2);
  // For example, if the second sound started at 0.31 s, the recording of the first must be under
  // 0.41 s of its 1.5 s.
  EXPECT_LT(SoundCapture::soxSeconds(heard[0]), secondStart + kBufferSeconds)
      << "the first sound stopped when the second began";
  const QByteArray firstSamples = SoundCapture::samples(dir.path(QStringLiteral("a.wav")));
  // The cut recording must be a prefix of the whole tone's samples, so the first sound began at
  // its start.
  EXPECT_TRUE(firstSamples.startsWith(SoundCapture::samples(heard[0])));
  EXPECT_EQ(SoundCapture::samples(heard[1]),
            SoundCapture::samples(dir.path(QStringLiteral("b.wav"))));
}

TEST_F(SoundPlayerTest, AFilePlaysToItsEndBeforeTheCallReturns) {
  // Blanks, quotes, "#" and ";" are part of the name, nothing else.
  const QString file = tone(QStringLiteral("door bell #1; 'x'.wav"), 0.4, 660);
  // Blocks until the sound has ended, so capture.heard() can be checked at once without waiting.
  player.playFileToEnd(file);

  ASSERT_EQ(capture.heard().size(), 1);
  const QString heard = capture.heard().constFirst();
  EXPECT_NEAR(SoundCapture::soxSeconds(heard), 0.4, kSampleSeconds);
  EXPECT_EQ(SoundCapture::samples(heard), SoundCapture::samples(file));
  EXPECT_TRUE(SoundCapture::soxInfo(heard).contains(QStringLiteral("8-bit Unsigned Integer PCM")))
      << "the file is complete: wavenc wrote its final header at the end of the stream";
}

TEST_F(SoundPlayerTest, ANameThatIsNotUtf8ReachesTheDiskAsItsBytes) {
  const QString made = tone(QStringLiteral("made.wav"), 0.2, 660);
  // The name ends in bytes that are not valid UTF-8; the file is renamed to it at the byte level.
  const QByteArray bytes = QFile::encodeName(dir.path()) + "/cloche-\xe9t\xe9.wav";
  ASSERT_EQ(std::rename(QFile::encodeName(made).constData(), bytes.constData()), 0);
  player.playFileToEnd(textFromBytes(bytes));
  ASSERT_EQ(capture.heard().size(), 1);
  // The fallback chime lasts 0.35 s, so a length of 0.2 s shows the renamed tone itself was
  // played.
  EXPECT_NEAR(SoundCapture::soxSeconds(capture.heard()[0]), 0.2, kSampleSeconds)
      << "the file itself, not the fallback";
}

TEST_F(SoundPlayerTest, AFileStopsTheSoundInTheBackground) {
  const QString second = tone(QStringLiteral("b.wav"), 0.3, 880);
  QElapsedTimer elapsed;
  elapsed.start();
  player.playInBackground(TempDir::readBytes(tone(QStringLiteral("a.wav"), 1.5, 440)));
  test::runEventsFor(200);
  const double secondStart = elapsed.elapsed() / 1000.0;
  player.playFileToEnd(second);
  // Checked straight after the blocking call: the background sound must already be stopped, not
  // merely waiting to end.
  EXPECT_FALSE(player.playingInBackground());

  const QStringList heard = capture.heard();
  ASSERT_EQ(heard.size(), 2);
  EXPECT_LT(SoundCapture::soxSeconds(heard[0]), secondStart + kBufferSeconds);
  EXPECT_NEAR(SoundCapture::soxSeconds(heard[1]), 0.3, kSampleSeconds);
}

TEST_F(SoundPlayerTest, AFileThatCannotBePlayedGivesTheFallbackChime) {
  TempDir::writeBytes(dir.path(QStringLiteral("chime.wav")), fallbackChime());
  const QByteArray chime = SoundCapture::samples(dir.path(QStringLiteral("chime.wav")));
  ASSERT_FALSE(chime.isEmpty());
  TempDir::writeBytes(dir.path(QStringLiteral("text.wav")), "not a sound at all\n");
  // A valid tone cut to 30 bytes gives a file whose WAV header ends early.
  QByteArray cutHeader = TempDir::readBytes(tone(QStringLiteral("whole.wav"), 0.3, 440));
  cutHeader.truncate(30);
  TempDir::writeBytes(dir.path(QStringLiteral("cut.wav")), cutHeader);
  QDir(dir.path()).mkdir(QStringLiteral("folder"));

  const struct {
    const char* why;
    QString path;
  } cases[] = {
      {"empty name", QString()},
      {"missing file", dir.path(QStringLiteral("missing.wav"))},
      {"not a sound", dir.path(QStringLiteral("text.wav"))},
      {"header cut short", dir.path(QStringLiteral("cut.wav"))},
      {"a folder", dir.path(QStringLiteral("folder"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Counts recordings before each case so that each case must add exactly one, whatever earlier
    // cases left.
    const qsizetype before = capture.heard().size();
    player.playFileToEnd(c.path);
    const QStringList heard = capture.heard();
    ASSERT_EQ(heard.size(), before + 1) << "only the chime reached the output";
    EXPECT_EQ(SoundCapture::samples(heard.constLast()), chime);
    EXPECT_NEAR(SoundCapture::soxSeconds(heard.constLast()), 0.35, kSampleSeconds);
  }
}

TEST_F(SoundPlayerTest, AnImageThatIsNoSoundIsIgnored) {
  // An empty image and a few bytes that are not a sound must both produce no recording at all.
  player.playInBackground(QByteArray());
  player.playInBackground("RIFF and nothing more");
  test::runEventsFor(300);
  EXPECT_TRUE(waitForBackgroundEnd());
  EXPECT_TRUE(capture.heard().isEmpty());
}

// The machine running the tests has no sound card: the desktop output must
// still play in real time and end, and an output that cannot play at all must
// not freeze the caller.
TEST(SoundPlayerWithoutCapture, TheDesktopOutputPlaysAndEndsWithoutASoundCard) {
  TempDir dir;
  const QString file = dir.path(QStringLiteral("tone.wav"));
  ASSERT_TRUE(SoundCapture::makeTone(file, 0.3, 440));
  GstSoundPlayer player;
  QElapsedTimer elapsed;
  elapsed.start();
  player.playFileToEnd(file);
  // A sound of 0.3 s with a 250 ms floor shows the call waited in real time even with no sound
  // card.
  EXPECT_GE(elapsed.elapsed(), 250) << "the call waited for the sound";

  player.playInBackground(TempDir::readBytes(file));
  EXPECT_TRUE(test::waitUntil([&] { return !player.playingInBackground(); }, 10000));
}

// Three outputs that fail in different ways: a file sink in a folder that does not exist, an
// element name that does not exist, and a valve that drops everything so nothing ever plays.
TEST(SoundPlayerWithoutCapture, AnOutputThatCannotPlayNeitherHangsNorCrashes) {
  TempDir dir;
  const QString file = dir.path(QStringLiteral("tone.wav"));
  ASSERT_TRUE(SoundCapture::makeTone(file, 0.3, 440));
  const struct {
    const char* why;
    QString output;
  } cases[] = {
      {"cannot open", QStringLiteral("filesink location=/nonexistent/folder/x.wav")},
      {"no such element", QStringLiteral("nosuchaudiosink")},
      {"never plays", QStringLiteral("valve drop=true ! fakesink")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The player takes a callable that gives the output description; capturing c by reference is
    // sound here because c outlives the player, which ends with each iteration.
    GstSoundPlayer player([&c] { return c.output; });
    player.playInBackground(TempDir::readBytes(file));
    player.playFileToEnd(file);
    player.playFileToEnd(QString());
    // After the blocking calls have returned, background play must have ended too, so a failed
    // output is not left holding it.
    EXPECT_FALSE(player.playingInBackground());
  }
}

}  // namespace
}  // namespace vigilor
