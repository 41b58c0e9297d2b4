/*
 * Tests `PlanStorage`, the pure planning step of storage cleanup. It takes the guard's own files
 * (path, disk, size, modification time in ms), the free bytes per disk, the limits, the current
 * time and a list of kept paths, and returns the ordered deletions, whether all limits hold and
 * the bytes of own files left. Files go oldest first with ties broken by path, kept files are
 * skipped, and each deletion names the limit it serves.
 */
#include "StoragePlan.h"

#include <gtest/gtest.h>

namespace vigilor {
namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kDayMs = 86'400'000;
// Day 100 keeps the times in `fourFiles` positive when days are subtracted.
constexpr std::int64_t kNowMs = 100 * kDayMs;

std::vector<QByteArray> pathsOf(const StoragePlan& plan) {
  std::vector<QByteArray> paths;
  for (const PlannedDeletion& deletion : plan.deletions) {
    paths.push_back(deletion.file.path);
  }
  return paths;
}

// Four files of 1 MiB on disk 1, a day apart, listed out of order.
std::vector<OwnFile> fourFiles() {
  // d1 is three days old and d4 has age 0; the list is shuffled so the plan must sort by itself.
  return {{"/c/d3.jpg", 1, kMiB, kNowMs - 1 * kDayMs},
          {"/c/d1.jpg", 1, kMiB, kNowMs - 3 * kDayMs},
          {"/c/d4.jpg", 1, kMiB, kNowMs},
          {"/c/d2.jpg", 1, kMiB, kNowMs - 2 * kDayMs}};
}

struct LimitCase {
  const char* what;
  std::int64_t freeBytes;
  StorageLimits limits;
  std::vector<QByteArray> deleted;
  bool met;
};

class StoragePlanLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(StoragePlanLimits, TheOldestGoUntilTheLimitHolds) {
  const LimitCase& c = GetParam();
  const StoragePlan plan = PlanStorage(fourFiles(), {{1, c.freeBytes}}, c.limits, kNowMs, {});
  EXPECT_EQ(pathsOf(plan), c.deleted) << c.what;
  EXPECT_EQ(plan.limitsMet, c.met) << c.what;
}

// "free space": from 0.5 MiB free, deleting d1 gives 1.5 and d2 gives 2.5 MiB, so two go. "exactly
// met": from 0, two deletions give exactly 2 MiB, which counts as held. "total alone": 4 MiB of
// own files over a 1.5 MiB cap leave one file of 1 MiB. "age alone": with a limit of one day plus
// 1 ms, d3, exactly one day old, stays. The last case deletes all four, frees only 4 MiB and
// reports the limits unmet.
INSTANTIATE_TEST_SUITE_P(
    Limits, StoragePlanLimits,
    testing::Values(
        LimitCase{"all hold", 10 * kMiB, {.keepFreeBytes = 2 * kMiB}, {}, true},
        LimitCase{
            "free space", kMiB / 2, {.keepFreeBytes = 2 * kMiB}, {"/c/d1.jpg", "/c/d2.jpg"}, true},
        LimitCase{"free space exactly met",
                  0,
                  {.keepFreeBytes = 2 * kMiB},
                  {"/c/d1.jpg", "/c/d2.jpg"},
                  true},
        LimitCase{"total alone",
                  10 * kMiB,
                  {.maxTotalBytes = 3 * kMiB / 2},
                  {"/c/d1.jpg", "/c/d2.jpg", "/c/d3.jpg"},
                  true},
        LimitCase{
            "age alone", 10 * kMiB, {.maxAgeMs = kDayMs + 1}, {"/c/d1.jpg", "/c/d2.jpg"}, true},
        LimitCase{"not even with all of ours",
                  0,
                  {.keepFreeBytes = 5 * kMiB},
                  {"/c/d1.jpg", "/c/d2.jpg", "/c/d3.jpg", "/c/d4.jpg"},
                  false}));

TEST(StoragePlan, TiesInTimeGoByName) {
  const std::vector<OwnFile> files{
      {"/c/b", 1, kMiB, 5}, {"/c/a", 1, kMiB, 5}, {"/c/c", 1, kMiB, 5}};
  // Equal times go by path: a, then b; two files give the 2 MiB asked for.
  const StoragePlan plan = PlanStorage(files, {{1, 0}}, {.keepFreeBytes = 2 * kMiB}, kNowMs, {});
  EXPECT_EQ(pathsOf(plan), (std::vector<QByteArray>{"/c/a", "/c/b"}));
}

TEST(StoragePlan, KeptFilesStayWhateverTheirAgeAndTheNextOldestGoInstead) {
  // d1 is kept, so the age limit of half a day deletes d2 and d3 instead; d4, with age 0, is young
  // and stays. Deleting d2 already frees the 1 MiB.
  const StoragePlan plan =
      PlanStorage(fourFiles(), {{1, 0}}, {.keepFreeBytes = kMiB, .maxAgeMs = kDayMs / 2}, kNowMs,
                  {"/c/d1.jpg"});
  EXPECT_EQ(pathsOf(plan), (std::vector<QByteArray>{"/c/d2.jpg", "/c/d3.jpg"}));
}

TEST(StoragePlan, EachDiskKeepsItsOwnFreeSpaceWithItsOwnFiles) {
  const std::vector<OwnFile> files{
      {"/a/old", 1, kMiB, 1}, {"/b/older", 2, kMiB, 0}, {"/b/new", 2, kMiB, 9}};
  // Disk 1 has plenty of free space, so its file stays though it is not the newest overall; disk 2
  // needs 1 MiB, so its oldest file goes. 2 MiB of own files remain across both disks.
  const StoragePlan plan =
      PlanStorage(files, {{1, 5 * kMiB}, {2, 0}}, {.keepFreeBytes = kMiB}, kNowMs, {});
  EXPECT_EQ(pathsOf(plan), std::vector<QByteArray>{"/b/older"});
  EXPECT_TRUE(plan.limitsMet);
  EXPECT_EQ(plan.ownBytesAfter, 2 * kMiB);
}

TEST(StoragePlan, EveryDeletionSaysWhichLimitItServes) {
  // d1 (three days) goes for age and frees the 1 MiB; 3 MiB of own files remain over the 2 MiB
  // cap, so d2 goes for the total. d2, exactly two days old, is not past the age limit, and the
  // reason shows the limit in whole days.
  const StoragePlan plan = PlanStorage(
      fourFiles(), {{1, 0}},
      {.keepFreeBytes = kMiB, .maxTotalBytes = 2 * kMiB, .maxAgeMs = 2 * kDayMs + 1}, kNowMs, {});
  ASSERT_EQ(plan.deletions.size(), 2U);
  EXPECT_EQ(plan.deletions[0].reason, QStringLiteral("older than 2 days"));
  EXPECT_EQ(plan.deletions[1].reason, QStringLiteral("our files above 2 MiB"));
}

}  // namespace
}  // namespace vigilor
