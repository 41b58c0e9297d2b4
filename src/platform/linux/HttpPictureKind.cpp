#include "HttpPictureKind.h"

#include "MultipartJpegParser.h"

#include <algorithm>

namespace vigilor {

namespace {

// The longest boundary MIME allows.
constexpr qsizetype kMaxBoundaryBytes = 70;

const QByteArray kJpegStart = QByteArrayLiteral("\xFF\xD8\xFF");

HttpPictures decided(HttpPictureKind kind, QByteArray boundary = {}) {
  return {kind, std::move(boundary)};
}

// `bytes` is `whole`, begins with it, or is its beginning so far.
bool mayBecome(const QByteArray& bytes, const QByteArray& whole) {
  const qsizetype shared = std::min(bytes.size(), whole.size());
  return bytes.left(shared) == whole.left(shared);
}

bool isPrintable(char c) { return c >= 0x20 && c < 0x7F; }

// The beginning of a line so far holds only what a header line may hold, so
// binary data is refused without waiting for a line break it may never send.
bool mayBeText(const QByteArray& bytes, qsizetype start) {
  return std::all_of(bytes.begin() + start, bytes.end(),
                     [](char c) { return isPrintable(c) || c == '\t' || c == '\r'; });
}

// A line without its CR, if the server sends one.
QByteArray lineAt(const QByteArray& bytes, qsizetype start, qsizetype end) {
  QByteArray line = bytes.mid(start, end - start);
  if (line.endsWith('\r')) {
    line.chop(1);
  }
  return line;
}

// "Name: value", as a part's header is written.
bool isHeaderLine(const QByteArray& line) {
  const qsizetype colon = line.indexOf(':');
  if (colon <= 0) {
    return false;
  }
  const bool nameIsToken = std::all_of(line.begin(), line.begin() + colon,
                                       [](char c) { return isPrintable(c) && c != ' '; });
  const bool valueIsText = std::all_of(line.begin() + colon + 1, line.end(),
                                       [](char c) { return isPrintable(c) || c == '\t'; });
  return nameIsToken && valueIsText;
}

// The boundary line's token, or an empty array when the line is none.
QByteArray boundaryOfLine(QByteArray line) {
  while (line.endsWith(' ') || line.endsWith('\t')) {
    line.chop(1);  // blanks MIME allows after a boundary
  }
  if (line.isEmpty() || line.size() > kMaxBoundaryBytes ||
      !std::all_of(line.begin(), line.end(), isPrintable)) {
    return {};
  }
  return line;
}

HttpPictures sniffBody(const QByteArray& bytes) {
  if (bytes.startsWith(kJpegStart)) {
    return decided(HttpPictureKind::kSnapshot);
  }
  if (bytes.isEmpty() || kJpegStart.startsWith(bytes)) {
    return {};
  }
  // A stream may begin with the line break that MIME puts before a boundary.
  qsizetype at = 0;
  while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n')) {
    ++at;
  }
  const QByteArray rest = bytes.mid(at);
  if (!mayBecome(rest, QByteArrayLiteral("--"))) {
    return decided(HttpPictureKind::kNotPictures);
  }
  const qsizetype boundaryEnd = bytes.indexOf('\n', at);
  if (boundaryEnd < 0) {
    // "--", the boundary, and a CR at most.
    const bool tooLong = rest.size() > kMaxBoundaryBytes + 3;
    return tooLong || !mayBeText(bytes, at) ? decided(HttpPictureKind::kNotPictures)
                                            : HttpPictures{};
  }
  QByteArray boundary = boundaryOfLine(lineAt(bytes, at + 2, boundaryEnd));
  if (boundary.isEmpty()) {
    return decided(HttpPictureKind::kNotPictures);
  }
  // At least one header, then the empty line that ends them.
  int headers = 0;
  qsizetype lineStart = boundaryEnd + 1;
  while (true) {
    const qsizetype lineEnd = bytes.indexOf('\n', lineStart);
    if (lineEnd < 0) {
      return mayBeText(bytes, lineStart) ? HttpPictures{} : decided(HttpPictureKind::kNotPictures);
    }
    const QByteArray line = lineAt(bytes, lineStart, lineEnd);
    if (line.isEmpty()) {
      return headers > 0 ? decided(HttpPictureKind::kMotionJpeg, std::move(boundary))
                         : decided(HttpPictureKind::kNotPictures);
    }
    if (!isHeaderLine(line)) {
      return decided(HttpPictureKind::kNotPictures);
    }
    ++headers;
    lineStart = lineEnd + 1;
  }
}

}  // namespace

HttpPictures judgeHttpPictures(const QByteArray& contentType, const QByteArray& firstBytes) {
  const QByteArray type = contentType.trimmed().toLower();
  if (type.startsWith("multipart/")) {
    QByteArray boundary = MultipartJpegParser::boundaryOf(contentType);
    if (!boundary.isEmpty()) {
      return decided(HttpPictureKind::kMotionJpeg, std::move(boundary));
    }
    // A stream that names no boundary in its header: its first line does.
  } else if (type.startsWith("image/jpeg") || type.startsWith("image/jpg")) {
    return decided(HttpPictureKind::kSnapshot);
  }
  HttpPictures sniffed = sniffBody(firstBytes.left(kMaxSniffBytes));
  if (sniffed.kind == HttpPictureKind::kUndecided && firstBytes.size() >= kMaxSniffBytes) {
    sniffed.kind = HttpPictureKind::kNotPictures;
  }
  return sniffed;
}

}  // namespace vigilor
