#include "Mp4FragmentIndex.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace vigilor {

namespace {

constexpr std::uint32_t fourcc(const char (&name)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

// Sample flags: a sample that is not a random access point.
constexpr std::uint32_t kNonSyncSample = 0x10000;

// Big-endian fields of [at, end) in `data`. A read that does not fit fails
// the reader for good and gives 0, so a box is checked once, at its end.
class FieldReader {
 public:
  FieldReader(const unsigned char* data, std::size_t at, std::size_t end)
      : data_(data), at_(at), end_(end) {}

  std::uint64_t read(std::size_t bytes) {
    if (bytes > end_ - at_) {
      failed_ = true;
      at_ = end_;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      value = value << 8 | data_[at_ + i];
    }
    at_ += bytes;
    return value;
  }
  std::uint32_t u32() { return static_cast<std::uint32_t>(read(4)); }
  void skip(std::size_t bytes) {
    if (bytes > end_ - at_) {
      failed_ = true;
      at_ = end_;
    } else {
      at_ += bytes;
    }
  }
  // A full box's version (0 or 1 for every box read here) and flags.
  bool readVersion(std::uint32_t& version, std::uint32_t& flags) {
    version = static_cast<std::uint32_t>(read(1));
    flags = static_cast<std::uint32_t>(read(3));
    return ok() && version <= 1;
  }

  std::size_t at() const { return at_; }
  std::size_t left() const { return end_ - at_; }
  bool ok() const { return !failed_; }

 private:
  const unsigned char* data_;
  std::size_t at_;
  std::size_t end_;
  bool failed_ = false;
};

struct BoxHeader {
  std::uint32_t type = 0;
  std::size_t bodyBegin = 0;
  std::uint64_t size = 0;  // with the header
};

// The header of the box at `at`; false when it does not fit before `end`
// or gives a size smaller than itself (0, "to the end of the file", is
// never written by the muxer and is refused too).
bool readBoxHeader(const unsigned char* data, std::size_t at, std::size_t end, BoxHeader& box) {
  FieldReader reader(data, at, end);
  std::uint64_t size = reader.u32();
  box.type = reader.u32();
  if (size == 1) {
    size = reader.read(8);
  }
  if (!reader.ok() || size < reader.at() - at) {
    return false;
  }
  box.bodyBegin = reader.at();
  box.size = size;
  return true;
}

// Calls `take(box, boxEnd)` for each box of [begin, end), which the boxes
// must fill exactly; false as soon as one does not fit or `take` fails.
template <typename Take>
bool forEachBox(const unsigned char* data, std::size_t begin, std::size_t end, Take&& take) {
  for (std::size_t at = begin; at < end;) {
    BoxHeader box;
    if (!readBoxHeader(data, at, end, box) || box.size > end - at) {
      return false;
    }
    const std::size_t boxEnd = at + static_cast<std::size_t>(box.size);
    if (!take(box, boxEnd)) {
      return false;
    }
    at = boxEnd;
  }
  return true;
}

// mvhd and mdhd: two times, the time scale, then the duration, all as wide
// as the version says.
bool readTimes(FieldReader& reader, std::uint64_t base, std::uint32_t& timescale,
               std::uint64_t& fieldOffset, int& fieldBytes) {
  std::uint32_t version = 0;
  std::uint32_t flags = 0;
  if (!reader.readVersion(version, flags)) {
    return false;
  }
  const std::size_t wide = version == 1 ? 8 : 4;
  reader.skip(2 * wide);
  timescale = reader.u32();
  fieldOffset = base + reader.at();
  fieldBytes = static_cast<int>(wide);
  reader.skip(wide);
  return reader.ok();
}

struct RunDefaults {
  std::uint32_t duration = 0;
  std::uint32_t flags = 0;
};

bool isSync(std::uint32_t sampleFlags) { return (sampleFlags & kNonSyncSample) == 0; }

// What a tfhd gives: the track, and the defaults it sets for its runs.
struct FragmentHeader {
  std::uint32_t trackId = 0;
  std::optional<std::uint32_t> duration;
  std::optional<std::uint32_t> flags;
};

bool readFragmentHeader(FieldReader& reader, FragmentHeader& header) {
  std::uint32_t version = 0;
  std::uint32_t flags = 0;
  if (!reader.readVersion(version, flags)) {
    return false;
  }
  header.trackId = reader.u32();
  reader.skip((flags & 0x1) ? 8 : 0);  // base data offset
  reader.skip((flags & 0x2) ? 4 : 0);  // sample description
  if (flags & 0x8) {
    header.duration = reader.u32();
  }
  reader.skip((flags & 0x10) ? 4 : 0);  // size
  if (flags & 0x20) {
    header.flags = reader.u32();
  }
  return reader.ok();
}

// tfdt: the decode time of the fragment's first sample.
bool readDecodeTime(FieldReader& reader, std::uint64_t& time) {
  std::uint32_t version = 0;
  std::uint32_t flags = 0;
  if (!reader.readVersion(version, flags)) {
    return false;
  }
  time = reader.read(version == 1 ? 8 : 4);
  return reader.ok();
}

// Which fields each sample of a trun has.
struct RunLayout {
  bool durations = false;
  bool sizes = false;
  bool flags = false;
  bool offsets = false;

  std::size_t bytesPerSample() const {
    return 4 * (static_cast<std::size_t>(durations) + static_cast<std::size_t>(sizes) +
                static_cast<std::size_t>(flags) + static_cast<std::size_t>(offsets));
  }
};

// One sample's duration and flags, the defaults where the run gives none.
RunDefaults readSample(FieldReader& reader, const RunLayout& layout, const RunDefaults& defaults) {
  RunDefaults sample = defaults;
  if (layout.durations) {
    sample.duration = reader.u32();
  }
  reader.skip(layout.sizes ? 4 : 0);
  if (layout.flags) {
    sample.flags = reader.u32();
  }
  reader.skip(layout.offsets ? 4 : 0);
  return sample;
}

// What one trun holds: its samples' length, and its first sync sample.
struct Run {
  std::uint64_t duration = 0;
  std::uint32_t syncSample = 0;  // from 1; 0 when it has none
  std::uint64_t syncTime = 0;    // from the run's start
};

// A run with no field per sample: every sample as the defaults say.
Run uniformRun(std::uint32_t count, std::uint32_t firstFlags, const RunDefaults& defaults) {
  Run run;
  run.duration = std::uint64_t{count} * defaults.duration;  // both below 2^32: it fits
  if (count > 0 && isSync(firstFlags)) {
    run.syncSample = 1;
  } else if (count > 1 && isSync(defaults.flags)) {
    run.syncSample = 2;
    run.syncTime = defaults.duration;
  }
  return run;
}

bool readRun(FieldReader& reader, const RunDefaults& defaults, Run& run) {
  std::uint32_t version = 0;
  std::uint32_t flags = 0;
  if (!reader.readVersion(version, flags)) {
    return false;
  }
  const std::uint32_t count = reader.u32();
  reader.skip((flags & 0x1) ? 4 : 0);  // data offset
  const bool firstFlagsGiven = (flags & 0x4) != 0;
  const std::uint32_t firstFlags = firstFlagsGiven ? reader.u32() : defaults.flags;
  const RunLayout layout{(flags & 0x100) != 0, (flags & 0x200) != 0, (flags & 0x400) != 0,
                         (flags & 0x800) != 0};
  const std::size_t perSample = layout.bytesPerSample();
  if (!reader.ok()) {
    return false;
  }
  if (perSample == 0) {
    run = uniformRun(count, firstFlags, defaults);
    return true;
  }
  if (count > reader.left() / perSample) {
    return false;
  }
  // At most 2^32 samples of below 2^32 each: the sum fits.
  for (std::uint32_t i = 0; i < count; ++i) {
    const RunDefaults sample = readSample(reader, layout, defaults);
    const bool sync = isSync(i == 0 && firstFlagsGiven ? firstFlags : sample.flags);
    if (run.syncSample == 0 && sync) {
      run.syncSample = i + 1;
      run.syncTime = run.duration;
    }
    run.duration += sample.duration;
  }
  return reader.ok();
}

// `value * to / from`, rounded, exact in 64 bits; false when it does not fit.
bool rescale(std::uint64_t value, std::uint32_t to, std::uint32_t from, std::uint64_t& result) {
  if (from == 0) {
    return false;
  }
  const std::uint64_t whole = value / from;
  const std::uint64_t rest = value % from;  // below 2^32, so `rest * to` fits
  if (to != 0 && whole > std::numeric_limits<std::uint64_t>::max() / to) {
    return false;
  }
  const std::uint64_t scaled = whole * to;
  const std::uint64_t part = (rest * to + from / 2) / from;
  if (part > std::numeric_limits<std::uint64_t>::max() - scaled) {
    return false;
  }
  result = scaled + part;
  return true;
}

void appendBigEndian(QByteArray& bytes, std::uint64_t value, int width) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
    bytes.append(static_cast<char>((value >> shift) & 0xFF));
  }
}

