/*
 * Tests sampling of timelines keyed by ticks (4 per second, as tick_of and time_of show). Float
 * and Vec2 values use Hermite curves with tangents taken from neighbouring keys. TimelineCursor
 * must match value_at bit for bit. Boolean timelines fade over 5 s with a smoothstep, and
 * eased_progress is a clamped smoothstep. Interval containment and conversions between ticks and
 * times are checked too.
 */
#include "nodes/script/timeline.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <utility>
#include <vector>

namespace glint {
namespace {

Duration secs(double s) { return Duration::from_secs_f64(s); }

// Keys go straight into the map, so a repeated tick keeps the last value given.
Timeline<float> floats(std::initializer_list<std::pair<std::uint32_t, float>> keys) {
  Timeline<float> t;
  for (auto [k, v] : keys) t.tree[Keyframe{k}] = v;
  return t;
}

TEST(Timeline, EmptyTimelinesSampleAsZero) {
  EXPECT_EQ(Timeline<float>{}.value_at(secs(3.0)), 0.0f);
  EXPECT_EQ(Timeline<Vec2>{}.value_at(secs(3.0)), (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(Timeline<bool>{}.visibility_at(secs(3.0)), 0.0f);
}

// Tick 8 is at 2 s. One key holds its value before, at and after that time.
TEST(Timeline, OneKeyHoldsAtEveryTime) {
  const Timeline<float> t = floats({{8, 7.5f}});
  for (double s : {0.0, 1.9, 2.0, 2.1, 1000.0}) EXPECT_EQ(t.value_at(secs(s)), 7.5f) << s;
}

struct Sample {
  double seconds;
  float expected;
};

// Keys at 0 s, 1 s and 2 s. End keys have zero tangents, and the middle key has (4 − 0) / 2 s = 2.
// At 0.5 s the weights are h00 = h01 = 0.5, h10 = 0.125 and h11 = −0.125, so the value is 0.5·1 −
// 0.125·2·0.5 s·… = 0.25.
TEST(Timeline, HermiteWithNeighbourTangents) {
  const Timeline<float> two = floats({{0, 0.0f}, {4, 1.0f}});
  EXPECT_FLOAT_EQ(two.value_at(secs(0.5)), 0.5f);

  const Timeline<float> three = floats({{0, 0.0f}, {4, 1.0f}, {8, 4.0f}});
  for (Sample s : {Sample{0.5, 0.25f}, Sample{1.5, 2.75f}}) {
    EXPECT_FLOAT_EQ(three.value_at(secs(s.seconds)), s.expected) << s.seconds;
  }
  // Before the first key, on keys (with keys on both sides) and after the last key: exact values.
  for (Sample s : {Sample{0.0, 0.0f}, Sample{1.0, 1.0f}, Sample{2.0, 4.0f}, Sample{2.01, 4.0f},
                   Sample{99.0, 4.0f}}) {
    EXPECT_EQ(three.value_at(secs(s.seconds)), s.expected) << s.seconds;
  }
  // Just after a key the curve leaves it; just before the next it approaches it.
  EXPECT_GT(three.value_at(secs(1.001)), 1.0f);
  EXPECT_LT(three.value_at(secs(1.999)), 4.0f);
}

// If tangents were counted per interval rather than per second, the uneven spacing (0.5 s, then 2
// s) would give a different value at 0.25 s.
TEST(Timeline, UnevenKeysUseTangentsPerSecond) {
  // Keys 0 → 0, 2 → 1, 10 → 3: on the first interval mC = (3 − 0) / 2.5 s = 1.2; h = 0.5 s.
  const Timeline<float> t = floats({{0, 0.0f}, {2, 1.0f}, {10, 3.0f}});
  const float s = 0.5f;
  const float expected = (3 * s * s - 2 * s * s * s) * 1.0f + (s * s * s - s * s) * 0.5f * 1.2f;
  EXPECT_FLOAT_EQ(t.value_at(secs(0.25)), expected);
}

// The Vec2 timeline copies the keys of x and y, so each component must equal the float sample
// exactly.
TEST(Timeline, VectorsInterpolateComponentsWithTheSameWeights) {
  Timeline<Vec2> v;
  const Timeline<float> x = floats({{0, 0.0f}, {4, 1.0f}, {8, 4.0f}});
  const Timeline<float> y = floats({{0, 3.0f}, {4, -2.0f}, {8, 0.5f}});
  for (auto [k, value] : x.tree) v.tree[k] = Vec2{value, y.tree.at(k)};
  for (double s : {0.3, 0.5, 1.2, 1.5, 1.75}) {
    const Vec2 sample = v.value_at(secs(s));
    EXPECT_EQ(sample.x, x.value_at(secs(s))) << s;
    EXPECT_EQ(sample.y, y.value_at(secs(s))) << s;
  }
}

// 2,000,000,000 s would be tick 8,000,000,000, past any 32-bit tick. Sampling there still returns
// the value at the largest tick.
TEST(Timeline, TimesBeyondTheLastTickStillSampleTheLastKey) {
  Timeline<float> t = floats({{0, 1.0f}, {0xFFFF'FFFFu, 2.0f}});
  EXPECT_EQ(t.value_at(Duration::from_secs(2'000'000'000)), 2.0f);
}

// A cursor gives sample_timeline's values bit for bit, forwards step by step across keys, on
// keys, before the first and after the last, and also when a time goes back.
TEST(Timeline, CursorSamplesAsTheTimelineDoes) {
  Timeline<float> empty;
  Timeline<float> one;
  one.tree[Keyframe{8}] = 2.5f;
  Timeline<float> many;
  for (std::uint32_t k : {3u, 4u, 9u, 40u, 41u, 100u}) {
    many.tree[Keyframe{k}] = static_cast<float>(k % 7) - 2.75f;
  }
  // One cursor is reused for all times of each timeline. Steps of 6,944,444 ns go past 27 s,
  // beyond the last key at tick 100 (25 s). The jumps back to key times and then to 1 ns force the
  // cursor to move backwards.
  for (const Timeline<float>* timeline : {&empty, &one, &many}) {
    TimelineCursor cursor(timeline->tree);
    std::vector<Duration> times;
    for (std::uint64_t n = 0; n < 27'000'000'000ull; n += 6'944'444)
      times.push_back(Duration::from_nanos(n));
    for (std::uint32_t k : {3u, 9u, 41u, 100u}) times.push_back(time_of(Keyframe{k}));  // back
    times.push_back(Duration::from_nanos(1));
    for (const Duration t : times) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(cursor.value_at(t)),
                std::bit_cast<std::uint32_t>(timeline->value_at(t)))
          << t.as_nanos() << " ns";
    }
  }
}

// Tick 20 is 5 s. The fade runs from 5 s to 10 s. At 5.25 s the progress is 0.05, and 3·0.05² −
// 2·0.05³ = 0.00725.
TEST(Timeline, VisibilityFadesInFromTheTickAfterAKey) {
  Timeline<bool> t;
  t.tree[Keyframe{20}] = true;
  EXPECT_EQ(t.visibility_at(secs(0.0)), 0.0f);
  EXPECT_EQ(t.visibility_at(secs(5.0)), 0.0f);
  EXPECT_NEAR(t.visibility_at(secs(5.25)), 0.00725f, 1e-7f);
  EXPECT_FLOAT_EQ(t.visibility_at(secs(7.5)), 0.5f);
  EXPECT_EQ(t.visibility_at(secs(10.0)), 1.0f);
  EXPECT_EQ(t.visibility_at(secs(60.0)), 1.0f);
}

// The key at tick 100 (25 s) is false, yet at 25.25 s the value is 1 − 0.00725 = 0.99275: the fade
// starts from true even though the key before was also false. At 10 s, the fade after the tick-0
// key has already ended.
TEST(Timeline, VisibilityFadesFromTheOppositeValueWhateverCameBefore) {
  Timeline<bool> t;
  t.tree[Keyframe{0}] = false;
  t.tree[Keyframe{100}] = false;
  EXPECT_EQ(t.visibility_at(secs(10.0)), 0.0f);
  EXPECT_EQ(t.visibility_at(secs(25.0)), 0.0f);
  EXPECT_NEAR(t.visibility_at(secs(25.25)), 0.99275f, 1e-6f);
  EXPECT_EQ(t.visibility_at(secs(30.0)), 0.0f);
}

// At 3 s the progress is (3 − 2) / 5 = 0.2, which gives 3·0.04 − 2·0.008. Times past the end clamp
// to 1.
TEST(Timeline, EasedProgressIsAClampedSmoothstep) {
  const Duration start = secs(2.0);
  const Duration end = secs(7.0);
  EXPECT_EQ(eased_progress(start, end, start), 0.0f);
  EXPECT_FLOAT_EQ(eased_progress(start, end, secs(4.5)), 0.5f);
  EXPECT_FLOAT_EQ(eased_progress(start, end, secs(3.0)), 3 * 0.04f - 2 * 0.008f);
  EXPECT_EQ(eased_progress(start, end, secs(7.0)), 1.0f);
  EXPECT_EQ(eased_progress(start, end, secs(70.0)), 1.0f);
}

// Finite intervals are half-open, [start, end): 20 is outside [10, 20), and [20, 20) holds no
// tick. Infinite intervals hold every tick from their start, up to the maximum tick.
TEST(Interval, ContainsItsTicks) {
  struct Case {
    Interval interval;
    std::uint32_t tick;
    bool inside;
  };
  const Interval finite = Interval::finite(Keyframe{10}, Keyframe{20});
  const Interval infinite = Interval::infinite(Keyframe{5});
  const Interval empty = Interval::finite(Keyframe{20}, Keyframe{20});
  for (Case c : {Case{finite, 9, false}, Case{finite, 10, true}, Case{finite, 19, true},
                 Case{finite, 20, false}, Case{infinite, 4, false}, Case{infinite, 5, true},
                 Case{infinite, 0xFFFF'FFFFu, true}, Case{empty, 20, false}}) {
    EXPECT_EQ(c.interval.contains(Keyframe{c.tick}), c.inside) << c.tick;
  }
}

// 249,999,999 ns is 1 ns short of a quarter second, so rounding down gives tick 0. Tick 540 is 135
// s at 4 ticks per second.
TEST(Keyframe, TickOfATimeIsTakenDownwards) {
  EXPECT_EQ(tick_of(secs(1.0)), Keyframe{4});
  EXPECT_EQ(tick_of(Duration::from_nanos(249'999'999)), Keyframe{0});
  EXPECT_EQ(tick_of(secs(135.0)), Keyframe{540});
  EXPECT_EQ(time_of(Keyframe{540}), secs(135.0));
}

}  // namespace
}  // namespace glint
