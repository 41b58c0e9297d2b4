/*
 * Writes one video stream, either raw 24-bit DIB frames or Motion-JPEG, into an OpenDML AVI file,
 * with positioned writes at the offset end_. Calls go open(), createStream(), setFormat() (which
 * writes the whole header with room for the super index), then writeFrame() for each frame, and
 * finally flush() or close(). Each frame is appended as a chunk and listed in chunkIndex_.
 * commit() writes that list as an ix00 index behind the frames, points a super index slot at it,
 * and patches sizes and frame counts. When a part would exceed partBytes, the first part gets an
 * idx1 and a new AVIX part begins.
 */
#include "OpenDmlAviWriter.h"

#include "LibJpegFrameEncoder.h"
#include "NativeFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vigilor {

namespace {

constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAvifIsInterleaved = 0x100;
constexpr std::uint32_t kAviifKeyframe = 0x10;
constexpr std::uint32_t kIndexNotKeyframe = 0x80000000U;
constexpr std::uint32_t kBitmapInfoHeaderBytes = 40;
constexpr std::size_t kDmlhBytes = 248;
constexpr std::size_t kIndexHeaderBytes = 24;
constexpr std::size_t kSuperEntryBytes = 16;
constexpr std::uint64_t kLargestPart = 0xFFFF0000ULL;
// pwritev takes at most IOV_MAX buffers per call, so longer lists go out in batches of up to this
// many.
constexpr std::size_t kMaxIovecs = std::min<std::size_t>(IOV_MAX, 1024);

// Little-endian fields appended to a byte array; offsets are remembered by
// the caller through size().
class Bytes {
 public:
  void u8(std::uint8_t v) { data_.append(static_cast<char>(v)); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  // Low half first: u32(0x12345678) appends the bytes 78 56 34 12.
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void fourcc(const char* id) { data_.append(id, 4); }
  void zeros(std::size_t count) { data_.append(static_cast<qsizetype>(count), '\0'); }
  void bytes(const QByteArray& b) { data_.append(b); }
  std::uint64_t size() const { return static_cast<std::uint64_t>(data_.size()); }
  // Sets the 32-bit value at `at`, for sizes known only later.
  void patch32(std::uint64_t at, std::uint32_t v) {
    // `at` must lie at least four bytes before the end; it comes from a size() taken before the
    // placeholder u32(0).
    for (int i = 0; i < 4; ++i) {
      data_[static_cast<qsizetype>(at) + i] = static_cast<char>(v >> (8 * i));
    }
  }
  const QByteArray& data() const { return data_; }

 private:
  QByteArray data_;
};

std::array<unsigned char, 4> Le32(std::uint32_t v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

// Builds the value from the highest byte down and reads b[at] to b[at+3]. The caller must ensure
// the array is long enough, as setFormat does against 40 bytes.
std::uint32_t ReadLe32(const QByteArray& b, int at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  }
  return v;
}

// Saturates instead of wrapping: 2^32 + 5 becomes 0xFFFFFFFF.
std::uint32_t Clamp32(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFULL));
}

// Writes every byte of `iov` at `offset`, going on after short writes and
// signals. Returns 0 or the errno of the failure.
int WriteVectorAt(int fd, std::uint64_t offset, iovec* iov, std::size_t count) {
  // Changes the caller's iov array: after a short write, fully written buffers are skipped and the
  // next one is advanced. For example, with lengths 8, 100 and 1 and 50 bytes written, the first
  // buffer is skipped, left is 42, and the second now starts 42 bytes in with 58 to go.
  while (count > 0) {
    const int batch = static_cast<int>(std::min(count, kMaxIovecs));
    const ssize_t written = ::pwritev(fd, iov, batch, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    // A zero-byte write would make the loop spin forever, so it is reported as EIO.
    if (written == 0) {
      return EIO;
    }
    offset += static_cast<std::uint64_t>(written);
    auto left = static_cast<std::size_t>(written);
    while (count > 0 && left >= iov->iov_len) {
      left -= iov->iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      iov->iov_base = static_cast<char*>(iov->iov_base) + left;
      iov->iov_len -= left;
    }
  }
  return 0;
}

}  // namespace

