#include "LibJpegWriter.h"

#include "LibJpegErrorTrap.h"
#include "NativeFile.h"
#include "StaleTempFiles.h"

#include <QRandomGenerator>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace vigilor {

namespace {

constexpr std::size_t kOutputChunkBytes = std::size_t{64} * 1024;
constexpr int kRowsPerCall = 16;
constexpr int kTempNameAttempts = 100;

QString FailureText(const QString& path, const QString& reason) {
  return QStringLiteral("Unable to write %1: %2").arg(path, reason);
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Writes all of `size` bytes, going on after short writes and signals.
// Returns 0 or the errno of the failure.
int WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// A libjpeg destination that streams the encoded bytes into an open file.
// A failed write jumps out of the codec through the error trap, keeping the
// system's errno for the message.
struct FileDestination {
  jpeg_destination_mgr manager{};  // first member: libjpeg hands us this pointer
  jpeg::ErrorTrap* trap = nullptr;
  int fd = -1;
  int writeErrno = 0;
  off_t bytesWritten = 0;
  unsigned char buffer[kOutputChunkBytes] = {};
};

FileDestination& DestinationOf(j_compress_ptr cinfo) {
  return *reinterpret_cast<FileDestination*>(cinfo->dest);
}

void StartChunk(FileDestination& dest) {
  dest.manager.next_output_byte = dest.buffer;
  dest.manager.free_in_buffer = kOutputChunkBytes;
}

void FlushOrJump(FileDestination& dest, std::size_t size) {
  const int error = WriteAll(dest.fd, dest.buffer, size);
  if (error != 0) {
    dest.writeErrno = error;
    std::longjmp(dest.trap->jump, 1);
  }
  dest.bytesWritten += static_cast<off_t>(size);
}

void InitDestination(j_compress_ptr cinfo) { StartChunk(DestinationOf(cinfo)); }

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  FileDestination& dest = DestinationOf(cinfo);
  FlushOrJump(dest, kOutputChunkBytes);
  StartChunk(dest);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  FileDestination& dest = DestinationOf(cinfo);
  FlushOrJump(dest, kOutputChunkBytes - dest.manager.free_in_buffer);
}

// Owns the compressor; a zeroed struct is safe to destroy even when creating
// it failed half way.
struct Compressor {
  jpeg_compress_struct cinfo{};
  jpeg::ErrorTrap trap;
  FileDestination destination;

  Compressor() {
    cinfo.err = jpeg::InstallTrap(trap);
    destination.trap = &trap;
    destination.manager.init_destination = InitDestination;
    destination.manager.empty_output_buffer = EmptyOutputBuffer;
    destination.manager.term_destination = TermDestination;
  }
  ~Compressor() { jpeg_destroy_compress(&cinfo); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

// Encodes BGR rows (each `strideBytes` apart) into the open file. Only plain
// values live in this frame, so the error trap can jump back here.
bool EncodeBgr(Compressor& c, const unsigned char* bits, int width, int height,
               qsizetype strideBytes, int quality) {
  if (setjmp(c.trap.jump) != 0) {
    return false;
  }
  jpeg_create_compress(&c.cinfo);
  c.cinfo.dest = &c.destination.manager;
  c.cinfo.image_width = static_cast<JDIMENSION>(width);
  c.cinfo.image_height = static_cast<JDIMENSION>(height);
  c.cinfo.input_components = 3;
  c.cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c.cinfo);  // YCbCr, JFIF header, baseline Huffman
  jpeg_set_quality(&c.cinfo, quality, TRUE);
  jpeg_start_compress(&c.cinfo, TRUE);
  JSAMPROW rows[kRowsPerCall];
  while (c.cinfo.next_scanline < c.cinfo.image_height) {
    const JDIMENSION first = c.cinfo.next_scanline;
    int count = 0;
    while (count < kRowsPerCall && first + static_cast<JDIMENSION>(count) < c.cinfo.image_height) {
      // libjpeg reads the rows only; its API just lacks the const.
      rows[count] = const_cast<JSAMPROW>(bits + (first + static_cast<JDIMENSION>(count)) *
                                                    static_cast<std::size_t>(strideBytes));
      ++count;
    }
    jpeg_write_scanlines(&c.cinfo, rows, static_cast<JDIMENSION>(count));
  }
  jpeg_finish_compress(&c.cinfo);
  return true;
}

// The temporary file: created next to the target so the final rename stays
// on one file system; hidden and not ending in ".jpg" so no file list shows it.
class TempFile {
 public:
  ~TempFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    if (!name_.isEmpty()) {
      ::unlink(name_.constData());
    }
  }
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Returns 0 or the errno of the last attempt.
  int create(const QString& targetPath) {
    const qsizetype slash = targetPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : targetPath.left(slash);
    int error = 0;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      const QString name =
          folder + QStringLiteral("/.vigilor-%1.tmp")
                       .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
      const QByteArray encoded = nativePath(name);
      const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_ = fd;
        name_ = encoded;
        return 0;
      }
      error = errno;
      if (error != EEXIST) {
        break;
      }
    }
    return error;
  }

  int fd() const { return fd_; }

  // Flushes and closes the file. Returns 0 or the errno of the failure.
  int syncAndClose() {
    int error = 0;
    if (::fsync(fd_) != 0) {
      error = errno;
    }
    if (::close(fd_) != 0 && error == 0) {
      error = errno;
    }
    fd_ = -1;
    return error;
  }

  // Moves the finished file over the target. Returns 0 or the errno.
  int renameTo(const QString& targetPath) {
    if (::rename(name_.constData(), nativePath(targetPath).constData()) != 0) {
      return errno;
    }
    name_.clear();
    return 0;
  }

 private:
  int fd_ = -1;
  QByteArray name_;  // empty once renamed
};