// How many bytes (1 to 4) a tfra needs for numbers up to `largest`.
int bytesFor(std::uint32_t largest) {
  int bytes = 1;
  while (bytes < 4 && (largest >> (8 * bytes)) != 0) {
    ++bytes;
  }
  return bytes;
}

// Writes the box size over the four placeholder bytes at `start`.
void closeBox(QByteArray& bytes, qsizetype start) {
  const auto size = static_cast<std::uint32_t>(bytes.size() - start);
  for (int i = 0; i < 4; ++i) {
    bytes[start + i] = static_cast<char>((size >> (8 * (3 - i))) & 0xFF);
  }
}

qsizetype openBox(QByteArray& bytes, const char* type, std::uint32_t versionAndFlags) {
  const qsizetype start = bytes.size();
  bytes.append(4, '\0');
  bytes.append(type, 4);
  appendBigEndian(bytes, versionAndFlags, 4);
  return start;
}

}  // namespace

Mp4FragmentIndex::Track* Mp4FragmentIndex::trackOf(std::uint32_t id) {
  const auto found =
      std::find_if(tracks_.begin(), tracks_.end(), [id](const Track& t) { return t.id == id; });
  return found == tracks_.end() ? nullptr : &*found;
}

void Mp4FragmentIndex::addWritten(const char* bytes, std::size_t size, std::uint64_t offset) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  if (offset > std::numeric_limits<std::uint64_t>::max() - size) {
    broken_ = true;
  }
  // A box whose body goes on past these bytes (a fragment's media data may)
  // is skipped; the next box begins where it ends.
  while (!broken_ && nextBox_ < offset + size) {
    if (nextBox_ < offset) {  // bytes of a box were never given
      broken_ = true;
      break;
    }
    const auto at = static_cast<std::size_t>(nextBox_ - offset);
    BoxHeader box;
    if (!readBoxHeader(data, at, size, box) ||
        box.size > std::numeric_limits<std::uint64_t>::max() - nextBox_) {
      broken_ = true;
      break;
    }
    const bool whole = box.size <= size - at;
    const std::size_t end = whole ? at + static_cast<std::size_t>(box.size) : size;
    if (box.type == fourcc("moov")) {
      // One header, before every fragment.
      broken_ = headerRead_ || !whole || !readMovie(data, box.bodyBegin, end, offset);
      headerRead_ = !broken_;
    } else if (box.type == fourcc("moof")) {
      broken_ = !headerRead_ || !whole || !readFragment(data, box.bodyBegin, end, nextBox_);
    } else if (box.type == fourcc("mfra")) {
      ownIndex_ = true;
    }
    nextBox_ += box.size;
  }
}