OpenDmlAviWriter::OpenDmlAviWriter() : OpenDmlAviWriter(Limits{}) {}

OpenDmlAviWriter::OpenDmlAviWriter(const Limits& limits)
    : limits_(limits), encoder_(std::make_unique<LibJpegFrameEncoder>()) {
  // Out-of-range limits are clamped rather than refused. partBytes is kept within 1 to
  // kLargestPart, and a zero index chunk size or super index capacity becomes 1.
  limits_.partBytes = std::clamp<std::uint64_t>(limits_.partBytes, 1, kLargestPart);
  limits_.framesPerIndexChunk = std::max<std::uint32_t>(limits_.framesPerIndexChunk, 1);
  limits_.superIndexCapacity = std::max<std::uint32_t>(limits_.superIndexCapacity, 1);
}

OpenDmlAviWriter::~OpenDmlAviWriter() { close(); }

QString OpenDmlAviWriter::systemError(int error) const {
  return QStringLiteral("Unable to write %1: %2")
      .arg(path_, QString::fromLocal8Bit(std::strerror(error)));
}

QString OpenDmlAviWriter::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
  iovec iov{const_cast<void*>(data), size};
  const int error = WriteVectorAt(fd_, offset, &iov, 1);
  return error == 0 ? QString() : systemError(error);
}