// Writes the encoded picture into `fd` from its start. Returns 0 on success,
// -1 for a codec failure (its text in `codecError`) or the errno of a write.
int Encode(const QImage& bgr, int fd, int quality, QString& codecError) {
  auto compressor = std::make_unique<Compressor>();
  compressor->destination.fd = fd;
  if (!EncodeBgr(*compressor, bgr.constBits(), bgr.width(), bgr.height(), bgr.bytesPerLine(),
                 quality)) {
    if (compressor->destination.writeErrno != 0) {
      return compressor->destination.writeErrno;
    }
    codecError = jpeg::TrapText(compressor->trap);
    return -1;
  }
  // A file replaced in place may have been longer than the new picture.
  if (::ftruncate(fd, compressor->destination.bytesWritten) != 0) {
    return errno;
  }
  return 0;
}

// Replaces the file's contents where it stands. Only for a folder that takes
// no new files but holds a writable snapshot: a crash here can leave a
// damaged picture, which the temporary file otherwise prevents.
QString WriteInPlace(const QImage& bgr, const QString& path, int quality) {
  const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    return FailureText(path, SystemReason(errno));
  }
  QString codecError;
  int error = Encode(bgr, fd, quality, codecError);
  if (error == 0 && ::fsync(fd) != 0) {
    error = errno;
  }
  if (::close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error != 0) {
    return FailureText(path, error > 0 ? SystemReason(error) : codecError);
  }
  return {};
}

}  // namespace

QString LibJpegWriter::write(const QImage& frame, const QString& path) {
  if (frame.isNull()) {
    return FailureText(path, QStringLiteral("the picture is empty"));
  }
  const QImage bgr = frame.format() == QImage::Format_BGR888
                         ? frame
                         : frame.convertToFormat(QImage::Format_BGR888);

  removeStaleTempFilesBeside(path);
  TempFile temp;
  if (temp.create(path) != 0) {
    return WriteInPlace(bgr, path, quality_);
  }
  QString codecError;
  if (const int error = Encode(bgr, temp.fd(), quality_, codecError); error != 0) {
    return FailureText(path, error > 0 ? SystemReason(error) : codecError);
  }
  if (const int error = temp.syncAndClose(); error != 0) {
    return FailureText(path, SystemReason(error));
  }
  if (const int error = temp.renameTo(path); error != 0) {
    return FailureText(path, SystemReason(error));
  }
  return {};
}

}  // namespace vigilor
