// Finishing a fragmented MP4 from its boxes as they are written: the box
// shapes the muxer does not make with short clips (64-bit boxes, no mehd,
// lengths past 32 bits, offsets past 4 GiB), and boxes whose sizes do not fit.

#include "Mp4FragmentIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vigilor {
namespace {

// `value` in `bytes` big-endian bytes; wider than 8, zeros lead.
QByteArray be(std::uint64_t value, int bytes) {
  QByteArray out;
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out.append(static_cast<char>(shift >= 64 ? 0 : (value >> shift) & 0xFF));
  }
  return out;
}

QByteArray box(const char* type, const QByteArray& body) {
  return be(static_cast<std::uint64_t>(body.size()) + 8, 4) + QByteArray(type, 4) + body;
}

QByteArray fullBox(const char* type, int version, std::uint32_t flags, const QByteArray& body) {
  return box(type, be(static_cast<std::uint64_t>(version), 1) + be(flags, 3) + body);
}

// A header as the muxer writes it, with the durations given.
struct Header {
  int version = 0;      // of mvhd, tkhd and mdhd
  int mehdVersion = 1;  // -1: no mehd (the muxer writes a 64-bit one)
  std::uint32_t movieScale = 3000;
  std::uint32_t trackScale = 1500;
  std::uint64_t mvhd = 0;
  std::uint64_t tkhd = 0;
  std::uint64_t mdhd = 0;
  std::uint64_t mehd = 0;
};

QByteArray headerBytes(const Header& h) {
  const int wide = h.version == 1 ? 8 : 4;
  const QByteArray times = be(0, 2 * wide);
  const QByteArray mvhd = fullBox(
      "mvhd", h.version, 0, times + be(h.movieScale, 4) + be(h.mvhd, wide) + QByteArray(80, '\1'));
  const QByteArray tkhd = fullBox(
      "tkhd", h.version, 7, times + be(1, 4) + be(0, 4) + be(h.tkhd, wide) + QByteArray(60, '\1'));
  const QByteArray mdhd =
      fullBox("mdhd", h.version, 0, times + be(h.trackScale, 4) + be(h.mdhd, wide) + be(0x55c4, 4));
  const QByteArray trak = box("trak", tkhd + box("mdia", mdhd + box("hdlr", QByteArray(25, '\1'))));
  QByteArray mvex;
  if (h.mehdVersion >= 0) {
    mvex += fullBox("mehd", h.mehdVersion, 0, be(h.mehd, h.mehdVersion == 1 ? 8 : 4));
  }
  mvex += fullBox("trex", 0, 0, be(1, 4) + be(1, 4) + be(0, 12));
  return box("ftyp", QByteArray("isom\0\0\0\1", 8)) + box("moov", mvhd + trak + box("mvex", mvex));
}

// A fragment of `samples` pictures of 100 ticks from `start`, beginning
// with a key frame when `key`.
QByteArray fragmentBytes(std::uint64_t start, bool key, std::uint32_t track = 1,
                         int tfdtVersion = 0, int samples = 15) {
  QByteArray entries;
  for (int i = 0; i < samples; ++i) {
    entries += be(100, 4) + be(10, 4) + be(i == 0 && key ? 0x02000000 : 0x01010000, 4);
  }
  const QByteArray trun =
      fullBox("trun", 0, 0x701, be(static_cast<std::uint64_t>(samples), 4) + be(0, 4) + entries);
  const QByteArray traf =
      box("traf", fullBox("tfhd", 0, 0, be(track, 4)) +
                      fullBox("tfdt", tfdtVersion, 0, be(start, tfdtVersion == 1 ? 8 : 4)) + trun);
  return box("moof", fullBox("mfhd", 0, 0, be(1, 4)) + traf) +
         box("mdat", QByteArray(10 * samples, 'x'));
}

// A file as it is written, piece by piece, with the index following it.
struct WrittenFile {
  QByteArray bytes;
  Mp4FragmentIndex index;

  void write(const QByteArray& piece) {
    index.addWritten(piece.constData(), static_cast<std::size_t>(piece.size()),
                     static_cast<std::uint64_t>(bytes.size()));
    bytes += piece;
  }
  QByteArray patched() const {
    QByteArray out = bytes;
    for (const Mp4FragmentIndex::Patch& patch : index.durationPatches()) {
      out.replace(static_cast<qsizetype>(patch.offset), patch.bytes.size(), patch.bytes);
    }
    return out;
  }
};

