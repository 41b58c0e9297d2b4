#pragma once

#include "VideoWriter.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace vigilor {

class LibJpegFrameEncoder;

// AVI 2.0 (OpenDML) files: a first `RIFF AVI ` part with the legacy idx1,
// then `RIFF AVIX` parts, all indexed through an `indx` super index and
// `ix00` chunks, so a recording can run for days and past 4 GiB.
//
// Crash safety: frames are appended behind the last committed point. At least
// once a second of frames (and on close) an index chunk for them is written,
// flushed to disk, and only then do the size and count fields in the headers
// move forward to include it. A reader therefore never meets a size that
// points past the data, whenever the program stops.
class OpenDmlAviWriter final : public VideoWriter {
 public:
  struct Limits {
    // A part is closed, and the next one begun, before it would grow past
    // this size. The first part's idx1 then covers the first part only.
    std::uint64_t partBytes = std::uint64_t{1} << 30;
    // Frames one index chunk covers before the next one is begun; the chunk
    // of the newest frames is rewritten at each commit.
    std::uint32_t framesPerIndexChunk = 4096;
    // Index chunks the super index in the header can list.
    std::uint32_t superIndexCapacity = 16384;
    // Flush committed data to the disk before the headers point at it.
    bool syncToDisk = true;
  };

  OpenDmlAviWriter();
  explicit OpenDmlAviWriter(const Limits& limits);
  ~OpenDmlAviWriter() override;
  OpenDmlAviWriter(const OpenDmlAviWriter&) = delete;
  OpenDmlAviWriter& operator=(const OpenDmlAviWriter&) = delete;

  QString open(const QString& path) override;
  QString createStream(const VideoStreamInfo& info) override;
  QString setFormat(const QByteArray& bitmapInfo, const CompressionChoice& compression) override;
  bool fitsFormat(const QImage& frame) const override;
  QString writeFrame(std::uint32_t position, const QImage& frame) override;
  QString flush() override;
  QString close() override;
  bool isOpen() const override { return fd_ >= 0; }

 private:
  struct IndexEntry {
    std::uint64_t chunkAt = 0;  // absolute offset of the chunk's header
    std::uint32_t size = 0;     // data bytes
    bool key = false;
  };
  struct SuperEntry {
    std::uint64_t chunkAt = 0;
    std::uint32_t chunkBytes = 0;
    std::uint32_t duration = 0;
  };

  QString writeHeader();
  QString appendChunk(const char* id, const unsigned char* data, std::size_t size, bool key);
  QString appendDibFrame(const QImage& frame);
  QString commit();
  QString startNextPart();
  QString writeIdx1();
  QString patchHeaders();
  QString writeAt(std::uint64_t offset, const void* data, std::size_t size);
  QString systemError(int error) const;

  Limits limits_;
  std::unique_ptr<LibJpegFrameEncoder> encoder_;
  int fd_ = -1;
  QString path_;
  VideoStreamInfo info_;
  bool haveStream_ = false;
  bool haveFormat_ = false;
  CompressionChoice compression_;
  QByteArray format_;  // the strf bytes as stored
  int width_ = 0;
  int height_ = 0;
  bool bottomUp_ = true;
  std::uint32_t dibRowBytes_ = 0;
  char chunkId_[4] = {};

  // Where the header's fields live.
  std::uint64_t avihTotalFramesAt_ = 0;
  std::uint64_t strhLengthAt_ = 0;
  std::uint64_t indxAt_ = 0;  // the chunk's data
  std::uint64_t dmlhTotalFramesAt_ = 0;

  std::uint64_t partAt_ = 0;      // the current part's "RIFF"
  std::uint64_t moviListAt_ = 0;  // its "LIST" of "movi"
  bool inFirstPart_ = true;
  bool betweenParts_ = false;  // the first part is closed, the next not begun
  std::uint64_t end_ = 0;      // where the next chunk goes

  std::uint32_t samples_ = 0;  // next position
  std::uint32_t firstPartSamples_ = 0;
  std::vector<IndexEntry> firstPartIndex_;  // for idx1
  std::vector<IndexEntry> chunkIndex_;      // the newest index chunk's frames
  std::size_t committedInChunk_ = 0;
  std::vector<SuperEntry> superIndex_;
  bool chunkListed_ = false;  // the newest index chunk has its super index slot
  std::chrono::steady_clock::time_point lastCommit_;
};

}  // namespace vigilor
