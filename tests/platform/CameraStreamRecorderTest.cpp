#include "AviReaders.h"
#include "CameraPacketRing.h"
#include "EventWait.h"
#include "FileSizeLimit.h"
#include "GstCameraStreamRecorder.h"
#include "QStringPrinter.h"
#include "RtpCameraClock.h"
#include "TempDir.h"
#include "TestServers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vigilor {
namespace {

using test::Ffprobe;
using test::ServerProcess;
using test::TempDir;
using test::waitUntil;

NetworkCamera cameraAt(const QString& address) {
  return {QStringLiteral("Porch"), address, {}, {}, CameraTransport::kTcp, {}};
}

QString rtspUrl(const ServerProcess& server, const QString& mount) {
  return QStringLiteral("rtsp://127.0.0.1:%1/%2").arg(server.port()).arg(mount);
}

// The pictures of an MP4 file's stream as start-code-free NAL units, as
// ffmpeg takes them out without decoding: parameter sets and other NAL
// units left out, so what remains is exactly the coded pictures.
std::vector<QByteArray> CodedSlices(const QString& path, bool h265) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-bsf:v"),
                h265 ? QStringLiteral("hevc_mp4toannexb") : QStringLiteral("h264_mp4toannexb"),
                QStringLiteral("-f"), h265 ? QStringLiteral("hevc") : QStringLiteral("h264"),
                QStringLiteral("-")});
  ffmpeg.waitForFinished(60'000);
  const QByteArray stream = ffmpeg.readAllStandardOutput();
  std::vector<QByteArray> slices;
  qsizetype start = -1;
  auto keep = [&](qsizetype end) {
    if (start < 0) {
      return;
    }
    QByteArray unit = stream.mid(start, end - start);
    while (unit.endsWith('\0')) {
      unit.chop(1);  // the next start code's leading zero
    }
    const int type = h265 ? (static_cast<unsigned char>(unit.at(0)) >> 1) & 0x3f
                          : static_cast<unsigned char>(unit.at(0)) & 0x1f;
    if (h265 ? type < 32 : (type == 1 || type == 5)) {
      slices.push_back(unit);
    }
  };
  for (qsizetype i = 0; i + 2 < stream.size(); ++i) {
    if (stream.at(i) == 0 && stream.at(i + 1) == 0 && stream.at(i + 2) == 1) {
      keep(i);
      start = i + 3;
      i += 2;
    }
  }
  keep(stream.size());
  return slices;
}

