/*
 * Checks MotionFilter, which judges each comparison from its changed and total pixel counts and
 * says whether it is motion and whether that motion triggers. The parameterised suite feeds runs
 * of counts out of 1,000 and compares one verdict character per comparison, so each case shows how
 * the light share, the settling after a change of light and the MinFrames run act across
 * comparisons. The separate tests cover detection switched off, an empty rectangle, settings
 * changed between comparisons and reset().
 */
#include "MotionFilter.h"

#include "Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vigilor {
namespace {

// Runs comparisons of `changed` pixels out of 1,000 through a filter and
// writes what each was: '-' nothing, 'm' motion shown on the indicator only,
// 'T' motion that triggers the reactions.
std::string Verdicts(const Settings& settings, const std::vector<int>& changed) {
  // A fresh filter on each call, so no run or settling carries over between cases.
  MotionFilter filter(settings);
  std::string seen;
  for (const int count : changed) {
    const MotionVerdict verdict = filter.judge(count, 1000);
    EXPECT_FALSE(verdict.trigger && !verdict.motion) << "a trigger is always motion";
    seen += verdict.trigger ? 'T' : verdict.motion ? 'm' : '-';
  }
  return seen;
}

// name becomes the test name; lightPercent and minFrames go into Settings; expected holds one
// verdict character per entry of changed.
struct FilterCase {
  const char* name;
  int lightPercent;
  int minFrames;
  std::vector<int> changed;
  const char* expected;
};

class MotionFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(MotionFilterTest, JudgesARunOfComparisons) {
  const FilterCase& c = GetParam();
  Settings settings;
  settings.MotionEnabled = true;
  settings.LightPercent = c.lightPercent;
  settings.MinFrames = c.minFrames;
  EXPECT_EQ(Verdicts(settings, c.changed), c.expected);
}

// In LightChangeAndTheNextTwoAreNotMotion, 601 of 1,000 is over 60 % and is a change of light, the
// next two comparisons settle, and the third after it triggers again; 600 exactly is still motion.
// In TwoInARow a comparison with 0 changes breaks the run, so only a second 10 in a row triggers.
// The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Rules, MotionFilterTest,
    testing::Values(
        // With the defaults every change is motion and every motion a trigger.
        FilterCase{"DefaultsKeepEveryChange", 0, 1, {0, 1, 1000, 999, 0, 5}, "-TTT-T"},
        FilterCase{
            "LightChangeAndTheNextTwoAreNotMotion", 60, 1, {10, 601, 10, 10, 10, 0, 10}, "T---T-T"},
        FilterCase{"ExactlyTheShareIsStillMotion", 60, 1, {600, 601}, "T-"},
        FilterCase{"AHundredPercentNeverIsLight", 100, 1, {1000, 1000}, "TT"},
        FilterCase{"ALightChangeWhileSettlingStartsTheWaitAgain",
                   50,
                   1,
                   {700, 10, 700, 10, 10, 10},
                   "-----T"},
        FilterCase{"SettlingCountsComparisonsWithoutChangeToo", 50, 1, {700, 0, 0, 10}, "---T"},
        FilterCase{"TwoInARow", 0, 2, {10, 0, 10, 10, 10, 0, 10}, "m-mTT-m"},
        // A single odd frame differs from the frame before it and from the
        // one after it: two comparisons in a row see it.
        FilterCase{"AnOddFrameIsSeenTwiceSoTwoDoNotIgnoreIt", 0, 2, {0, 10, 10, 0}, "-mT-"},
        FilterCase{"AnOddFrameIsIgnoredByThree", 0, 3, {0, 10, 10, 0, 10, 10, 10}, "-mm-mmT"},
        FilterCase{"ALightChangeBreaksTheRun", 50, 2, {10, 900, 10, 10, 10, 10}, "m---mT"},
        FilterCase{"LongRunsKeepTriggering", 0, 3, std::vector<int>(50, 10),
                   "mmTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"},
        FilterCase{"MinFramesBelowOneIsOne", 0, 0, {10, 0, 10}, "T-T"},
        FilterCase{"NegativeLightPercentIsOff", -5, 1, {1000}, "T"}),
    [](const testing::TestParamInfo<FilterCase>& param) { return param.param.name; });

// While off, the filter reports no motion but still takes 900 as a change of light, so the first
// two comparisons after switching on are still settling.
TEST(MotionFilter, WithDetectionOffNothingIsMotionButLightIsStillFollowed) {
  Settings settings;
  settings.MotionEnabled = false;
  settings.LightPercent = 50;
  settings.MinFrames = 2;
  MotionFilter filter(settings);
  EXPECT_FALSE(filter.judge(10, 1000).motion);
  EXPECT_FALSE(filter.judge(900, 1000).motion);
  // The filter reads the Settings it was given at each judge, so switching detection on here
  // applies to the next comparison.
  settings.MotionEnabled = true;
  EXPECT_FALSE(filter.judge(10, 1000).motion) << "the exposure is still settling";
  EXPECT_FALSE(filter.judge(10, 1000).motion);
  const MotionVerdict first = filter.judge(10, 1000);
  EXPECT_TRUE(first.motion);
  EXPECT_FALSE(first.trigger) << "comparisons while off did not count towards the run";
  EXPECT_TRUE(filter.judge(10, 1000).trigger);
}

// A total of 0 is not taken as a change of light even at 1 %, so the next comparison, 1 of 1,000
// or 0.1 %, triggers at once.
TEST(MotionFilter, AnEmptyRectangleIsNeverLight) {
  Settings settings;
  settings.MotionEnabled = true;
  settings.LightPercent = 1;
  MotionFilter filter(settings);
  EXPECT_FALSE(filter.judge(0, 0).motion);
  EXPECT_TRUE(filter.judge(1, 1000).trigger) << "no settling was started";
}

TEST(MotionFilter, SettingsChangedBetweenComparisonsTakeEffectAtOnce) {
  Settings settings;
  settings.MotionEnabled = true;
  MotionFilter filter(settings);
  EXPECT_TRUE(filter.judge(10, 1000).trigger);
  // The comparison just judged counts as the first of the run, so this one is the second and the
  // next the third.
  settings.MinFrames = 3;
  EXPECT_FALSE(filter.judge(10, 1000).trigger) << "two in a row so far";
  EXPECT_TRUE(filter.judge(10, 1000).trigger);
  // 60 of 1,000 is 6 %, at least the new 5 %, so it is a change of light.
  settings.LightPercent = 5;
  EXPECT_FALSE(filter.judge(60, 1000).motion);
}

TEST(MotionFilter, ResetForgetsTheRunAndTheSettling) {
  Settings settings;
  settings.MotionEnabled = true;
  settings.LightPercent = 50;
  settings.MinFrames = 2;
  MotionFilter filter(settings);
  // A first motion that reset() then drops from the run of two.
  filter.judge(10, 1000);
  filter.reset();
  EXPECT_FALSE(filter.judge(10, 1000).trigger) << "the run starts again";
  EXPECT_TRUE(filter.judge(10, 1000).trigger);
  // 900 of 1,000 is over 50 %, a change of light that starts settling until reset().
  filter.judge(900, 1000);
  filter.reset();
  EXPECT_TRUE(filter.judge(10, 1000).motion) << "no settling left";
}

}  // namespace
}  // namespace vigilor
