#include "MultipartJpegParser.h"

namespace vigilor {

namespace {

// The Content-Length among a part's header lines; -1 when it has none.
qsizetype contentLength(const QByteArray& headers) {
  for (const QByteArray& line : headers.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
      bool ok = false;
      const qsizetype length = line.mid(colon + 1).trimmed().toLongLong(&ok);
      return ok && length >= 0 ? length : -1;
    }
  }
  return -1;
}

}  // namespace

MultipartJpegParser::MultipartJpegParser(QByteArray boundary) : marker_(std::move(boundary)) {
  while (marker_.startsWith("--")) {
    marker_.remove(0, 2);
  }
}

QByteArray MultipartJpegParser::boundaryOf(const QByteArray& contentType) {
  for (const QByteArray& parameter : contentType.split(';')) {
    const QByteArray trimmed = parameter.trimmed();
    if (trimmed.toLower().startsWith("boundary=")) {
      QByteArray value = trimmed.mid(9).trimmed();
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        value = value.mid(1, value.size() - 2);
      }
      return value;
    }
  }
  return {};
}

QList<QByteArray> MultipartJpegParser::feed(const QByteArray& bytes) {
  QList<QByteArray> parts;
  if (overflowed_ || marker_.isEmpty()) {
    overflowed_ = true;
    return parts;
  }
  buffer_.append(bytes);
  while (takePart(parts)) {
  }
  if (buffer_.size() > kMaxPartBytes) {
    overflowed_ = true;
    buffer_.clear();
  }
  return parts;
}

// Takes the first whole part out of the buffer; false when none is whole yet.
bool MultipartJpegParser::takePart(QList<QByteArray>& parts) {
  const qsizetype start = buffer_.indexOf(marker_);
  if (start < 0) {
    // Keep only what may be the start of a boundary cut in two.
    if (buffer_.size() > marker_.size()) {
      buffer_.remove(0, buffer_.size() - marker_.size());
    }
    return false;
  }
  const qsizetype headersStart = buffer_.indexOf('\n', start + marker_.size());
  if (headersStart < 0) {
    return false;
  }
  // The headers end at the first empty line; a part may have no headers.
  qsizetype bodyStart = -1;
  qsizetype lineStart = headersStart + 1;
  while (true) {
    const qsizetype lineEnd = buffer_.indexOf('\n', lineStart);
    if (lineEnd < 0) {
      return false;
    }
    if (buffer_.mid(lineStart, lineEnd - lineStart).trimmed().isEmpty()) {
      bodyStart = lineEnd + 1;
      break;
    }
    lineStart = lineEnd + 1;
  }
  const QByteArray headers = buffer_.mid(headersStart + 1, bodyStart - headersStart - 1);
  const qsizetype length = contentLength(headers);
  qsizetype bodyEnd = -1;
  qsizetype next = -1;
  if (length >= 0) {
    if (buffer_.size() < bodyStart + length) {
      return false;
    }
    bodyEnd = bodyStart + length;
    next = bodyEnd;
  } else {
    const qsizetype following = buffer_.indexOf(marker_, bodyStart);
    if (following < 0) {
      return false;
    }
    bodyEnd = following;
    // The line break and dashes before the next boundary are not picture.
    while (bodyEnd > bodyStart && (buffer_[bodyEnd - 1] == '-')) {
      --bodyEnd;
    }
    while (bodyEnd > bodyStart && (buffer_[bodyEnd - 1] == '\n' || buffer_[bodyEnd - 1] == '\r')) {
      --bodyEnd;
    }
    next = following;
  }
  parts.append(buffer_.mid(bodyStart, bodyEnd - bodyStart));
  buffer_.remove(0, next);
  return true;
}

}  // namespace vigilor
