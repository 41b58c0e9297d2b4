#pragma once

#include "VideoWriter.h"

#include <QColor>
#include <QImage>

#include <cstdint>

namespace vigilor::test {

constexpr int kAviTestWidth = 64;
constexpr int kAviTestHeight = 48;

// Frame n carries its number in two colour channels, in steps coarse enough
// to survive JPEG compression; the top half is darker than the bottom, so a
// picture stored upside down is told apart.
inline QImage NumberedFrame(std::uint32_t n, int width = kAviTestWidth,
                            int height = kAviTestHeight) {
  QImage frame(width, height, QImage::Format_BGR888);
  const int red = static_cast<int>(n % 16) * 16 + 8;
  const int green = static_cast<int>((n / 16) % 16) * 16 + 8;
  frame.fill(QColor(red, green, 40));
  for (int y = height / 2; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame.setPixelColor(x, y, QColor(red, green, 220));
    }
  }
  return frame;
}

// The number NumberedFrame put into a decoded picture, or -1 when the
// picture is not one of them (or upside down).
inline int FrameNumber(const QImage& picture) {
  if (picture.isNull()) {
    return -1;
  }
  const QColor top = picture.pixelColor(picture.width() / 2, picture.height() / 4);
  const QColor bottom = picture.pixelColor(picture.width() / 2, picture.height() * 3 / 4);
  if (top.blue() > 100 || bottom.blue() < 160) {
    return -1;
  }
  return top.red() / 16 + 16 * (top.green() / 16);
}

// The BITMAPINFOHEADER of a bottom-up 24-bit frame, as a BMP file has it.
inline QByteArray BitmapInfoFor(int width, int height) {
  QByteArray header(40, '\0');
  auto put32 = [&header](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(v >> (8 * i));
  };
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3U;
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(height));
  put32(12, 1 | (24U << 16));
  put32(20, rowBytes * static_cast<std::uint32_t>(height));
  return header;
}

// Opens `path` with the stream and format of NumberedFrame pictures.
inline QString StartAvi(VideoWriter& writer, const QString& path, std::uint32_t fps,
                        const CompressionChoice& choice, int width = kAviTestWidth,
                        int height = kAviTestHeight) {
  QString error = writer.open(path);
  if (error.isEmpty()) {
    const QByteArray format = BitmapInfoFor(width, height);
    VideoStreamInfo info;
    info.rate = fps;
    info.suggestedBufferSize = static_cast<std::uint32_t>(format[20] & 0xff) |
                               static_cast<std::uint32_t>(format[21] & 0xff) << 8 |
                               static_cast<std::uint32_t>(format[22] & 0xff) << 16;
    info.frameWidth = width;
    info.frameHeight = height;
    error = writer.createStream(info);
    if (error.isEmpty()) {
      error = writer.setFormat(format, choice);
    }
  }
  return error;
}

}  // namespace vigilor::test
