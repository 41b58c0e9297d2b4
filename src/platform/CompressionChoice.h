#pragma once

namespace vigilor {

// How the frames of a video file are stored.
enum class VideoCodec {
  kInvalid = 0,
  kUncompressed,  // "DIB ": the bitmap rows as they are
  kMotionJpeg,    // "MJPG": every frame a JPEG picture
  kH264,          // H.264, encoded here from the frames
  // A network camera's own H.264 or H.265 stored as it arrives (MP4 only):
  // no frames are taken, decoded or encoded.
  kCameraStream,
};

// What the compression dialog offers and returns.
struct CompressionChoice {
  static constexpr int kDefaultQuality = 75;

  VideoCodec codec = VideoCodec::kUncompressed;
  int quality = kDefaultQuality;  // 1 to 100; used by Motion-JPEG and H.264 encoded here

  bool operator==(const CompressionChoice&) const = default;
};

// The compression dialog's answer: the choice, and whether the files built
// after it take the remembered choice without asking again.
struct CompressionAnswer {
  CompressionChoice choice;
  bool useWithoutAsking = false;

  bool operator==(const CompressionAnswer&) const = default;
};

}  // namespace vigilor
