#include "Mp4FragmentFile.h"

#include "GstHandles.h"
#include "NativeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vigilor {

namespace {

// While the disk is full, fragments wait in memory up to this much; then
// they are given up, so a long full disk cannot eat the memory.
constexpr qsizetype kMostPending = qsizetype{64} << 20;
constexpr GstClockTime kFinishTimeout = 10 * GST_SECOND;

// Whether `bytes` begin with an MP4 box of that type: the fragments and the
// closing index each begin with one.
bool beginsWithBox(const guint8* bytes, gsize size, const char* type) {
  return size >= 8 && std::memcmp(bytes + 4, type, 4) == 0;
}

// The size of the box whose header `bytes` begin with.
std::uint64_t boxSize(const guint8* bytes, gsize size) {
  std::uint64_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value = value << 8 | bytes[i];
  }
  if (value == 1 && size >= 16) {  // a 64-bit size follows the type
    value = 0;
    for (int i = 8; i < 16; ++i) {
      value = value << 8 | bytes[i];
    }
  }
  return value;
}

}  // namespace

Mp4FragmentFile::~Mp4FragmentFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

QString Mp4FragmentFile::systemError(int error) const {
  return QStringLiteral("Unable to write %1: %2")
      .arg(path_, QString::fromLocal8Bit(std::strerror(error)));
}

QString Mp4FragmentFile::create(const QString& path) {
  path_ = path;
  fd_ = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    return QStringLiteral("Unable to create %1: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  return {};
}

void Mp4FragmentFile::attach(GstAppSink* sink) {
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &Mp4FragmentFile::onNewSample;
  gst_app_sink_set_callbacks(sink, &callbacks, this, nullptr);
}

// Writes all of `size` bytes at the file's position; the error otherwise.
bool Mp4FragmentFile::writeWhole(const char* data, qsizetype size, int& error) {
  while (size > 0) {
    const ssize_t done = ::write(fd_, data, static_cast<size_t>(size));
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      error = done < 0 ? errno : ENOSPC;
      return false;
    }
    data += done;
    size -= done;
  }
  return true;
}

// Writes the gathered fragment in one piece and syncs it. On failure the
// file is cut back to its whole fragments and the bytes stay pending.
void Mp4FragmentFile::writePending() {
  if (pending_.isEmpty() || fd_ < 0) {
    return;
  }
  int error = 0;
  if (!writeWhole(pending_.constData(), pending_.size(), error)) {
    writeError_ = systemError(error);
    static_cast<void>(::ftruncate(fd_, written_));
    static_cast<void>(::lseek(fd_, written_, SEEK_SET));
    stalled_ = true;
    if (pending_.size() > kMostPending) {
      pending_.clear();
      mediaEnd_ = 0;
      stalled_ = false;
    }
    return;
  }
  writeError_.clear();  // a failure before this one is over
  if (::fsync(fd_) != 0) {
    writeError_ = systemError(errno);
  }
  index_.addWritten(pending_.constData(), static_cast<std::size_t>(pending_.size()),
                    static_cast<std::uint64_t>(written_));
  written_ += static_cast<off_t>(pending_.size());
  pending_.clear();
  mediaEnd_ = 0;
  stalled_ = false;
}

// Appends the fragment index, then writes the durations over the header's
// zeros. Each step leaves a playable file: the fragments are already on the
// disk, an index cut short is cut off again, and a duration is a few bytes
// in place, written even when a full disk refused the index.
QString Mp4FragmentFile::finishLocked() {
  if (fd_ < 0 || !index_.canFinish(static_cast<std::uint64_t>(written_))) {
    return {};  // e.g. the muxer failed mid-fragment: left as a killed file is
  }
  QString error;
  int failure = 0;
  const QByteArray tail = index_.randomAccessIndex();
  if (writeWhole(tail.constData(), tail.size(), failure)) {
    written_ += static_cast<off_t>(tail.size());
  } else {
    static_cast<void>(::ftruncate(fd_, written_));
    error = systemError(failure);
  }
  for (const Mp4FragmentIndex::Patch& patch : index_.durationPatches()) {
    const ssize_t done =
        ::pwrite(fd_, patch.bytes.constData(), static_cast<size_t>(patch.bytes.size()),
                 static_cast<off_t>(patch.offset));
    if (done != patch.bytes.size() && error.isEmpty()) {
      error = systemError(done < 0 ? errno : EIO);
    }
  }
  if (::fsync(fd_) != 0 && error.isEmpty()) {
    error = systemError(errno);
  }
  return error;
}

// While a fragment waits for room, every new frame fails as an AVI frame
// would on a full disk, so the failure is one state rather than a message
// per fragment; each try gives the disk another chance.
QString Mp4FragmentFile::retryAndTakeError() {
  const std::lock_guard lock(mutex_);
  if (stalled_) {
    writePending();
    return writeError_;
  }
  return std::exchange(writeError_, QString());
}

// Streaming thread: one piece of the muxer's output.
GstFlowReturn Mp4FragmentFile::onNewSample(GstAppSink* sink, gpointer self) {
  auto* file = static_cast<Mp4FragmentFile*>(self);
  const gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
  if (!sample) {
    return GST_FLOW_OK;
  }
  GstBuffer* buffer = gst_sample_get_buffer(sample.get());
  GstMapInfo map;
  if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    return GST_FLOW_OK;
  }
  const std::lock_guard lock(file->mutex_);
  if (beginsWithBox(map.data, map.size, "moof") || beginsWithBox(map.data, map.size, "mfra")) {
    file->writePending();  // whatever came before is complete
  }
  if (beginsWithBox(map.data, map.size, "mdat")) {
    file->mediaEnd_ = file->pending_.size() + static_cast<qsizetype>(boxSize(map.data, map.size));
  }
  file->pending_.append(reinterpret_cast<const char*>(map.data), static_cast<qsizetype>(map.size));
  gst_buffer_unmap(buffer, &map);
  // A fragment goes to the file as soon as its last frame is in.
  if (file->mediaEnd_ > 0 && file->pending_.size() >= file->mediaEnd_) {
    file->writePending();
  }
  return GST_FLOW_OK;
}

QString Mp4FragmentFile::close() {
  QString error;
  {
    const std::lock_guard lock(mutex_);
    writePending();
    error = std::exchange(writeError_, QString());
    if (error.isEmpty() && !stalled_) {
      error = finishLocked();
    }
  }
  if (fd_ >= 0 && ::close(fd_) != 0 && error.isEmpty()) {
    error = systemError(errno);
  }
  fd_ = -1;
  return error;
}

QString Mp4FragmentFile::finishAndClose(GstElement* graph, GstAppSrc* source,
                                        const QString& unfinished) {
  QString error;
  if (graph) {
    gst_app_src_end_of_stream(source);
    const gst::BusPtr bus(gst_element_get_bus(graph));
    const gst::MessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), kFinishTimeout,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (!message || GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_EOS) {
      error = unfinished;
    }
    gst_element_set_state(graph, GST_STATE_NULL);
  }
  const QString closeError = close();
  return error.isEmpty() ? closeError : error;
}

}  // namespace vigilor