// Whether `part` is found, unit by unit and in a row, inside `whole`.
bool ContainsInARow(const std::vector<QByteArray>& whole, const std::vector<QByteArray>& part) {
  return !part.empty() &&
         std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

bool FirstPictureIsKey(const QString& path) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-read_intervals"), QStringLiteral("%+#1"),
                 QStringLiteral("-show_entries"), QStringLiteral("frame=key_frame"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
  ffprobe.waitForFinished(30'000);
  return ffprobe.readAllStandardOutput().trimmed().startsWith('1');
}

// The times of a file's pictures in seconds, in the order the file holds
// them, as ffprobe reads its packets.
std::vector<double> PictureTimes(const QString& path) {
  QProcess ffprobe;
  ffprobe.start(
      QStringLiteral("ffprobe"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
       QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"),
       QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
  ffprobe.waitForFinished(30'000);
  std::vector<double> times;
  for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
    bool ok = false;
    const double time = line.trimmed().toDouble(&ok);
    if (ok) {
      times.push_back(time);
    }
  }
  return times;
}

// Everything ffmpeg has to say, warnings included, when it reads a file whole.
QString FfmpegComplaints(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("warning"),
                QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("null"),
                QStringLiteral("-")});
  if (!ffmpeg.waitForFinished(60'000)) {
    return QStringLiteral("ffmpeg did not finish");
  }
  return QString::fromUtf8(ffmpeg.readAll()).trimmed();
}

// The camera for the byte-for-byte checks: a 1280x720 H.264 recording that
// the test server sends as it is.
class CameraStreamRecorderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    reference_ = new QString(folder_->path(QStringLiteral("camera-h264.mp4")));
    QProcess encode;
    encode.start(QStringLiteral("gst-launch-1.0"),
                 QStringLiteral("-q videotestsrc num-buffers=600 pattern=ball "
                                "! video/x-raw,width=1280,height=720,framerate=10/1 ! videoconvert "
                                "! x264enc speed-preset=ultrafast key-int-max=20 bitrate=2000 "
                                "! video/x-h264,profile=baseline ! mp4mux ! filesink location=%1")
                     .arg(*reference_)
                     .split(QLatin1Char(' ')));
    encode.waitForFinished(120'000);
  }
  static void TearDownTestSuite() {
    delete reference_;
    delete folder_;
  }

  static TempDir* folder_;
  static QString* reference_;
  TempDir dir_;
};

TempDir* CameraStreamRecorderTest::folder_ = nullptr;
QString* CameraStreamRecorderTest::reference_ = nullptr;

TEST_F(CameraStreamRecorderTest, AFileHoldsTheCamerasOwnPicturesFromAKeyFrameBeforeItStarted) {
  ASSERT_TRUE(QFileInfo(*reference_).size() > 0);
  ServerProcess server(QStringLiteral("rtsp_server.py"), {QStringLiteral("--file"), *reference_});
  GstCameraStreamRecorder recorder;
  recorder.watch(cameraAt(rtspUrl(server, QStringLiteral("file"))), 2);
  test::runEventsFor(4000);  // the seconds kept before writing starts

  const QString path = dir_.path(QStringLiteral("clip.mp4"));
  ASSERT_EQ(recorder.openFile(path), QString());
  QElapsedTimer writing;
  writing.start();
  recorder.startWriting();
  test::runEventsFor(3000);
  const CameraStreamRecorder::Progress progress = recorder.progress();
  EXPECT_EQ(progress.error, QString());
  EXPECT_GT(progress.packets, 0U);
  const double writtenSeconds = writing.elapsed() / 1000.0;
  ASSERT_EQ(recorder.closeFile(), QString());
  recorder.stopWatching();

  const test::FfprobeStream stream = Ffprobe(path);
  ASSERT_TRUE(stream.ok) << stream.errors.toStdString();
  EXPECT_EQ(stream.codecName, QStringLiteral("h264"));
  EXPECT_EQ(stream.width, 1280);
  EXPECT_EQ(stream.height, 720);
  EXPECT_GE(stream.readFrames, static_cast<int>(progress.packets));
  EXPECT_TRUE(FirstPictureIsKey(path));
  // The two seconds before writing began are in the file too.
  EXPECT_GE(stream.duration, writtenSeconds + 1.5);
  // GStreamer has the same length from the header, and the fragments that
  // begin with key frames from the index at the end.
  EXPECT_NEAR(test::GstDiscoveredSeconds(path), stream.duration, 0.1) << "a picture at 10 a second";
  EXPECT_EQ(test::FfmpegIndexedFragmentTimes(path), stream.keyPacketPts);
  QString gstError;
  EXPECT_EQ(test::GstDecodeAll(path, &gstError).size(), static_cast<std::size_t>(stream.readFrames))
      << gstError.toStdString();

  const std::vector<QByteArray> copied = CodedSlices(path, false);
  EXPECT_EQ(copied.size(), static_cast<std::size_t>(stream.readFrames));
  EXPECT_TRUE(ContainsInARow(CodedSlices(*reference_, false), copied))
      << "the pictures are the camera's own bytes, none left out";
}

TEST_F(CameraStreamRecorderTest, PausedWritingGoesOnInTheSameFileWithoutAGap) {
  ServerProcess server(QStringLiteral("rtsp_server.py"), {QStringLiteral("--file"), *reference_});
  GstCameraStreamRecorder recorder;
  recorder.watch(cameraAt(rtspUrl(server, QStringLiteral("file"))), 0);
  const QString path = dir_.path(QStringLiteral("motion.mp4"));
  ASSERT_EQ(recorder.openFile(path), QString());
  test::runEventsFor(1000);
  for (int run = 0; run < 3; ++run) {
    recorder.startWriting();
    test::runEventsFor(1500);
    recorder.stopWriting();
    test::runEventsFor(run == 1 ? 5000 : 500);  // a long pause and a short one
  }
  const std::uint64_t packets = recorder.progress().packets;
  ASSERT_EQ(recorder.closeFile(), QString());

  const test::FfprobeStream stream = Ffprobe(path);
  ASSERT_TRUE(stream.ok) << stream.errors.toStdString();
  EXPECT_EQ(stream.readFrames, static_cast<int>(packets));
  EXPECT_TRUE(FirstPictureIsKey(path));
  // Each run is a piece of the camera's stream that begins with a key frame
  // or goes on from the last one: every picture decodes, none is twice.
  QString gstError;
  const std::vector<test::DecodedFrame> decoded = test::GstDecodeAll(path, &gstError);
  EXPECT_EQ(decoded.size(), packets) << gstError.toStdString();
  for (std::size_t i = 1; i < decoded.size(); ++i) {
    ASSERT_GT(decoded[i].ptsNs, decoded[i - 1].ptsNs) << "picture " << i;
    EXPECT_LE(decoded[i].ptsNs - decoded[i - 1].ptsNs, 150'000'000) << "no gap at picture " << i;
  }
}

TEST_F(CameraStreamRecorderTest, H265IsStoredAsHvc1) {
  ServerProcess server(QStringLiteral("rtsp_server.py"),
                       {QStringLiteral("--width"), QStringLiteral("640"),
                        QStringLiteral("--height"), QStringLiteral("480")});
  GstCameraStreamRecorder recorder;
  recorder.watch(cameraAt(rtspUrl(server, QStringLiteral("h265"))), 1);
  const QString path = dir_.path(QStringLiteral("h265.mp4"));
  ASSERT_EQ(recorder.openFile(path), QString());
  recorder.startWriting();
  ASSERT_TRUE(waitUntil([&] { return recorder.progress().packets >= 30; }, 20'000));
  ASSERT_EQ(recorder.closeFile(), QString());

  const test::FfprobeStream stream = Ffprobe(path);
  ASSERT_TRUE(stream.ok) << stream.errors.toStdString();
  EXPECT_EQ(stream.codecName, QStringLiteral("hevc"));
  EXPECT_EQ(stream.codecTag, QStringLiteral("hvc1"));
  EXPECT_EQ(stream.width, 640);
  EXPECT_GE(stream.readFrames, 30);
  EXPECT_TRUE(FirstPictureIsKey(path));
  QString gstError;
  EXPECT_EQ(test::GstDecodeAll(path, &gstError).size(), static_cast<std::size_t>(stream.readFrames))
      << gstError.toStdString();
}

TEST_F(CameraStreamRecorderTest, AStreamThatChangesEndsTheFileWhole) {
  ServerProcess server(
      QStringLiteral("rtsp_server.py"),
      {QStringLiteral("--width"), QStringLiteral("640"), QStringLiteral("--height"),
       QStringLiteral("480"), QStringLiteral("--change-after"), QStringLiteral("4")});
  GstCameraStreamRecorder recorder;
  recorder.watch(cameraAt(rtspUrl(server, QStringLiteral("h264change"))), 1);
  const QString first = dir_.path(QStringLiteral("first.mp4"));
  ASSERT_EQ(recorder.openFile(first), QString());
  recorder.startWriting();
  ASSERT_TRUE(waitUntil([&] { return recorder.progress().streamChanged; }, 20'000));
  const std::uint64_t firstPackets = recorder.progress().packets;
  ASSERT_EQ(recorder.closeFile(), QString());
  const QString second = dir_.path(QStringLiteral("second.mp4"));
  ASSERT_EQ(recorder.openFile(second), QString());
  recorder.startWriting();
  ASSERT_TRUE(waitUntil([&] { return recorder.progress().packets >= 15; }, 20'000));
  ASSERT_EQ(recorder.closeFile(), QString());

  const test::FfprobeStream before = Ffprobe(first);
  ASSERT_TRUE(before.ok) << before.errors.toStdString();
  EXPECT_EQ(before.width, 640);
  EXPECT_EQ(before.readFrames, static_cast<int>(firstPackets));
  const test::FfprobeStream after = Ffprobe(second);
  ASSERT_TRUE(after.ok) << after.errors.toStdString();
  EXPECT_EQ(after.width, 320);
  EXPECT_TRUE(FirstPictureIsKey(second));
}

TEST_F(CameraStreamRecorderTest, AKilledRecordingPlaysUpToItsLastWholeFragment) {
  ServerProcess server(QStringLiteral("rtsp_server.py"), {QStringLiteral("--file"), *reference_});
  const QString path = dir_.path(QStringLiteral("killed.mp4"));
  QProcess helper;
  helper.start(QStringLiteral(CAMERA_COPY_HELPER), {rtspUrl(server, QStringLiteral("file")), path});
  ASSERT_TRUE(helper.waitForStarted());
  int reported = 0;
  while (reported < 35 && helper.waitForReadyRead(10'000)) {
    while (helper.canReadLine()) {
      reported = helper.readLine().trimmed().toInt();
    }
  }
  ASSERT_GE(reported, 35);
  helper.kill();
  helper.waitForFinished();

  // One-second fragments of 10 pictures: all but the last, unfinished one.
  const test::FfprobeStream stream = Ffprobe(path);
  ASSERT_TRUE(stream.ok) << stream.errors.toStdString();
  EXPECT_GE(stream.readFrames, reported - 20);
  EXPECT_LE(stream.readFrames, reported);
  EXPECT_TRUE(FirstPictureIsKey(path));
  QString gstError;
  EXPECT_EQ(test::GstDecodeAll(path, &gstError).size(), static_cast<std::size_t>(stream.readFrames))
      << gstError.toStdString();
}

// A camera that drops off the network and comes back: the recorder connects
// again by itself, without a word (the camera watch tells the user), and the
// file goes on from the camera's next key frame.
TEST_F(CameraStreamRecorderTest, ACameraThatComesBackGoesOnInTheSameFile) {
  auto server = std::make_unique<ServerProcess>(QStringLiteral("rtsp_server.py"),
                                                QStringList{QStringLiteral("--file"), *reference_});
  const int port = server->port();
  GstCameraStreamRecorder recorder;
  recorder.watch(cameraAt(rtspUrl(*server, QStringLiteral("file"))), 0);
  const QString path = dir_.path(QStringLiteral("lost.mp4"));
  ASSERT_EQ(recorder.openFile(path), QString());
  recorder.startWriting();
  ASSERT_TRUE(waitUntil([&] { return recorder.progress().packets >= 15; }, 20'000));

  server.reset();
  test::runEventsFor(5000);  // several tries to connect again
  EXPECT_EQ(recorder.progress().error, QString());
  const std::uint64_t beforeReturn = recorder.progress().packets;
  server =
      std::make_unique<ServerProcess>(QStringLiteral("rtsp_server.py"),
                                      QStringList{QStringLiteral("--file"), *reference_,
                                                  QStringLiteral("--port"), QString::number(port)});
  ASSERT_TRUE(waitUntil([&] { return recorder.progress().packets >= beforeReturn + 20; }, 30'000));
  EXPECT_EQ(recorder.progress().error, QString());
  const std::uint64_t packets = recorder.progress().packets;
  ASSERT_EQ(recorder.closeFile(), QString());

  const test::FfprobeStream stream = Ffprobe(path);
  ASSERT_TRUE(stream.ok) << stream.errors.toStdString();
  EXPECT_EQ(stream.readFrames, static_cast<int>(packets));
  QString gstError;
  const std::vector<test::DecodedFrame> decoded = test::GstDecodeAll(path, &gstError);
  EXPECT_EQ(decoded.size(), packets) << gstError.toStdString();
  for (std::size_t i = 1; i < decoded.size(); ++i) {
    ASSERT_GT(decoded[i].ptsNs, decoded[i - 1].ptsNs) << "picture " << i;
  }
}

// A camera at a steady 15 pictures a second whose pictures reach us in
// bursts, six at once every 400 ms, as over a busy network: the file spaces
// them as the camera made them, from 0, not as they came.
TEST_F(CameraStreamRecorderTest, PicturesThatComeInBurstsKeepTheCamerasSpacing) {
  constexpr double kSpacing = 1.0 / 15;
  for (const CameraTransport transport : {CameraTransport::kTcp, CameraTransport::kUdp}) {
    SCOPED_TRACE(transport == CameraTransport::kTcp ? "TCP" : "UDP");
    ServerProcess server(QStringLiteral("rtsp_server.py"),
                         {QStringLiteral("--fps"), QStringLiteral("15"), QStringLiteral("--burst"),
                          QStringLiteral("400")});
    NetworkCamera camera = cameraAt(rtspUrl(server, QStringLiteral("h264")));
    camera.transport = transport;
    GstCameraStreamRecorder recorder;
    recorder.watch(camera, 1);
    test::runEventsFor(2000);  // what is kept before writing came in bursts too
    const QString path = dir_.path(QStringLiteral("bursts.mp4"));
    ASSERT_EQ(recorder.openFile(path), QString());
    recorder.startWriting();
    ASSERT_TRUE(waitUntil([&] { return recorder.progress().packets >= 60; }, 20'000));
    EXPECT_EQ(recorder.progress().error, QString());
    ASSERT_EQ(recorder.closeFile(), QString());
    recorder.stopWatching();

    const std::vector<double> times = PictureTimes(path);
    ASSERT_GE(times.size(), 60U);
    EXPECT_NEAR(times.front(), 0.0, 0.001) << "the file's time starts at 0";
    int uneven = 0;
    double shortest = 1e9;
    double longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
      const double spacing = times[i] - times[i - 1];
      shortest = std::min(shortest, spacing);
      longest = std::max(longest, spacing);
      uneven += std::abs(spacing - kSpacing) > 0.001 ? 1 : 0;
    }
    EXPECT_EQ(uneven, 0) << "of " << times.size() << " pictures; spacings from " << shortest * 1000
                         << " to " << longest * 1000 << " ms";
    EXPECT_EQ(FfmpegComplaints(path), QString());
    QFile::remove(path);
  }
}

// A full disk is told, the pictures wait in memory, and once there is room
// they all reach the file.
TEST_F(CameraStreamRecorderTest, AFullDiskIsToldAndTheFileGoesOnWhenThereIsRoom) {
  ServerProcess server(QStringLiteral("rtsp_server.py"), {QStringLiteral("--file"), *reference_});
  GstCameraStreamRecorder recorder;
  recorder.watch(cameraAt(rtspUrl(server, QStringLiteral("file"))), 0);
  const QString path = dir_.path(QStringLiteral("full.mp4"));
  ASSERT_EQ(recorder.openFile(path), QString());
  recorder.startWriting();
  ASSERT_TRUE(waitUntil([&] { return recorder.progress().packets >= 5; }, 20'000));
  QString error;
  {
    const test::FileSizeLimit limit(QFileInfo(path).size() + 20'000);
    ASSERT_TRUE(waitUntil(
        [&] {
          error = recorder.progress().error;
          return !error.isEmpty();
        },
        20'000));
  }
  EXPECT_TRUE(error.contains(QStringLiteral("full.mp4"))) << error.toStdString();
  const std::uint64_t whenFull = recorder.progress().packets;
  ASSERT_TRUE(waitUntil([&] { return recorder.progress().packets >= whenFull + 20; }, 20'000));
  EXPECT_EQ(recorder.progress().error, QString()) << "room again";
  const std::uint64_t packets = recorder.progress().packets;
  ASSERT_EQ(recorder.closeFile(), QString());

  const test::FfprobeStream stream = Ffprobe(path);
  ASSERT_TRUE(stream.ok) << stream.errors.toStdString();
  EXPECT_EQ(stream.readFrames, static_cast<int>(packets)) << "nothing lost while the disk was full";
}

TEST_F(CameraStreamRecorderTest, AMainStreamThatNeverComesIsToldOnce) {
  GstCameraStreamRecorder recorder;
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();  // nothing listens there now
  recorder.watch(cameraAt(QStringLiteral("rtsp://127.0.0.1:%1/main").arg(port)), 1);
  QString error;
  ASSERT_TRUE(waitUntil(
      [&] {
        error = recorder.progress().error;
        return !error.isEmpty();
      },
      15'000));
  EXPECT_TRUE(error.contains(QStringLiteral("Porch"))) << error.toStdString();
  test::runEventsFor(5000);  // tried again meanwhile
  EXPECT_EQ(recorder.progress().error, QString());
}

TEST_F(CameraStreamRecorderTest, ACameraThatSendsJpegIsRefusedWithItsReason) {
  ServerProcess server(QStringLiteral("rtsp_server.py"), {});
  GstCameraStreamRecorder recorder;
  recorder.watch(cameraAt(rtspUrl(server, QStringLiteral("jpeg"))), 1);
  QString error;
  ASSERT_TRUE(waitUntil(
      [&] {
        error = recorder.progress().error;
        return !error.isEmpty();
      },
      15'000));
  EXPECT_TRUE(error.contains(QStringLiteral("Porch"))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("Motion-JPEG"))) << error.toStdString();
}

// The recorder's connection to an RTSPS camera carries the camera's pin:
// refused without it, with the certificate named; recorded with it.
TEST_F(CameraStreamRecorderTest, AnRtspsCameraIsRecordedThroughItsPinnedCertificate) {
  TempDir tls;
  ServerProcess server(QStringLiteral("rtsp_server.py"), {QStringLiteral("--tls"), tls.path()});
  NetworkCamera camera = cameraAt(QStringLiteral("rtsps://127.0.0.1:%1/h264").arg(server.port()));
  {
    GstCameraStreamRecorder recorder;
    recorder.watch(camera, 1);
    QString error;
    ASSERT_TRUE(waitUntil(
        [&] {
          error = recorder.progress().error;
          return !error.isEmpty();
        },
        15'000));
    EXPECT_EQ(error, QStringLiteral("The camera \"Porch\" cannot be opened.\nThe certificate of "
                                    "the server \"127.0.0.1:%1\" is not trusted.")
                         .arg(server.port()));
  }
  camera.certSha256 = test::certificateFileSha256(tls.path(QStringLiteral("cert.pem")));
  GstCameraStreamRecorder recorder;
  recorder.watch(camera, 1);
  const QString path = dir_.path(QStringLiteral("pinned.mp4"));
  ASSERT_EQ(recorder.openFile(path), QString());
  recorder.startWriting();
  QString error;
  EXPECT_TRUE(waitUntil(
      [&] {
        const CameraStreamRecorder::Progress progress = recorder.progress();
        error += progress.error;
        return progress.packets > 0;
      },
      15'000));
  EXPECT_EQ(error, QString());
  ASSERT_EQ(recorder.closeFile(), QString());
  EXPECT_TRUE(Ffprobe(path).ok);
}

// The ring on its own, with packets made here: what it keeps always begins
// with a key frame and reaches back at least the time asked for.
TEST(CameraPacketRingTest, KeepsWholeGroupsReachingBackTheTimeAsked) {
  struct Case {
    GstClockTime keep;
    std::size_t cap;
    std::size_t keptPackets;  // after 100 packets, 10 a second, a key frame every 20
    bool capped;
  };
  const Case cases[] = {
      {0, std::size_t{1} << 20, 20, false},               // only the running group
      {2 * GST_SECOND, std::size_t{1} << 20, 40, false},  // 2 s back: the group before too
      {GST_SECOND, std::size_t{1} << 20, 20, false},      // 1 s back is still the running group
      {10 * GST_SECOND, std::size_t{1} << 20, 100, false},
      {10 * GST_SECOND, 3000, 60, true},  // 1000 bytes a group: the cap wins
  };
  for (const Case& c : cases) {
    gst::CameraPacketRing ring(c.cap);
    ring.setKeepTime(c.keep);
    bool capped = false;
    // A picture before the first key frame cannot be kept.
    GstBuffer* early = gst_buffer_new_allocate(nullptr, 50, nullptr);
    GST_BUFFER_FLAG_SET(early, GST_BUFFER_FLAG_DELTA_UNIT);
    EXPECT_EQ(ring.add(early), gst::CameraPacketRing::Added::kSkipped);
    gst_buffer_unref(early);
    for (int i = 0; i < 100; ++i) {
      GstBuffer* packet = gst_buffer_new_allocate(nullptr, 50, nullptr);
      GST_BUFFER_PTS(packet) = static_cast<GstClockTime>(i) * GST_SECOND / 10;
      if (i % 20 != 0) {
        GST_BUFFER_FLAG_SET(packet, GST_BUFFER_FLAG_DELTA_UNIT);
      }
      capped = ring.add(packet) == gst::CameraPacketRing::Added::kCapped || capped;
      gst_buffer_unref(packet);
    }
    const std::vector<GstBuffer*> kept = ring.packets();
    EXPECT_EQ(kept.size(), c.keptPackets) << "keep " << c.keep << " cap " << c.cap;
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(gst::isKeyFrame(kept.front()));
    EXPECT_EQ(capped, c.capped);
    if (!c.capped) {
      EXPECT_GE(ring.span(), std::min(c.keep, GstClockTime{99} * GST_SECOND / 10));
    }
  }
}

}  // namespace
}  // namespace vigilor

namespace vigilor {
namespace {

// The camera's clock on its own, with RTP times made here (90 kHz, 15
// pictures a second: 6000 ticks apart): the times follow the RTP times
// whatever the arrivals did, across the 32-bit wrap, and a camera that
// restarts its stream goes on from the last time.
TEST(RtpCameraClockTest, TimesPacketsByTheirRtpTimes) {
  constexpr GstClockTime kMs = GST_MSECOND;
  constexpr GstClockTime kPicture = 66'666'666;  // 6000 ticks, rounded down
  constexpr GstClockTime kNone = GST_CLOCK_TIME_NONE;
  struct Packet {
    std::uint32_t rtp;
    GstClockTime arrival;
    GstClockTime expected;
  };
  struct Case {
    const char* what;
    std::uint32_t rate;
    std::vector<Packet> packets;
  };
  const Case cases[] = {
      {"arrivals in bursts",
       90'000,
       {{0, 1000 * kMs, 1000 * kMs},
        {6000, 1001 * kMs, 1000 * kMs + kPicture},
        {12'000, 1002 * kMs, 1000 * kMs + 133'333'333},
        {18'000, 1400 * kMs, 1200 * kMs}}},
      {"the packets of one picture share its time",
       90'000,
       {{6000, 50 * kMs, 50 * kMs},
        {6000, 51 * kMs, 50 * kMs},
        {12'000, 52 * kMs, 50 * kMs + kPicture}}},
      {"across the wrap of the RTP time",
       90'000,
       {{0xFFFF'FFFFU - 5999, 10 * kMs, 10 * kMs},
        {0, 11 * kMs, 10 * kMs + kPicture},
        {6000, 12 * kMs, 10 * kMs + 133'333'333}}},
      {"a picture sent before one it comes after",
       90'000,
       {{0, 0, 0}, {12'000, 10 * kMs, 133'333'333}, {6000, 11 * kMs, kPicture}}},
      {"no arrival time: from 0", 90'000, {{777, kNone, 0}, {6777, kNone, kPicture}}},
      {"a restarted stream goes on by a picture when it comes at once",
       90'000,
       {{900'000, 100 * kMs, 100 * kMs},
        {906'000, 101 * kMs, 100 * kMs + kPicture},
        {12, 102 * kMs, 100 * kMs + 2 * kPicture},
        {6012, 103 * kMs, 100 * kMs + 3 * kPicture}}},
      {"a jump ahead goes on by the time that passed",
       90'000,
       {{0, 100 * kMs, 100 * kMs}, {90'000 * 60, 10'100 * kMs, 10'100 * kMs}}},
      {"not RTP: times as they came", 0, {{0, 5 * kMs, 5 * kMs}, {6000, 7 * kMs, 7 * kMs}}},
  };
  for (const Case& c : cases) {
    gst::RtpCameraClock clock;
    clock.setClockRate(c.rate);
    for (std::size_t i = 0; i < c.packets.size(); ++i) {
      const Packet& packet = c.packets[i];
      EXPECT_EQ(clock.timeOf(packet.rtp, packet.arrival), packet.expected)
          << c.what << ", packet " << i;
    }
  }
}

}  // namespace
}  // namespace vigilor
