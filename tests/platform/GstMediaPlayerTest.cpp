#include "ByteText.h"
#include "EventWait.h"
#include "GstMediaPlayer.h"
#include "NativeFile.h"
#include "TempDir.h"

#include <gst/gst.h>

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <mutex>

#include <unistd.h>

namespace vigilor {
namespace {

using test::TempDir;
using test::waitUntil;

// Ten Motion-JPEG frames at 10 a second, one second long.
bool makeClip(const QString& path) {
  QProcess launch;
  launch.start(
      QStringLiteral("gst-launch-1.0"),
      QProcess::splitCommand(QStringLiteral(
          "-q videotestsrc num-buffers=10 ! video/x-raw,width=160,height=120,framerate=10/1 "
          "! videoconvert ! video/x-raw,format=RGB ! jpegenc ! avimux ! filesink")) +
          QStringList{QStringLiteral("location=") + path});
  return launch.waitForFinished(30000) && launch.exitCode() == 0;
}

// The playbins GStreamer makes, caught as they are made through its tracing
// hooks, so a test can look at the one the player holds.
class NewPlaybins {
 public:
  static NewPlaybins& instance() {
    static NewPlaybins watch;
    return watch;
  }
  GstElement* last() {
    const std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  NewPlaybins() {
    gst_init(nullptr, nullptr);
    const GType type = g_type_register_static_simple(GST_TYPE_TRACER, "VigilorTestPlaybinWatch",
                                                     sizeof(GstTracerClass), nullptr,
                                                     sizeof(GstTracer), nullptr, GTypeFlags{});
    auto* tracer = static_cast<GstTracer*>(gst_object_ref_sink(g_object_new(type, nullptr)));
    gst_tracing_register_hook(tracer, "element-new", G_CALLBACK(&NewPlaybins::onElementNew));
    gst_object_unref(tracer);  // the hook keeps it
  }
  static void onElementNew(GObject* /*tracer*/, GstClockTime /*time*/, GstElement* element) {
    if (g_str_equal(G_OBJECT_TYPE_NAME(element), "GstPlayBin")) {
      NewPlaybins& watch = instance();
      const std::lock_guard lock(watch.mutex_);
      watch.last_ = element;
    }
  }

  std::mutex mutex_;
  GstElement* last_ = nullptr;
};

void markGone(gpointer gone, GObject* /*finalized*/) { *static_cast<bool*>(gone) = true; }

// Holds its playbin as a reference of its own (not the factory's floating
// one, which the first to sink it would take over) and lets it go on Stop.
TEST(GstMediaPlayerTest, OwnsItsPlaybinAndLetsItGoOnStop) {
  NewPlaybins& playbins = NewPlaybins::instance();
  TempDir dir;
  const QString clip = dir.path(QStringLiteral("clip.avi"));
  ASSERT_TRUE(makeClip(clip));
  GstMediaPlayer player;
  player.open(clip);
  GstElement* playbin = playbins.last();
  ASSERT_NE(playbin, nullptr);
  EXPECT_FALSE(g_object_is_floating(playbin));
  bool gone = false;
  g_object_weak_ref(G_OBJECT(playbin), &markGone, &gone);
  ASSERT_TRUE(waitUntil([&] { return player.positionMs() > 0; }));
  player.stop();
  EXPECT_TRUE(gone);
  if (!gone) {
    g_object_weak_unref(G_OBJECT(playbin), &markGone, &gone);
  }
}

// Names that a file URI must escape or cannot hold as they are, and a path
// relative to the working folder: each plays to its end.
TEST(GstMediaPlayerTest, PlaysAnyFileNameAndARelativePath) {
  TempDir dir;
  const QByteArray folder = nativePath(dir.path());
  const struct {
    const char* what;
    QByteArray name;
    bool relative;
  } cases[] = {
      {"blank, hash and percent", "front door #2 100%41.avi", false},
      {"not UTF-8", "caf\xE9.avi", false},
      {"relative to the working folder", "clip.avi", true},
  };
  const QString oldFolder = QDir::currentPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString made = dir.path(QStringLiteral("made.avi"));
    ASSERT_TRUE(makeClip(made));
    const QString path = textFromBytes(folder + "/" + c.name);
    ASSERT_EQ(::rename(nativePath(made).constData(), nativePath(path).constData()), 0);
    ASSERT_EQ(::chdir(folder.constData()), 0);

    int frames = 0;  // outlives the player, which repaints when it goes
    GstMediaPlayer player;
    player.onFrame = [&] { ++frames; };
    player.open(c.relative ? textFromBytes(c.name) : path);
    frames = 0;  // opening stops what played before, which repaints
    ASSERT_EQ(::chdir("/"), 0) << "the file was found when it was opened";
    EXPECT_TRUE(waitUntil([&] { return player.atEnd(); }, 15000));
    EXPECT_EQ(player.durationMs(), 1000);
    EXPECT_GT(frames, 0) << "pictures arrived";
    player.stop();
    ::unlink(nativePath(path).constData());  // Qt cannot remove a name that is not UTF-8
  }
  QDir::setCurrent(oldFolder);
}

}  // namespace
}  // namespace vigilor
