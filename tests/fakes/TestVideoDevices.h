#pragma once

#include "FrameFeed.h"
#include "GstVideoSource.h"

#include <QString>

#include <memory>
#include <vector>

namespace vigilor::test {

// Capture devices that need no camera, added after the system's devices the
// way the program's entry could add them. Real GStreamer sources, so the
// whole graph runs as it does for a webcam.
struct TestVideoDevices {
  // A ball moving over a 320x240 picture at 30 frames/s, sent as YUY2 like
  // most webcams.
  static QString movingName() { return QStringLiteral("Test camera: moving ball"); }
  // Still 75 % colour bars, 320x240 NV12 at 30 frames/s: every frame is equal.
  static QString stillName() { return QStringLiteral("Test camera: colour bars"); }
  // Frames come only from `feed`.
  static QString fedName() { return QStringLiteral("Test camera: fed frames"); }
  // Cannot be opened, like a camera that is missing or held by another
  // program.
  static QString brokenName() { return QStringLiteral("Test camera: broken"); }
  // Fails as soon as it is asked for pictures, before the first one.
  static QString failsOnStreamName() { return QStringLiteral("Test camera: fails on stream"); }
  // The colour bars as Motion-JPEG, the only format of some cameras.
  static QString motionJpegName() { return QStringLiteral("Test camera: Motion-JPEG bars"); }
  // Sends ten frames and then ends, as an unplugged camera does.
  static QString stopsName() { return QStringLiteral("Test camera: stops after ten frames"); }

  // Frames come only from `plugFeed`, and the test can pull the plug: it is
  // listed first among the test cameras until unplug(), and after
  // replugElsewhere() it is listed last, as a USB camera that comes back on
  // another port gets another index.
  static QString unpluggableName() { return QStringLiteral("Test camera: unpluggable"); }

  std::vector<GstVideoSource::ExtraDevice> devices() const;

  // The unpluggable camera leaves the list and its open graph fails.
  void unplug() const;
  void replugElsewhere() const;

  std::shared_ptr<FrameFeed> feed = std::make_shared<FrameFeed>();
  std::shared_ptr<FrameFeed> plugFeed = std::make_shared<FrameFeed>();
  std::shared_ptr<bool> pluggedFirst = std::make_shared<bool>(true);
  std::shared_ptr<bool> pluggedLast = std::make_shared<bool>(false);
};

}  // namespace vigilor::test
