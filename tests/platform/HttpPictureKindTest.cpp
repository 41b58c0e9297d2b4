/*
 * Checks judgeHttpPictures, which takes a response's Content-Type and the body bytes seen so far
 * and returns a kind plus, for a motion JPEG stream, the boundary that separates its pictures. A
 * type that names pictures decides at once; otherwise the body is sniffed, and a table of cases
 * pins down which beginnings count as a multipart stream, a single picture, something else, or not
 * yet enough. A second test grows each sample stream a byte at a time and checks that the boundary
 * found, handed to MultipartJpegParser, cuts out exactly its two pictures.
 */
#include "HttpPictureKind.h"
#include "MultipartJpegParser.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

using Kind = HttpPictureKind;

// A type that names no picture kind, so the judge has to look at the body.
const QByteArray kOctets = QByteArrayLiteral("application/octet-stream");
// Only its first bytes matter to the judge, and three of them already make a snapshot; the parser
// hands the whole thing back unchanged as one picture.
const QByteArray kPicture = QByteArrayLiteral("\xFF\xD8\xFF\xE0 picture \xFF\xD9");

// ffmpeg's mpjpeg muxer, byte for byte apart from the picture.
const QByteArray kFfmpegPart = "--ffmpeg\r\nContent-type: image/jpeg\r\nContent-length: " +
                               QByteArray::number(kPicture.size()) + "\r\n\r\n" + kPicture + "\r\n";
// Two parts, so the parser must return two equal pictures from it.
const QByteArray kFfmpegStream = kFfmpegPart + kFfmpegPart;
// A camera that ends its lines with LF alone, as the parser already reads
// when the header names the boundary.
const QByteArray kBareLineFeeds = "--myboundary\nContent-type: image/jpeg\n\n" + kPicture +
                                  "\n--myboundary\nContent-type: image/jpeg\n\n" + kPicture +
                                  "\n--myboundary\n";
// The line break MIME allows before the first boundary.
const QByteArray kLeadingBreak = "\r\n--frame \r\nContent-Type: image/jpeg\r\n\r\n" + kPicture +
                                 "\r\n--frame\r\nContent-Type: image/jpeg\r\n\r\n" + kPicture +
                                 "\r\n--frame--\r\n";

TEST(HttpPictureKindTest, TheTypeDecidesWhenItNamesPicturesAndTheFirstBytesOtherwise) {
  // 71 characters, one past the 70 that MIME allows a boundary.
  const QByteArray tooLong = "--" + QByteArray(71, 'b') + "\r\nContent-Type: image/jpeg\r\n\r\n";
  QByteArray endlessHeaders = "--frame\r\n";
  // Header lines with no blank line to end them, grown to at least kMaxSniffBytes, so the judge
  // reaches its limit and refuses instead of waiting forever.
  while (endlessHeaders.size() < kMaxSniffBytes) {
    endlessHeaders += "X-Padding: more\r\n";
  }
  // The boundary stays empty for every kind but kMotionJpeg; when the header itself names a
  // boundary, no body is needed to decide.
  const struct {
    const char* name;
    QByteArray contentType;
    QByteArray body;
    Kind kind;
    QByteArray boundary;
  } cases[] = {
      {"a stream the header names",
       "multipart/x-mixed-replace; boundary=frame",
       {},
       Kind::kMotionJpeg,
       "frame"},
      {"a snapshot the header names", "image/jpeg", {}, Kind::kSnapshot, {}},
      {"ffmpeg's stream", kOctets, kFfmpegStream, Kind::kMotionJpeg, "ffmpeg"},
      {"lines ended by LF alone", kOctets, kBareLineFeeds, Kind::kMotionJpeg, "myboundary"},
      {"a line break before the boundary", kOctets, kLeadingBreak, Kind::kMotionJpeg, "frame"},
      {"a stream with no type at all", {}, kFfmpegStream, Kind::kMotionJpeg, "ffmpeg"},
      {"a stream whose header names no boundary", "multipart/x-mixed-replace", kFfmpegStream,
       Kind::kMotionJpeg, "ffmpeg"},
      {"a JPEG", kOctets, kPicture, Kind::kSnapshot, {}},
      {"a JPEG with no type", {}, kPicture, Kind::kSnapshot, {}},
      {"a web page", "text/html", "<html><body>Camera</body></html>", Kind::kNotPictures, {}},
      {"a web page as octets", kOctets, "<!DOCTYPE html>\n<html>", Kind::kNotPictures, {}},
      {"a PNG", "image/png", "\x89PNG\r\n\x1A\n", Kind::kNotPictures, {}},
      {"nothing yet", kOctets, {}, Kind::kUndecided, {}},
      {"a boundary line without headers",
       kOctets,
       "--frame\r\n\r\n" + kPicture,
       Kind::kNotPictures,
       {}},
      {"a boundary line and then the picture",
       kOctets,
       "--frame\r\n" + kPicture,
       Kind::kNotPictures,
       {}},
      {"a line that is no header",
       kOctets,
       "--frame\r\nnot a header\r\n\r\n",
       Kind::kNotPictures,
       {}},
      {"dashes without a boundary",
       kOctets,
       "--\r\nContent-Type: image/jpeg\r\n\r\n",
       Kind::kNotPictures,
       {}},
      {"a boundary longer than MIME allows", kOctets, tooLong, Kind::kNotPictures, {}},
      {"headers that never end", kOctets, endlessHeaders, Kind::kNotPictures, {}},
  };
  for (const auto& c : cases) {
    // Names the failing case in the report, since all of them run inside one test.
    SCOPED_TRACE(c.name);
    const HttpPictures judged = judgeHttpPictures(c.contentType, c.body);
    EXPECT_EQ(judged.kind, c.kind);
    // An empty expected boundary also checks that none is reported for the other kinds.
    EXPECT_EQ(judged.boundary, c.boundary);
  }
}

// The body arrives in pieces: until its kind shows, each beginning is
// undecided, never refused, and the boundary found cuts the pictures.
TEST(HttpPictureKindTest, EachBeginningOfAStreamWaitsAndItsBoundaryCutsThePictures) {
  // Streams under a type that says nothing, so the kind must come from the body.
  for (const QByteArray& stream : {kFfmpegStream, kBareLineFeeds, kLeadingBreak}) {
    SCOPED_TRACE(stream.left(16).toStdString());
    HttpPictures judged;
    qsizetype length = 0;
    // Judges ever longer prefixes, one byte more each time, and stops at the first verdict; a
    // kNotPictures on the way fails the assertion below.
    while (judged.kind == Kind::kUndecided && length < stream.size()) {
      judged = judgeHttpPictures(kOctets, stream.left(++length));
    }
    // The message shows how many bytes the verdict needed.
    ASSERT_EQ(judged.kind, Kind::kMotionJpeg) << "after " << length << " bytes";
    MultipartJpegParser parser(judged.boundary);
    // The whole stream, fed at once, must give exactly its two pictures, so the boundary the judge
    // found is the one the parser needs, LF-only lines and a leading break included.
    EXPECT_EQ(parser.feed(stream), (QList<QByteArray>{kPicture, kPicture}));
  }
  // One or two leading bytes cannot yet tell a picture apart; the third settles it as a snapshot.
  EXPECT_EQ(judgeHttpPictures(kOctets, "\xFF").kind, Kind::kUndecided);
  EXPECT_EQ(judgeHttpPictures(kOctets, "\xFF\xD8").kind, Kind::kUndecided);
  EXPECT_EQ(judgeHttpPictures(kOctets, "\xFF\xD8\xFF").kind, Kind::kSnapshot);
}

}  // namespace
}  // namespace vigilor
