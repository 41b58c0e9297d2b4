/*
 * Inspects the video files that tests write, from outside the writer. ffprobe and
 * gst-discoverer-1.0 run as child processes, and their JSON or text output is parsed. A GStreamer
 * pipeline decodes frames in process, so FrameNumber can tell which NumberedFrame each picture
 * was. GstDecodeAll and GstSeekAndShow share MakePipeline, which picks the demuxer by extension
 * and hands back a sink reference the caller must unref. They also share ToFrame, which copies
 * each sample into a QImage. TopLevelChunks walks the RIFF chunk headers straight from the file's
 * bytes.
 */
#include "AviReaders.h"

#include "AviFrames.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <memory>

namespace vigilor::test {

// Asks for the first video stream's fields, decoding every frame to count them, plus each packet's
// pts and flags, all as JSON.
FfprobeStream Ffprobe(const QString& path) {
  FfprobeStream result;
  QProcess probe;
  probe.start(
      QStringLiteral("ffprobe"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
       QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
       QStringLiteral("stream=codec_name,codec_tag_string,width,height,r_frame_rate,pix_fmt,"
                      "duration,nb_read_frames:packet=pts,flags"),
       QStringLiteral("-of"), QStringLiteral("json"), path});
  // After 60 s the process is killed and waited for, so none is left running. The result then only
  // carries the error text.
  if (!probe.waitForFinished(60'000)) {
    probe.kill();
    probe.waitForFinished();
    result.errors = QStringLiteral("ffprobe did not finish");
    return result;
  }
  result.errors = QString::fromUtf8(probe.readAllStandardError());
  const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
  const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
  // With no stream, the function returns before ok is set to true, keeping whatever the probe
  // wrote to stderr.
  if (streams.isEmpty()) {
    return result;
  }
  const QJsonObject s = streams.first().toObject();
  result.ok = true;
  result.codecName = s.value(QStringLiteral("codec_name")).toString();
  result.codecTag = s.value(QStringLiteral("codec_tag_string")).toString();
  result.width = s.value(QStringLiteral("width")).toInt();
  result.height = s.value(QStringLiteral("height")).toInt();
  result.frameRate = s.value(QStringLiteral("r_frame_rate")).toString();
  result.pixelFormat = s.value(QStringLiteral("pix_fmt")).toString();
  // ffprobe gives duration and nb_read_frames as strings. A missing one falls back to "-1" and so
  // becomes -1.
  result.duration = s.value(QStringLiteral("duration")).toString(QStringLiteral("-1")).toDouble();
  result.readFrames =
      s.value(QStringLiteral("nb_read_frames")).toString(QStringLiteral("-1")).toInt();
  // Starts true, and any packet whose flags do not begin with 'K' clears it. With no packets it
  // stays true. Key packets' pts are also kept apart, and a missing pts is stored as -1.
  result.allPacketsKey = true;
  for (const QJsonValue& p : root.value(QStringLiteral("packets")).toArray()) {
    const QJsonObject packet = p.toObject();
    result.packetPts.push_back(packet.value(QStringLiteral("pts")).toInteger(-1));
    if (packet.value(QStringLiteral("flags")).toString().startsWith(QLatin1Char('K'))) {
      result.keyPacketPts.push_back(result.packetPts.back());
    } else {
      result.allPacketsKey = false;
    }
  }
  return result;
}

double GstDiscoveredSeconds(const QString& path) {
  QProcess discoverer;
  discoverer.start(QStringLiteral("gst-discoverer-1.0"), {path});
  if (!discoverer.waitForFinished(60'000)) {
    discoverer.kill();
    discoverer.waitForFinished();
    return -1;
  }
  // It exits 0 whatever it found: only its text tells.
  static const QRegularExpression kDuration(
      QStringLiteral(R"(Duration: (\d+):(\d\d):(\d\d\.\d+))"));
  const QRegularExpressionMatch match =
      kDuration.match(QString::fromUtf8(discoverer.readAllStandardOutput()));
  if (!match.hasMatch()) {
    return -1;
  }
  // For example, "Duration: 0:00:02.500000000" gives 0*3600 + 0*60 + 2.5 = 2.5 seconds. A timeout
  // or a missing line gives -1.
  return match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 +
         match.captured(3).toDouble();
}

// ffmpeg says so for each fragment it reads whose time it took from the
// index; counting the packets makes it read them all.
std::vector<std::int64_t> FfmpegIndexedFragmentTimes(const QString& path) {
  // The trace log level is needed for the fragment-index messages to appear on stderr. A timeout
  // gives an empty list.
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("trace"), QStringLiteral("-use_mfra_for"),
               QStringLiteral("pts"), QStringLiteral("-count_packets"), path});
  if (!probe.waitForFinished(60'000)) {
    probe.kill();
    probe.waitForFinished();
    return {};
  }
  static const QRegularExpression kFound(QStringLiteral(R"(found mfra time (\d+))"));
  std::vector<std::int64_t> times;
  QRegularExpressionMatchIterator found =
      kFound.globalMatch(QString::fromUtf8(probe.readAllStandardError()));
  while (found.hasNext()) {
    times.push_back(found.next().captured(1).toLongLong());
  }
  return times;
}

namespace {

// An element must be brought to the NULL state before its last reference goes, or GStreamer warns
// and may leak its resources.
struct GstUnref {
  void operator()(GstElement* e) const {
    gst_element_set_state(e, GST_STATE_NULL);
    gst_object_unref(e);
  }
};
using Pipeline = std::unique_ptr<GstElement, GstUnref>;

Pipeline MakePipeline(const QString& path, GstAppSink** sink, QString* error) {
  if (!gst_is_initialized()) {
    gst_init(nullptr, nullptr);
  }
  // Files ending in .mp4 in any case use qtdemux, and all others use avidemux.
  const QString demuxer = path.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive)
                              ? QStringLiteral("qtdemux")
                              : QStringLiteral("avidemux");
  // BGR caps give rows laid out as QImage::Format_BGR888 expects. sync=false lets samples be
  // pulled as fast as they decode instead of at playback speed.
  const QString description =
      QStringLiteral(
          "filesrc name=src ! %1 ! decodebin ! videoconvert ! "
          "capsfilter caps=\"video/x-raw,format=BGR\" ! appsink name=sink sync=false")
          .arg(demuxer);
  GError* parseError = nullptr;
  GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &parseError);
  if (!pipeline) {
    if (error) *error = QString::fromUtf8(parseError ? parseError->message : "parse failed");
    g_clear_error(&parseError);
    return nullptr;
  }
  // Owning the pipeline from here frees it on every later return.
  Pipeline owned(pipeline);
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  // The location is set as a property rather than in the description, so spaces or quotes in the
  // path are never parsed. encodeName gives the file system's encoding.
  g_object_set(src, "location", QFile::encodeName(path).constData(), nullptr);
  gst_object_unref(src);
  *sink = GST_APP_SINK(gst_bin_get_by_name(GST_BIN(pipeline), "sink"));
  return owned;
}

// Builds a DecodedFrame from one sample, with width and height from its caps and pts -1 when the
// buffer has none.
DecodedFrame ToFrame(GstSample* sample) {
  DecodedFrame frame;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
  int width = 0;
  int height = 0;
  gst_structure_get_int(caps, "width", &width);
  gst_structure_get_int(caps, "height", &height);
  frame.ptsNs =
      GST_BUFFER_PTS_IS_VALID(buffer) ? static_cast<std::int64_t>(GST_BUFFER_PTS(buffer)) : -1;
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    // Rows are padded to a multiple of 4 bytes. For example, width 64 gives 192 bytes and width 10
    // gives 30, rounded up to 32.
    const qsizetype stride = (width * 3 + 3) & ~3;
    // The picture is only made when the mapped data covers every row, so a short buffer leaves the
    // frame without a picture.
    if (static_cast<qsizetype>(map.size) >= stride * height) {
      const QImage picture(map.data, width, height, stride, QImage::Format_BGR888);
      frame.number = FrameNumber(picture);
      // The QImage above only points into the mapped buffer, which is unmapped next, so a copy is
      // kept.
      frame.picture = picture.copy();
    }
    gst_buffer_unmap(buffer, &map);
  }
  return frame;
}