bool Mp4FragmentIndex::readMovie(const unsigned char* data, std::size_t begin, std::size_t end,
                                 std::uint64_t base) {
  const bool read = forEachBox(data, begin, end, [&](const BoxHeader& box, std::size_t boxEnd) {
    if (box.type == fourcc("mvhd")) {
      FieldReader reader(data, box.bodyBegin, boxEnd);
      return readTimes(reader, base, movieTimescale_, movie_.offset, movie_.bytes);
    }
    if (box.type == fourcc("trak")) {
      return readTrack(data, box.bodyBegin, boxEnd, base);
    }
    if (box.type == fourcc("mvex")) {
      return readExtends(data, box.bodyBegin, boxEnd, base);
    }
    return true;
  });
  return read && movie_.bytes != 0 && movieTimescale_ != 0 && !tracks_.empty();
}

bool Mp4FragmentIndex::readTrack(const unsigned char* data, std::size_t begin, std::size_t end,
                                 std::uint64_t base) {
  Track track;
  const bool read = forEachBox(data, begin, end, [&](const BoxHeader& box, std::size_t boxEnd) {
    if (box.type == fourcc("tkhd")) {
      FieldReader reader(data, box.bodyBegin, boxEnd);
      std::uint32_t version = 0;
      std::uint32_t flags = 0;
      if (!reader.readVersion(version, flags)) {
        return false;
      }
      const std::size_t wide = version == 1 ? 8 : 4;
      reader.skip(2 * wide);
      track.id = reader.u32();
      reader.skip(4);
      track.header = {base + reader.at(), static_cast<int>(wide)};
      reader.skip(wide);
      return reader.ok();
    }
    if (box.type == fourcc("mdia")) {
      return forEachBox(
          data, box.bodyBegin, boxEnd, [&](const BoxHeader& inner, std::size_t innerEnd) {
            if (inner.type != fourcc("mdhd")) {
              return true;
            }
            FieldReader reader(data, inner.bodyBegin, innerEnd);
            return readTimes(reader, base, track.timescale, track.media.offset, track.media.bytes);
          });
    }
    return true;
  });
  if (!read || track.id == 0 || track.timescale == 0 || track.header.bytes == 0 ||
      trackOf(track.id) != nullptr) {
    return false;
  }
  tracks_.push_back(std::move(track));
  return true;
}

