#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vigilor {

// What finishes a fragmented MP4 once its last fragment is in, learnt from
// the muxer's boxes as they reach the file, so nothing is read back: the
// real durations for the header, whose fields are overwritten in place (the
// header cannot grow, fragments follow it), and a random access index
// (`mfra`) for the file's end, as the muxer writes when it can seek its own
// file. Players that trust the header (GStreamer's) then know the length at
// once instead of guessing it from the first fragments.
//
// The boxes are the muxer's, but every size is checked before use: a box
// that does not fit where it stands makes the file one that is left as it
// is, never a read past the bytes given.
class Mp4FragmentIndex {
 public:
  // Bytes to write over the header at `offset` in the file.
  struct Patch {
    std::uint64_t offset = 0;
    QByteArray bytes;
  };

  // Takes the top-level boxes of `size` bytes that reached the file at
  // `offset`, right after the bytes taken before.
  void addWritten(const char* bytes, std::size_t size, std::uint64_t offset);

  // Whether the file can be finished: its header was understood, every box
  // read was whole, and a file of `fileSize` bytes ends where a box ends.
  bool canFinish(std::uint64_t fileSize) const;
  // The header's durations, each in its box's time scale and width; a field
  // too narrow for its value is left alone.
  std::vector<Patch> durationPatches() const;
  // `mfra` with a `tfra` per track: the first sync sample of each track
  // fragment (with this muxer: each fragment that begins with a key frame).
  // Empty when there is nothing to index or the muxer wrote one itself.
  QByteArray randomAccessIndex() const;

 private:
  // Where a duration lies in the file, and its width (0: no such box).
  struct Field {
    std::uint64_t offset = 0;
    int bytes = 0;
  };
  struct AccessPoint {
    std::uint64_t time = 0;  // in the track's time scale
    std::uint64_t moofOffset = 0;
    std::uint32_t traf = 0;  // the numbers count from 1
    std::uint32_t trun = 0;
    std::uint32_t sample = 0;
  };
  struct Track {
    std::uint32_t id = 0;
    std::uint32_t timescale = 0;
    Field header;                       // tkhd, in the movie's time scale
    Field media;                        // mdhd, in the track's
    std::uint32_t defaultDuration = 0;  // trex
    std::uint32_t defaultFlags = 0;
    std::uint64_t end = 0;  // the decode time after its last sample written
    std::vector<AccessPoint> points;
  };
  // Each reads the body [begin, end) of its box in `data`, whose first
  // byte is at `base` in the file; false when a box in it does not fit.
  bool readMovie(const unsigned char* data, std::size_t begin, std::size_t end, std::uint64_t base);
  bool readTrack(const unsigned char* data, std::size_t begin, std::size_t end, std::uint64_t base);
  bool readExtends(const unsigned char* data, std::size_t begin, std::size_t end,
                   std::uint64_t base);
  bool readFragment(const unsigned char* data, std::size_t begin, std::size_t end,
                    std::uint64_t moofOffset);
  bool readTrackFragment(const unsigned char* data, std::size_t begin, std::size_t end,
                         std::uint64_t moofOffset, std::uint32_t trafNumber);
  Track* trackOf(std::uint32_t id);

  std::uint32_t movieTimescale_ = 0;
  Field movie_;    // mvhd
  Field extends_;  // mehd, the whole length of a fragmented movie
  std::vector<Track> tracks_;
  std::uint64_t nextBox_ = 0;  // where in the file the next top-level box begins
  bool headerRead_ = false;
  bool broken_ = false;
  bool ownIndex_ = false;  // the muxer wrote an mfra itself
};

}  // namespace vigilor