QString OpenDmlAviWriter::open(const QString& path) {
  // Any file already open is finished and closed first, and O_TRUNC starts the new one empty.
  // path_ is set before the attempt so that later messages name the file.
  close();
  path_ = path;
  fd_ = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    return QStringLiteral("Unable to create %1: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  return {};
}

QString OpenDmlAviWriter::createStream(const VideoStreamInfo& info) {
  if (fd_ < 0) {
    return QStringLiteral("No file is open.");
  }
  // A zero rate would divide by zero in writeHeader's microseconds per frame.
  if (info.rate == 0 || info.frameWidth <= 0 || info.frameHeight <= 0) {
    return QStringLiteral("The stream needs a frame rate and a frame size.");
  }
  info_ = info;
  haveStream_ = true;
  return {};
}

QString OpenDmlAviWriter::setFormat(const QByteArray& bitmapInfo,
                                    const CompressionChoice& compression) {
  // The format can be set only after createStream() and only once per stream.
  if (!haveStream_ || haveFormat_) {
    return QStringLiteral("The stream cannot take a format now.");
  }
  if (bitmapInfo.size() < static_cast<qsizetype>(kBitmapInfoHeaderBytes)) {
    return QStringLiteral("The frame format is incomplete.");
  }
  // BITMAPINFOHEADER layout: biWidth at 4, biHeight at 8, biPlanes and biBitCount packed at 12,
  // and biCompression at 16.
  const auto width = static_cast<std::int32_t>(ReadLe32(bitmapInfo, 4));
  const auto height = static_cast<std::int32_t>(ReadLe32(bitmapInfo, 8));
  const std::uint32_t bitsAndPlanes = ReadLe32(bitmapInfo, 12);
  const std::uint32_t bitCount = bitsAndPlanes >> 16;
  const std::uint32_t biCompression = ReadLe32(bitmapInfo, 16);
  // A negative biHeight marks top-down rows. INT32_MIN is refused because negating it has no
  // positive result to use as the height.
  if (width <= 0 || height == 0 || height == INT32_MIN || bitCount != 24 || biCompression != 0) {
    return QStringLiteral("Only 24-bit uncompressed frames can be recorded.");
  }
  if (compression.codec != VideoCodec::kUncompressed &&
      compression.codec != VideoCodec::kMotionJpeg) {
    return QStringLiteral("The compression format is not supported.");
  }
  width_ = width;
  height_ = height < 0 ? -height : height;
  bottomUp_ = height > 0;
  // DIB rows are padded to four bytes: a width of 641 gives 1923 bytes, and (1923 + 3) & ~3 =
  // 1924.
  dibRowBytes_ = (static_cast<std::uint32_t>(width_) * 3 + 3) & ~3U;
  compression_ = compression;
  compression_.quality = std::clamp(compression.quality, 1, 100);
  format_ = bitmapInfo;
  // Compressed frames go into "00dc" chunks and raw DIB frames into "00db". The stored format is a
  // copy with biCompression set to MJPG and biHeight made positive.
  if (compression_.codec == VideoCodec::kMotionJpeg) {
    std::memcpy(chunkId_, "00dc", 4);
    // The frames are JPEG pictures now; the size stays the frame's.
    const auto mjpg = Le32(0x47504A4D);  // "MJPG"
    format_.replace(16, 4, reinterpret_cast<const char*>(mjpg.data()), 4);
    const auto rows = Le32(static_cast<std::uint32_t>(height_));
    format_.replace(8, 4, reinterpret_cast<const char*>(rows.data()), 4);
  } else {
    std::memcpy(chunkId_, "00db", 4);
  }
  // The header is written before haveFormat_ is set, so a failed write leaves writeFrame()
  // refusing frames.
  if (QString error = writeHeader(); !error.isEmpty()) {
    return error;
  }
  haveFormat_ = true;
  lastCommit_ = std::chrono::steady_clock::now();
  return {};
}

// Builds the RIFF header in memory with zero placeholders for sizes and counts, and records the
// offsets that patchHeaders() fills in later. The header is written at offset 0 and becomes the
// first part.
QString OpenDmlAviWriter::writeHeader() {
  const bool mjpeg = compression_.codec == VideoCodec::kMotionJpeg;
  Bytes h;
  h.fourcc("RIFF");
  h.u32(0);
  h.fourcc("AVI ");

  h.fourcc("LIST");
  const std::uint64_t hdrlSizeAt = h.size();
  h.u32(0);
  h.fourcc("hdrl");

  h.fourcc("avih");
  h.u32(56);
  // Microseconds per frame, e.g. 1,000,000 / 25 = 40,000. The bytes per second that follows is
  // clamped to 32 bits.
  h.u32(1'000'000 / info_.rate);
  h.u32(Clamp32(std::uint64_t{info_.suggestedBufferSize} * info_.rate));
  h.u32(0);  // padding granularity
  h.u32(kAvifHasIndex | kAvifIsInterleaved);
  avihTotalFramesAt_ = h.size();
  h.u32(0);  // total frames of the first part
  h.u32(0);  // initial frames
  h.u32(1);  // streams
  h.u32(info_.suggestedBufferSize);
  h.u32(static_cast<std::uint32_t>(width_));
  h.u32(static_cast<std::uint32_t>(height_));
  h.zeros(16);

  h.fourcc("LIST");
  const std::uint64_t strlSizeAt = h.size();
  h.u32(0);
  h.fourcc("strl");

  h.fourcc("strh");
  h.u32(56);
  h.fourcc("vids");
  if (mjpeg) {
    h.fourcc("MJPG");
  } else {
    h.u32(0);
  }
  h.u32(0);  // flags
  h.u16(0);  // priority
  h.u16(0);  // language
  h.u32(0);  // initial frames
  // Scale 1 and rate info_.rate give info_.rate frames per second.
  h.u32(1);  // scale
  h.u32(info_.rate);
  h.u32(0);  // start
  strhLengthAt_ = h.size();
  h.u32(0);  // length, in samples
  h.u32(info_.suggestedBufferSize);
  h.u32(0);  // quality
  h.u32(0);  // sample size: one frame per sample
  h.u16(0);
  h.u16(0);
  h.u16(static_cast<std::uint16_t>(info_.frameWidth));
  h.u16(static_cast<std::uint16_t>(info_.frameHeight));

  h.fourcc("strf");
  h.u32(static_cast<std::uint32_t>(format_.size()));
  h.bytes(format_);
  if (format_.size() % 2 != 0) {
    h.u8(0);
  }

  // Every super index slot is reserved now, 16 bytes each, because nothing can be inserted into
  // the header later. A capacity of 32 gives 24 + 512 = 536 bytes.
  h.fourcc("indx");
  h.u32(static_cast<std::uint32_t>(kIndexHeaderBytes +
                                   kSuperEntryBytes * limits_.superIndexCapacity));
  indxAt_ = h.size();
  h.u16(4);  // longs per entry
  h.u8(0);   // sub type
  h.u8(0);   // AVI_INDEX_OF_INDEXES
  h.u32(0);  // entries in use
  h.fourcc(chunkId_);
  h.zeros(12);
  h.zeros(kSuperEntryBytes * limits_.superIndexCapacity);
  h.patch32(strlSizeAt, static_cast<std::uint32_t>(h.size() - strlSizeAt - 4));

  h.fourcc("LIST");
  // The odml list holds its 4-byte type, the 8-byte dmlh header and 248 bytes; patchHeaders()
  // writes the total frame count at the start of those 248 bytes.
  h.u32(4 + 8 + kDmlhBytes);
  h.fourcc("odml");
  h.fourcc("dmlh");
  h.u32(kDmlhBytes);
  dmlhTotalFramesAt_ = h.size();
  h.zeros(kDmlhBytes);
  h.patch32(hdrlSizeAt, static_cast<std::uint32_t>(h.size() - hdrlSizeAt - 4));

  // The movi list starts empty, with a size of 4 that covers only "movi"; patchHeaders() grows it
  // as chunks arrive.
  moviListAt_ = h.size();
  h.fourcc("LIST");
  h.u32(4);
  h.fourcc("movi");
  // The RIFF size at offset 4 counts everything after the first 8 bytes.
  h.patch32(4, static_cast<std::uint32_t>(h.size() - 8));

  partAt_ = 0;
  end_ = h.size();
  inFirstPart_ = true;
  return writeAt(0, h.data().constData(), static_cast<std::size_t>(h.data().size()));
}

bool OpenDmlAviWriter::fitsFormat(const QImage& frame) const {
  return haveFormat_ && !frame.isNull() && frame.format() == QImage::Format_BGR888 &&
         frame.width() == width_ && frame.height() == height_;
}

QString OpenDmlAviWriter::writeFrame(std::uint32_t position, const QImage& frame) {
  if (!haveFormat_ || fd_ < 0) {
    return QStringLiteral("The video stream is not ready.");
  }
  if (!fitsFormat(frame)) {
    return QStringLiteral("The frame does not match the video format.");
  }
  // `position` counts frames from the start of the stream. A position below samples_ is already
  // written and is refused.
  if (position < samples_) {
    return QStringLiteral("Position %1 of the video stream is already written.").arg(position);
  }
  const bool mjpeg = compression_.codec == VideoCodec::kMotionJpeg;
  if (mjpeg) {
    QString error = encoder_->encode(frame.constBits(), width_, height_, frame.bytesPerLine(),
                                     compression_.quality);
    if (!error.isEmpty()) {
      return error;
    }
  }
  const std::uint64_t dataBytes =
      mjpeg ? encoder_->size() : std::uint64_t{dibRowBytes_} * static_cast<std::uint64_t>(height_);
  // Each skipped position costs an 8-byte empty chunk header.
  const std::uint64_t gapBytes = std::uint64_t{8} * (position - samples_);
  // The movi list header takes 12 bytes, so a part holds data only past moviListAt_ + 12. An empty
  // part always takes the frame, so a frame larger than partBytes is still written.
  const bool partHasData = end_ > moviListAt_ + 12;
  // Example: partBytes 1000, a part at 0, end_ 900 and a 200-byte frame give 900 + 8 + 200 = 1108
  // > 1000, so a new part starts. betweenParts_ marks a part already closed whose successor's
  // header failed to write; that write is retried here.
  if (betweenParts_ ||
      (partHasData && end_ + gapBytes + 8 + dataBytes - partAt_ > limits_.partBytes)) {
    if (QString error = startNextPart(); !error.isEmpty()) {
      return error;
    }
  }
  // A new index chunk needs a free super index slot; frames joining a chunk that is already listed
  // do not.
  if (!chunkListed_ && superIndex_.size() >= limits_.superIndexCapacity) {
    return QStringLiteral("The video file %1 cannot index more frames.").arg(path_);
  }

  // Positions never written are recorded as empty samples.
  while (samples_ < position) {
    if (QString error = appendChunk(chunkId_, nullptr, 0, false); !error.isEmpty()) {
      return error;
    }
  }
  QString error = mjpeg ? appendChunk(chunkId_, encoder_->data(), encoder_->size(), true)
                        : appendDibFrame(frame);
  if (!error.isEmpty()) {
    return error;
  }

  const std::size_t pending = chunkIndex_.size() - committedInChunk_;
  // Commits once the pending frames reach the rate (about a second of video), when the index chunk
  // is full, or after a second of wall time.
  if (pending >= info_.rate || chunkIndex_.size() >= limits_.framesPerIndexChunk ||
      std::chrono::steady_clock::now() - lastCommit_ >= std::chrono::seconds(1)) {
    // A failed commit leaves the frames written but not yet indexed; the
    // next one covers them, and close() reports a lasting failure.
    static_cast<void>(commit());
  }
  return {};
}

// Header, data and pad byte go out in one call. RIFF chunks keep even sizes, so a 1001-byte JPEG
// moves end_ by 8 + 1001 + 1 = 1010. Empty chunks arrive with null data and size 0 and add only
// their header.
QString OpenDmlAviWriter::appendChunk(const char* id, const unsigned char* data, std::size_t size,
                                      bool key) {
  unsigned char header[8];
  std::memcpy(header, id, 4);
  const auto length = Le32(static_cast<std::uint32_t>(size));
  std::memcpy(header + 4, length.data(), 4);
  unsigned char pad = 0;
  iovec iov[3] = {{header, 8}, {const_cast<unsigned char*>(data), size}, {&pad, size % 2}};
  if (const int error = WriteVectorAt(fd_, end_, iov, 3); error != 0) {
    return systemError(error);
  }
  // The entry holds the chunk header's offset; commit() and writeIdx1() later turn it into
  // relative offsets. Frames in the first part are also kept for idx1.
  const IndexEntry entry{end_, static_cast<std::uint32_t>(size), key};
  chunkIndex_.push_back(entry);
  if (inFirstPart_) {
    firstPartIndex_.push_back(entry);
  }
  end_ += 8 + size + size % 2;
  ++samples_;
  return {};
}

QString OpenDmlAviWriter::appendDibFrame(const QImage& frame) {
  // The rows go out straight from the picture, bottom row first as a DIB
  // stores them, without copying the frame.
  const std::uint32_t size = dibRowBytes_ * static_cast<std::uint32_t>(height_);
  unsigned char header[8];
  std::memcpy(header, chunkId_, 4);
  const auto length = Le32(size);
  std::memcpy(header + 4, length.data(), 4);
  std::vector<iovec> iov;
  iov.reserve(static_cast<std::size_t>(height_) + 1);
  iov.push_back({header, 8});
  for (int i = 0; i < height_; ++i) {
    // With a positive biHeight, the first row written is the picture's last row. Each row sends
    // dibRowBytes_, which fits within the scan line because QImage rows are also padded to four
    // bytes.
    const int row = bottomUp_ ? height_ - 1 - i : i;
    iov.push_back({const_cast<uchar*>(frame.constScanLine(row)), dibRowBytes_});
  }
  if (const int error = WriteVectorAt(fd_, end_, iov.data(), iov.size()); error != 0) {
    return systemError(error);
  }
  const IndexEntry entry{end_, size, true};
  chunkIndex_.push_back(entry);
  if (inFirstPart_) {
    firstPartIndex_.push_back(entry);
  }
  end_ += 8 + size;  // a DIB row is a multiple of 4 bytes
  ++samples_;
  return {};
}

QString OpenDmlAviWriter::commit() {
  // With nothing new since the last commit, nothing is written.
  if (committedInChunk_ == chunkIndex_.size()) {
    return {};
  }
  // The index chunk of the newest frames, written anew behind them; the
  // super index slot then points at this copy.
  const std::uint64_t base = chunkIndex_.front().chunkAt;
  // Offsets are relative to base, the first chunk's header, plus 8, so they point at the data. A
  // non-key frame sets the top bit of its size.
  const auto count = static_cast<std::uint32_t>(chunkIndex_.size());
  Bytes ix;
  ix.fourcc("ix00");
  ix.u32(static_cast<std::uint32_t>(kIndexHeaderBytes + 8 * chunkIndex_.size()));
  ix.u16(2);  // longs per entry
  ix.u8(0);
  ix.u8(1);  // AVI_INDEX_OF_CHUNKS
  ix.u32(count);
  ix.fourcc(chunkId_);
  ix.u64(base);
  ix.u32(0);
  for (const IndexEntry& e : chunkIndex_) {
    ix.u32(static_cast<std::uint32_t>(e.chunkAt + 8 - base));
    ix.u32(e.size | (e.key ? 0 : kIndexNotKeyframe));
  }
  const std::uint64_t ixAt = end_;
  if (QString error = writeAt(ixAt, ix.data().constData(), static_cast<std::size_t>(ix.size()));
      !error.isEmpty()) {
    return error;
  }
  end_ += ix.size();
  // Data first, then the fields that point at it.
  if (limits_.syncToDisk && ::fdatasync(fd_) != 0) {
    return systemError(errno);
  }
  const SuperEntry entry{ixAt, static_cast<std::uint32_t>(ix.size()), count};
  // While the chunk is not full, each commit replaces the last super index slot with the newer,
  // longer copy; the older copy stays in the file with nothing pointing to it.
  if (chunkListed_) {
    superIndex_.back() = entry;
  } else {
    superIndex_.push_back(entry);
    chunkListed_ = true;
  }
  Bytes slot;
  slot.u64(entry.chunkAt);
  slot.u32(entry.chunkBytes);
  slot.u32(entry.duration);
  // Slot n sits 24 + 16 * n bytes past indxAt_, so the third slot is at indxAt_ + 56.
  const std::uint64_t slotAt =
      indxAt_ + kIndexHeaderBytes + kSuperEntryBytes * (superIndex_.size() - 1);
  if (QString error = writeAt(slotAt, slot.data().constData(), kSuperEntryBytes);
      !error.isEmpty()) {
    return error;
  }
  committedInChunk_ = chunkIndex_.size();
  if (QString error = patchHeaders(); !error.isEmpty()) {
    return error;
  }
  lastCommit_ = std::chrono::steady_clock::now();
  // A full chunk is closed, so the next frame starts a new ix00 and takes a new slot.
  if (chunkIndex_.size() >= limits_.framesPerIndexChunk) {
    chunkIndex_.clear();
    committedInChunk_ = 0;
    chunkListed_ = false;
  }
  return {};
}

// Rewrites six 32-bit fields from the current state. Once the first part has ended, avih's total
// stays at that part's frames, while strh and dmlh count every frame.
QString OpenDmlAviWriter::patchHeaders() {
  const struct {
    std::uint64_t at;
    std::uint32_t value;
  } fields[] = {
      {indxAt_ + 4, static_cast<std::uint32_t>(superIndex_.size())},
      {partAt_ + 4, static_cast<std::uint32_t>(end_ - partAt_ - 8)},
      {moviListAt_ + 4, static_cast<std::uint32_t>(end_ - moviListAt_ - 8)},
      {avihTotalFramesAt_, inFirstPart_ ? samples_ : firstPartSamples_},
      {strhLengthAt_, samples_},
      {dmlhTotalFramesAt_, samples_},
  };
  for (const auto& field : fields) {
    const auto bytes = Le32(field.value);
    if (QString error = writeAt(field.at, bytes.data(), bytes.size()); !error.isEmpty()) {
      return error;
    }
  }
  return {};
}

// The idx1 covers only the first part, with offsets counted from the "movi" fourcc. A chunk right
// after it, at moviListAt_ + 12, gets offset 4.
QString OpenDmlAviWriter::writeIdx1() {
  Bytes idx;
  idx.fourcc("idx1");
  idx.u32(static_cast<std::uint32_t>(16 * firstPartIndex_.size()));
  const std::uint64_t moviAt = moviListAt_ + 8;
  for (const IndexEntry& e : firstPartIndex_) {
    idx.fourcc(chunkId_);
    idx.u32(e.key ? kAviifKeyframe : 0);
    idx.u32(static_cast<std::uint32_t>(e.chunkAt - moviAt));
    idx.u32(e.size);
  }
  if (QString error = writeAt(end_, idx.data().constData(), static_cast<std::size_t>(idx.size()));
      !error.isEmpty()) {
    return error;
  }
  // The index reaches the disk before the RIFF size grows to include it.
  if (limits_.syncToDisk && ::fdatasync(fd_) != 0) {
    return systemError(errno);
  }
  const auto riffSize = Le32(static_cast<std::uint32_t>(end_ + idx.size() - 8));
  if (QString error = writeAt(4, riffSize.data(), riffSize.size()); !error.isEmpty()) {
    return error;
  }
  end_ += idx.size();
  // firstPartSamples_ fixes avih's frame count, and the first part's entries are then released.
  firstPartSamples_ = samples_;
  inFirstPart_ = false;
  firstPartIndex_.clear();
  firstPartIndex_.shrink_to_fit();
  return {};
}

QString OpenDmlAviWriter::startNextPart() {
  // Closes the current part unless an earlier failed call already did. Its index is committed, the
  // first part also gets idx1, and the index chunk starts over.
  if (!betweenParts_) {
    if (QString error = commit(); !error.isEmpty()) {
      return error;
    }
    if (inFirstPart_) {
      if (QString error = writeIdx1(); !error.isEmpty()) {
        return error;
      }
    }
    chunkIndex_.clear();
    committedInChunk_ = 0;
    chunkListed_ = false;
    betweenParts_ = true;
  }
  Bytes part;
  part.fourcc("RIFF");
  // 16 bytes: "AVIX" plus the 12-byte movi list header; patchHeaders() grows both sizes.
  part.u32(4 + 12);
  part.fourcc("AVIX");
  part.fourcc("LIST");
  part.u32(4);
  part.fourcc("movi");
  if (QString error = writeAt(end_, part.data().constData(), static_cast<std::size_t>(part.size()));
      !error.isEmpty()) {
    return error;
  }
  partAt_ = end_;
  moviListAt_ = end_ + 12;
  end_ += part.size();
  // Cleared only once the new part's header is written, so a failure here is retried by the next
  // writeFrame().
  betweenParts_ = false;
  return {};
}

QString OpenDmlAviWriter::flush() {
  // Between parts, the index was already committed and cleared, so there is nothing to commit.
  if (fd_ < 0 || !haveFormat_ || betweenParts_) {
    return {};
  }
  return commit();
}

// Finishes the file the way startNextPart() finishes a part, then syncs and closes it. All state
// is reset whatever fails, and the first error is returned.
QString OpenDmlAviWriter::close() {
  if (fd_ < 0) {
    return {};
  }
  QString error;
  if (haveFormat_ && !betweenParts_) {
    error = commit();
    if (error.isEmpty() && inFirstPart_) {
      error = writeIdx1();
    }
  }
  if (error.isEmpty() && limits_.syncToDisk && ::fsync(fd_) != 0) {
    error = systemError(errno);
  }
  if (::close(fd_) != 0 && error.isEmpty()) {
    error = systemError(errno);
  }
  fd_ = -1;
  haveStream_ = false;
  haveFormat_ = false;
  betweenParts_ = false;
  samples_ = 0;
  firstPartSamples_ = 0;
  firstPartIndex_.clear();
  chunkIndex_.clear();
  committedInChunk_ = 0;
  superIndex_.clear();
  chunkListed_ = false;
  return error;
}

}  // namespace vigilor