bool Mp4FragmentIndex::readExtends(const unsigned char* data, std::size_t begin, std::size_t end,
                                   std::uint64_t base) {
  return forEachBox(data, begin, end, [&](const BoxHeader& box, std::size_t boxEnd) {
    FieldReader reader(data, box.bodyBegin, boxEnd);
    std::uint32_t version = 0;
    std::uint32_t flags = 0;
    if (box.type == fourcc("mehd")) {
      if (!reader.readVersion(version, flags)) {
        return false;
      }
      const std::size_t wide = version == 1 ? 8 : 4;
      extends_ = {base + reader.at(), static_cast<int>(wide)};
      reader.skip(wide);
      return reader.ok();
    }
    if (box.type == fourcc("trex")) {
      reader.skip(4);  // version and flags
      const std::uint32_t id = reader.u32();
      reader.skip(4);  // sample description
      const std::uint32_t duration = reader.u32();
      reader.skip(4);  // size
      const std::uint32_t sampleFlags = reader.u32();
      if (!reader.ok()) {
        return false;
      }
      if (Track* track = trackOf(id)) {
        track->defaultDuration = duration;
        track->defaultFlags = sampleFlags;
      }
    }
    return true;
  });
}

bool Mp4FragmentIndex::readFragment(const unsigned char* data, std::size_t begin, std::size_t end,
                                    std::uint64_t moofOffset) {
  std::uint32_t trafNumber = 0;
  return forEachBox(data, begin, end, [&](const BoxHeader& box, std::size_t boxEnd) {
    return box.type != fourcc("traf") ||
           readTrackFragment(data, box.bodyBegin, boxEnd, moofOffset, ++trafNumber);
  });
}

bool Mp4FragmentIndex::readTrackFragment(const unsigned char* data, std::size_t begin,
                                         std::size_t end, std::uint64_t moofOffset,
                                         std::uint32_t trafNumber) {
  Track* track = nullptr;  // the tfhd comes first
  RunDefaults defaults;
  std::uint64_t time = 0;  // decode time of the next sample
  std::uint32_t trunNumber = 0;
  bool pointTaken = false;
  auto addRun = [&](FieldReader& reader) {
    Run run;
    if (!readRun(reader, defaults, run) ||
        run.duration > std::numeric_limits<std::uint64_t>::max() - time) {
      return false;
    }
    ++trunNumber;
    if (!pointTaken && run.syncSample != 0) {
      track->points.push_back(
          {time + run.syncTime, moofOffset, trafNumber, trunNumber, run.syncSample});
      pointTaken = true;
    }
    time += run.duration;
    return true;
  };
  const bool read = forEachBox(data, begin, end, [&](const BoxHeader& box, std::size_t boxEnd) {
    FieldReader reader(data, box.bodyBegin, boxEnd);
    if (box.type == fourcc("tfhd")) {
      FragmentHeader header;
      track = readFragmentHeader(reader, header) ? trackOf(header.trackId) : nullptr;
      if (track == nullptr) {
        return false;  // or a track the movie does not have
      }
      defaults = {header.duration.value_or(track->defaultDuration),
                  header.flags.value_or(track->defaultFlags)};
      time = track->end;  // unless a tfdt says otherwise
      return true;
    }
    if (box.type == fourcc("tfdt")) {
      return track != nullptr && readDecodeTime(reader, time);
    }
    if (box.type == fourcc("trun")) {
      return track != nullptr && addRun(reader);
    }
    return true;
  });
  if (!read || track == nullptr) {
    return false;
  }
  track->end = std::max(track->end, time);
  return true;
}

