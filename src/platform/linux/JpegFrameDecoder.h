#pragma once

// Internal to the platform library: Motion-JPEG frames from a camera decoded
// by libjpeg-turbo, at full size for grabs or at a reduced DCT scale for the
// screen, which costs a fraction of a full decode.

#include <QImage>
#include <QSize>

#include <cstddef>

namespace vigilor::jpeg {

// The picture size a JPEG frame's header announces; empty when there is no
// readable header.
QSize frameSize(const unsigned char* data, std::size_t size);

// Decodes a JPEG frame into `out` (Format_BGR888 or Format_RGB32), reusing
// its memory when it already has the decoded size and format. With an empty
// `atLeast` the frame is decoded at full size exactly as a file would be;
// otherwise at the smallest of 1/8, 1/4, 1/2 or full scale that covers
// `atLeast`, with cheaper upsampling. False for a frame that is corrupt or
// cut short (libjpeg's warnings count too, since it would paint grey over
// the missing part); `out` may then hold a partial picture.
bool decodeFrame(const unsigned char* data, std::size_t size, QSize atLeast, QImage::Format format,
                 QImage& out);

}  // namespace vigilor::jpeg
