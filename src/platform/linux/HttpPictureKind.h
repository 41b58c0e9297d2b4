#pragma once

#include <QByteArray>

namespace vigilor {

// How an HTTP camera's answer carries its pictures.
enum class HttpPictureKind {
  kUndecided = 0,  // more of the body is needed to tell
  kMotionJpeg,     // a multipart stream, one picture per part
  kSnapshot,       // one JPEG picture
  kNotPictures,    // a web page, a file, an empty answer
};

struct HttpPictures {
  HttpPictureKind kind = HttpPictureKind::kUndecided;
  QByteArray boundary;  // a Motion-JPEG stream's, as MultipartJpegParser takes it
};

// What an answer is. A Content-Type that names a Motion-JPEG stream (with its
// boundary) or a JPEG decides alone. Any other type, or none, is what some
// cameras and ffmpeg's own server send (application/octet-stream), so the
// first bytes of the body decide: a boundary line ("--" and a token, then a
// line break) followed by part headers and their empty line is a stream
// with that boundary, a JPEG start marker is a snapshot, anything else is
// not pictures. Undecided only while `firstBytes` is shorter than
// kMaxSniffBytes and could still become either; an answer that ends
// undecided is not pictures.
HttpPictures judgeHttpPictures(const QByteArray& contentType, const QByteArray& firstBytes);

// Enough for a boundary line and a camera's part headers, and small enough
// that a server sending something else is refused at once.
constexpr qsizetype kMaxSniffBytes = 4096;

}  // namespace vigilor
