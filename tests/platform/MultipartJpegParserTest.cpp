#include "MultipartJpegParser.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

const QByteArray kFirst = QByteArray("\xFF\xD8 first \r\n-- picture \xFF\xD9", 24);
const QByteArray kSecond = QByteArray("\xFF\xD8 second\xFF\xD9");

// Parts in the shapes cameras send them, fed in pieces of every size.
TEST(MultipartJpegParserTest, EachWholePartComesOutOnceWhateverThePieces) {
  const struct {
    const char* name;
    QByteArray header;
    QByteArray stream;
  } cases[] = {
      {"with lengths", "multipart/x-mixed-replace; boundary=frame",
       "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 24\r\n\r\n" + kFirst +
           "\r\n--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 11\r\n\r\n" + kSecond +
           "\r\n--frame\r\n"},
      {"without lengths", "multipart/x-mixed-replace;boundary=\"frame\"",
       "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + kFirst +
           "\r\n--frame\r\nContent-Type: image/jpeg\r\n\r\n" + kSecond + "\r\n--frame\r\n"},
      {"boundary given with its dashes", "multipart/x-mixed-replace; boundary=--frame",
       "--frame\nContent-Type: image/jpeg\n\n" + kFirst +
           "\n--frame\nContent-Type: image/jpeg\n\n" + kSecond + "\n--frame\n"},
      {"text before the first part", "multipart/x-mixed-replace; boundary=frame",
       "This is a camera\r\n\r\n--frame\r\nContent-Length: 24\r\n\r\n" + kFirst +
           "--frame\r\nContent-Length: 11\r\n\r\n" + kSecond + "--frame--\r\n"},
  };
  for (const auto& c : cases) {
    for (const qsizetype piece : {qsizetype{1}, qsizetype{7}, qsizetype{4096}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      MultipartJpegParser parser(MultipartJpegParser::boundaryOf(c.header));
      QList<QByteArray> parts;
      for (qsizetype at = 0; at < c.stream.size(); at += piece) {
        parts += parser.feed(c.stream.mid(at, piece));
      }
      EXPECT_EQ(parts, (QList<QByteArray>{kFirst, kSecond}));
      EXPECT_FALSE(parser.overflowed());
    }
  }
}

TEST(MultipartJpegParserTest, AStreamThatNeverEndsAPartOverflowsInsteadOfGrowing) {
  MultipartJpegParser parser("frame");
  parser.feed("--frame\r\n\r\n\xFF\xD8");
  const QByteArray noise(1024 * 1024, 'x');
  for (int i = 0; i < 40 && !parser.overflowed(); ++i) {
    EXPECT_TRUE(parser.feed(noise).isEmpty());
  }
  EXPECT_TRUE(parser.overflowed());
  EXPECT_TRUE(MultipartJpegParser(QByteArray()).feed("anything").isEmpty());
}

}  // namespace
}  // namespace vigilor
