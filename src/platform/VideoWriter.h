#pragma once

#include "CompressionChoice.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace vigilor {

// Whether a video file of this name is H.264 in MP4 (a name ending in
// ".mp4", in any case) rather than AVI.
inline bool IsMp4VideoFile(const QString& path) {
  return path.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive);
}

// The stream header values a recording fixes for its file.
struct VideoStreamInfo {
  std::uint32_t rate = 0;  // frames per second (the scale is 1)
  std::uint32_t suggestedBufferSize = 0;
  int frameWidth = 0;  // the frame rectangle is (0, 0, width, height)
  int frameHeight = 0;
};

// Writes one video file (AVI, or H.264 in MP4) with one video stream, in
// the order a recording needs: open, createStream, setFormat, then
// writeFrame per frame, and close. Every call but fitsFormat returns an
// empty text on success and otherwise the reason. The file stays readable
// while it grows: what was written up to about a second ago can be played
// even if the program dies.
class VideoWriter {
 public:
  virtual ~VideoWriter() = default;

  // Creates the file, replacing one of that name. Closes a file still open.
  virtual QString open(const QString& path) = 0;
  virtual QString createStream(const VideoStreamInfo& info) = 0;
  // `bitmapInfo` is the BITMAPINFOHEADER of the uncompressed frames (24-bit
  // BI_RGB), followed by a colour table if any; `compression` says how they
  // are stored.
  virtual QString setFormat(const QByteArray& bitmapInfo, const CompressionChoice& compression) = 0;

  // Whether `frame` has the format's size and pixel layout.
  virtual bool fitsFormat(const QImage& frame) const = 0;
  // Stores `frame` (Format_BGR888, as fitsFormat requires) as the sample at
  // `position`, a key frame. Positions are written in rising order; skipped
  // ones are recorded as empty samples. On failure nothing is counted and
  // the same position may be tried again. A writer that encodes in the
  // background drops a frame it has no room for, so the frame tick never
  // waits; that position stays empty.
  virtual QString writeFrame(std::uint32_t position, const QImage& frame) = 0;
  // Waits, for a few seconds at most, until the next frame would not be
  // dropped: for a burst of frames that must all be kept. Writers that
  // write at once have nothing to wait for.
  virtual void waitForRoom() {}

  // Makes every frame written so far readable now, as close() would, and
  // keeps the file open for more. Harmless when nothing is open.
  virtual QString flush() = 0;
  // Finishes and closes the file. Harmless when nothing is open.
  virtual QString close() = 0;
  virtual bool isOpen() const = 0;
};

}  // namespace vigilor
