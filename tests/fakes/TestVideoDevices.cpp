#include "TestVideoDevices.h"

namespace vigilor::test {
namespace {

// A caps filter as the last element of a source description.
QString caps(const QString& description) {
  return QStringLiteral(" ! capsfilter caps=\"%1\"").arg(description);
}

}  // namespace

std::vector<GstVideoSource::ExtraDevice> TestVideoDevices::devices() const {
  // smpte75 has no moving parts (plain smpte has a noise strip); the
  // Motion-JPEG camera encodes from RGB so its pictures are full-range JFIF
  // like a webcam's.
  const QString bars = QStringLiteral("videotestsrc is-live=true pattern=smpte75");
  const QString size = QStringLiteral("width=320,height=240,framerate=30/1");
  return {
      {unpluggableName(), QString(), plugFeed, pluggedFirst},
      {movingName(),
       QStringLiteral("videotestsrc is-live=true pattern=ball") +
           caps(QStringLiteral("video/x-raw,format=YUY2,") + size),
       nullptr},
      {stillName(), bars + caps(QStringLiteral("video/x-raw,format=NV12,") + size), nullptr},
      {fedName(), QString(), feed},
      {brokenName(), QStringLiteral("v4l2src device=/dev/vigilor-test-no-such-camera"), nullptr},
      {failsOnStreamName(), QStringLiteral("multifilesrc location=/nonexistent/frame%05d.jpg"),
       nullptr},
      {motionJpegName(),
       bars + caps(QStringLiteral("video/x-raw,format=RGB,") + size) +
           QStringLiteral(" ! jpegenc") + caps(QStringLiteral("image/jpeg")),
       nullptr},
      {stopsName(),
       QStringLiteral("videotestsrc is-live=true num-buffers=10") +
           caps(QStringLiteral("video/x-raw,format=BGR,") + size),
       nullptr},
      {unpluggableName(), QString(), plugFeed, pluggedLast},
  };
}

void TestVideoDevices::unplug() const {
  *pluggedFirst = false;
  *pluggedLast = false;
  plugFeed->fail(QStringLiteral("The camera was unplugged."));
}

void TestVideoDevices::replugElsewhere() const {
  *pluggedFirst = false;
  *pluggedLast = true;
}

}  // namespace vigilor::test