bool Mp4FragmentIndex::canFinish(std::uint64_t fileSize) const {
  return headerRead_ && !broken_ && nextBox_ == fileSize;
}

std::vector<Mp4FragmentIndex::Patch> Mp4FragmentIndex::durationPatches() const {
  std::vector<Patch> patches;
  auto patch = [&patches](const Field& field, std::uint64_t value) {
    // A 32-bit field of all ones means "unknown": a longer value is left out.
    if (field.bytes == 8 || (field.bytes == 4 && value < 0xFFFFFFFFU)) {
      Patch made{field.offset, {}};
      appendBigEndian(made.bytes, value, field.bytes);
      patches.push_back(std::move(made));
    }
  };
  std::uint64_t longest = 0;
  bool known = true;
  for (const Track& track : tracks_) {
    patch(track.media, track.end);
    std::uint64_t length = 0;
    if (rescale(track.end, movieTimescale_, track.timescale, length)) {
      patch(track.header, length);
      longest = std::max(longest, length);
    } else {
      known = false;
    }
  }
  if (known && longest > 0) {
    patch(movie_, longest);
    patch(extends_, longest);
  }
  return patches;
}

QByteArray Mp4FragmentIndex::randomAccessIndex() const {
  if (ownIndex_) {
    return {};
  }
  QByteArray index;
  const qsizetype mfra = index.size();
  index.append(4, '\0');
  index.append("mfra", 4);
  bool anyPoint = false;
  for (const Track& track : tracks_) {
    if (track.points.empty()) {
      continue;
    }
    anyPoint = true;
    std::uint32_t traf = 0;
    std::uint32_t trun = 0;
    std::uint32_t sample = 0;
    bool wide = false;
    for (const AccessPoint& point : track.points) {
      traf = std::max(traf, point.traf);
      trun = std::max(trun, point.trun);
      sample = std::max(sample, point.sample);
      wide = wide || point.time > 0xFFFFFFFFU || point.moofOffset > 0xFFFFFFFFU;
    }
    const int trafBytes = bytesFor(traf);
    const int trunBytes = bytesFor(trun);
    const int sampleBytes = bytesFor(sample);
    const int valueBytes = wide ? 8 : 4;
    const qsizetype tfra = openBox(index, "tfra", wide ? 0x01000000U : 0U);
    appendBigEndian(index, track.id, 4);
    appendBigEndian(
        index,
        static_cast<std::uint32_t>((trafBytes - 1) << 4 | (trunBytes - 1) << 2 | (sampleBytes - 1)),
        4);
    appendBigEndian(index, track.points.size(), 4);
    for (const AccessPoint& point : track.points) {
      appendBigEndian(index, point.time, valueBytes);
      appendBigEndian(index, point.moofOffset, valueBytes);
      appendBigEndian(index, point.traf, trafBytes);
      appendBigEndian(index, point.trun, trunBytes);
      appendBigEndian(index, point.sample, sampleBytes);
    }
    closeBox(index, tfra);
  }
  // The mfro at the very end gives the whole mfra's size, so a reader finds
  // the index from the end of the file.
  const qsizetype mfro = openBox(index, "mfro", 0);
  appendBigEndian(index, static_cast<std::uint64_t>(index.size() + 4 - mfra), 4);
  closeBox(index, mfro);
  closeBox(index, mfra);
  if (!anyPoint || index.size() > qsizetype{0xFFFFFFFF}) {
    return {};
  }
  return index;
}

}  // namespace vigilor
