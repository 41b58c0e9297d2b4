#pragma once

#include <QByteArray>
#include <QList>

namespace vigilor {

// Takes apart a multipart/x-mixed-replace stream, as an HTTP camera sends
// Motion-JPEG, into its pictures. Bytes go in as they arrive, in pieces of
// any size; each whole part comes out once. A part's Content-Length is used
// when it has one, otherwise the part ends at the next boundary. Cameras
// differ in whether the boundary line repeats the "--" of the header's
// boundary, so both forms are taken.
class MultipartJpegParser {
 public:
  // `boundary` as the Content-Type header gives it, with or without "--".
  explicit MultipartJpegParser(QByteArray boundary);

  // Appends `bytes` and returns the parts they completed.
  QList<QByteArray> feed(const QByteArray& bytes);
  // A part has grown past this without ending: the stream is not pictures.
  bool overflowed() const { return overflowed_; }

  // The boundary of a "multipart/x-mixed-replace; boundary=..." header, or
  // an empty array when the header names none.
  static QByteArray boundaryOf(const QByteArray& contentType);

  static constexpr qsizetype kMaxPartBytes = qsizetype{32} * 1024 * 1024;

 private:
  bool takePart(QList<QByteArray>& parts);

  QByteArray marker_;  // the boundary without any leading "--"
  QByteArray buffer_;
  bool overflowed_ = false;
};

}  // namespace vigilor