// Pops every queued error message and joins their texts, with nothing between them.
QString BusError(GstElement* pipeline) {
  GstBus* bus = gst_element_get_bus(pipeline);
  QString text;
  while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
    GError* err = nullptr;
    gst_message_parse_error(message, &err, nullptr);
    text += QString::fromUtf8(err->message);
    g_clear_error(&err);
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  return text;
}

}  // namespace

std::vector<DecodedFrame> GstDecodeAll(const QString& path, QString* error) {
  std::vector<DecodedFrame> frames;
  GstAppSink* sink = nullptr;
  Pipeline pipeline = MakePipeline(path, &sink, error);
  if (!pipeline) {
    return frames;
  }
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  // Stops when no sample comes, either at end of stream or after 10 s without one.
  while (GstSample* sample = gst_app_sink_try_pull_sample(sink, 10 * GST_SECOND)) {
    frames.push_back(ToFrame(sample));
    gst_sample_unref(sample);
  }
  // Stopping without end of stream counts as an error and is reported with whatever errors the bus
  // holds.
  if (error && !gst_app_sink_is_eos(sink)) {
    *error = QStringLiteral("no end of stream: ") + BusError(pipeline.get());
  }
  gst_object_unref(sink);
  return frames;
}

// Pauses the pipeline and waits for preroll, then flush-seeks to the key frame at or before the
// position. It waits again and takes the new preroll sample as the frame shown. On failure it
// returns a default DecodedFrame.
DecodedFrame GstSeekAndShow(const QString& path, std::int64_t positionNs, QString* error) {
  GstAppSink* sink = nullptr;
  Pipeline pipeline = MakePipeline(path, &sink, error);
  if (!pipeline) {
    return {};
  }
  DecodedFrame shown;
  gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  if (gst_element_get_state(pipeline.get(), nullptr, nullptr, 10 * GST_SECOND) ==
          GST_STATE_CHANGE_SUCCESS &&
      gst_element_seek_simple(
          pipeline.get(), GST_FORMAT_TIME,
          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT |
                                    GST_SEEK_FLAG_SNAP_BEFORE),
          positionNs) &&
      gst_element_get_state(pipeline.get(), nullptr, nullptr, 10 * GST_SECOND) ==
          GST_STATE_CHANGE_SUCCESS) {
    if (GstSample* sample = gst_app_sink_try_pull_preroll(sink, 10 * GST_SECOND)) {
      shown = ToFrame(sample);
      gst_sample_unref(sample);
    }
  } else if (error) {
    *error = QStringLiteral("seek failed: ") + BusError(pipeline.get());
  }
  gst_object_unref(sink);
  return shown;
}

// Lists each top-level chunk as its 4-byte id, a space, then the 4 bytes after the size, which is
// the list type for RIFF and LIST and simply the first data bytes otherwise.
QStringList TopLevelChunks(const QString& path) {
  QStringList chunks;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return chunks;
  }
  qint64 at = 0;
  // Stops once fewer than 12 bytes remain, so a shorter final chunk is not listed.
  while (at + 12 <= file.size()) {
    file.seek(at);
    const QByteArray header = file.read(12);
    const auto size = static_cast<qint64>(static_cast<std::uint8_t>(header[4])) |
                      static_cast<qint64>(static_cast<std::uint8_t>(header[5])) << 8 |
                      static_cast<qint64>(static_cast<std::uint8_t>(header[6])) << 16 |
                      static_cast<qint64>(static_cast<std::uint8_t>(header[7])) << 24;
    chunks << QString::fromLatin1(header.left(4) + ' ' + header.mid(8, 4));
    // The size is little-endian, and odd sizes are padded by one byte. For example, size 5 at
    // offset 0 puts the next header at 8 + 5 + 1 = 14.
    at += 8 + size + (size % 2);
  }
  return chunks;
}

}  // namespace vigilor::test
