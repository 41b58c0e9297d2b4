#include "Mp4FragmentIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Reports at exit how many inputs the run went through, so a run that did
// little work is seen as such.
struct InputCount {
  unsigned long long inputs = 0;
  ~InputCount() { std::fprintf(stderr, "mp4_fragment_fuzzer: %llu inputs run\n", inputs); }
};
InputCount count;

std::uint32_t bigEndian32(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  for (qsizetype i = at; i < at + 4; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

// Feeds arbitrary bytes to the fragment reader as a file written in pieces
// (the first byte sets their length: 0, as in the seeds, for one piece; the
// seeds are files the muxer wrote), and checks that what
// it would write to finish the file stays inside the file and that its index
// is one box that ends with its own size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ++count.inputs;
  if (size == 0) {
    return 0;
  }
  const std::size_t piece = data[0] == 0 ? size : std::size_t{data[0]} * 64;
  const auto* file = reinterpret_cast<const char*>(data + 1);
  const std::size_t fileSize = size - 1;
  vigilor::Mp4FragmentIndex index;
  for (std::size_t at = 0; at < fileSize; at += piece) {
    index.addWritten(file + at, std::min(piece, fileSize - at), at);
  }
  if (!index.canFinish(fileSize)) {
    return 0;
  }
  for (const vigilor::Mp4FragmentIndex::Patch& patch : index.durationPatches()) {
    const auto bytes = static_cast<std::uint64_t>(patch.bytes.size());
    if ((bytes != 4 && bytes != 8) || patch.offset > fileSize || bytes > fileSize - patch.offset) {
      std::abort();
    }
  }
  const QByteArray tail = index.randomAccessIndex();
  if (!tail.isEmpty() &&
      (tail.size() < 24 || bigEndian32(tail, 0) != static_cast<std::uint32_t>(tail.size()) ||
       tail.mid(4, 4) != "mfra" || bigEndian32(tail, tail.size() - 4) != bigEndian32(tail, 0))) {
    std::abort();
  }
  return 0;
}