TEST(Mp4FragmentIndexTest, DurationsGoInEachBoxsOwnScaleAndWidthWithoutGrowingTheHeader) {
  const std::uint64_t kFar = std::uint64_t{1} << 32;  // a week-long clip at 90 kHz, about
  const struct {
    const char* name;
    Header header;  // as the muxer writes it: every duration 0
    std::uint64_t lastStart;
    int lastTfdtVersion;
    Header expected;
  } cases[] = {
      {"32-bit boxes, as the muxer writes them",
       {},
       3000,
       0,
       {0, 1, 3000, 1500, 9000, 9000, 4500, 9000}},
      {"64-bit boxes and a 32-bit mehd",
       {1, 0},
       3000,
       0,
       {1, 0, 3000, 1500, 9000, 9000, 4500, 9000}},
      {"no mehd: the others only", {0, -1}, 3000, 0, {0, -1, 3000, 1500, 9000, 9000, 4500, 0}},
      // Every 32-bit field too narrow is left at 0 (all ones would mean
      // "unknown"); the 64-bit mehd takes the length.
      {"a length past 32 bits",
       {0, 1, 90000, 90000},
       kFar,
       1,
       {0, 1, 90000, 90000, 0, 0, 0, kFar + 1500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WrittenFile file;
    file.write(headerBytes(c.header));
    file.write(fragmentBytes(0, true));
    file.write(fragmentBytes(1500, false));
    file.write(fragmentBytes(c.lastStart, true, 1, c.lastTfdtVersion));
    ASSERT_TRUE(file.index.canFinish(static_cast<std::uint64_t>(file.bytes.size())));
    const QByteArray finished = file.patched();
    ASSERT_EQ(finished.size(), file.bytes.size());
    const QByteArray expectedHeader = headerBytes(c.expected);
    EXPECT_EQ(finished.left(expectedHeader.size()).toHex(), expectedHeader.toHex());
    EXPECT_EQ(finished.mid(expectedHeader.size()), file.bytes.mid(expectedHeader.size()))
        << "the fragments are not touched";
  }
}

// Offsets past 4 GiB need the index's 64-bit entries: a fragment after a
// 5 GiB one (whose media data is not handed over here).
TEST(Mp4FragmentIndexTest, AnIndexPast4GiBUses64BitEntries) {
  WrittenFile file;
  file.write(headerBytes({}));
  const std::uint64_t kLarge = std::uint64_t{5} << 30;
  const QByteArray large = be(1, 4) + QByteArray("mdat", 4) + be(kLarge, 8);
  file.write(large);
  const std::uint64_t moof = static_cast<std::uint64_t>(file.bytes.size()) + kLarge - 16;
  const QByteArray fragment = fragmentBytes(0, true);
  file.index.addWritten(fragment.constData(), static_cast<std::size_t>(fragment.size()), moof);
  ASSERT_TRUE(file.index.canFinish(moof + static_cast<std::uint64_t>(fragment.size())));

  const QByteArray index = file.index.randomAccessIndex();
  // mfra, then tfra: version 1, track 1, 1-byte numbers, one entry.
  ASSERT_EQ(index.size(), 8 + 24 + 19 + 16);
  EXPECT_EQ(index.mid(12, 4), QByteArray("tfra"));
  EXPECT_EQ(index.mid(16, 16).toHex(),
            (be(0x01000000, 4) + be(1, 4) + be(0, 4) + be(1, 4)).toHex());
  EXPECT_EQ(index.mid(32, 19).toHex(), (be(0, 8) + be(moof, 8) + be(0x010101, 3)).toHex());
  EXPECT_EQ(index.right(16).toHex(),
            (be(16, 4) + QByteArray("mfro") + be(0, 4) + be(67, 4)).toHex());
}

QByteArray replacedAt(QByteArray bytes, const char* type, int from, const QByteArray& with) {
  const qsizetype at = bytes.indexOf(type);
  return bytes.replace(at + from, with.size(), with);
}

// Sizes that do not fit are never followed: nothing is read past the bytes
// given (the sanitizer build checks), and such a file is left as it is.
TEST(Mp4FragmentIndexTest, BoxesThatDoNotFitLeaveTheFileAsItIs) {
  const QByteArray header = headerBytes({});
  const QByteArray fragment = fragmentBytes(0, true);
  const struct {
    const char* name;
    std::vector<QByteArray> pieces;
  } cases[] = {
      {"a trun claiming more samples than it holds",
       {header, replacedAt(fragment, "trun", 8, be(0xFFFFFFFF, 4))}},
      {"a trak larger than its moov", {replacedAt(header, "trak", -4, be(0x7FFFFFFF, 4))}},
      {"a box smaller than its own header", {replacedAt(header, "mdhd", -4, be(4, 4))}},
      {"a 64-bit size past the end of every file",
       {header, be(1, 4) + QByteArray("free", 4) + be(0xFFFFFFFFFFFFFFF0, 8)}},
      {"a header cut short", {header.left(200), header.mid(200)}},
      {"a fragment of a track the header lacks", {header, fragmentBytes(0, true, 2)}},
      {"a fragment before the header", {fragment, header}},
      {"a version this reader does not know", {replacedAt(header, "mvhd", 4, be(2, 1))}},
      {"a file that ends inside a fragment", {header, fragment.left(fragment.size() - 20)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WrittenFile file;
    for (const QByteArray& piece : c.pieces) {
      file.write(piece);
    }
    EXPECT_FALSE(file.index.canFinish(static_cast<std::uint64_t>(file.bytes.size())));
  }
}

}  // namespace
}  // namespace vigilor
