/*
 * Checks Duration's conversion to float seconds, its saturating arithmetic, its clamped
 * construction from float seconds and ratio_f32.
 */
#include "core/duration.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace glint {
namespace {

TEST(Duration, SecondsAreWholePlusFractionInSinglePrecision) {
  // 143.5 s: float(143) + float(500000000) / 1e9
  EXPECT_EQ(Duration::from_nanos(143'500'000'000).as_secs_f32(), 143.5f);
  // The step of 1/144 s as whole nanoseconds.
  Duration step = Duration::from_nanos(6'944'444);
  EXPECT_EQ(step.as_secs_f32(), 6944444.0f / 1e9f);
  // Splitting matters: a large duration keeps its fraction exactly as the two-step sum.
  Duration d = Duration::from_nanos(100'000'000'123);
  EXPECT_EQ(d.as_secs_f32(), 100.0f + 123.0f / 1e9f);
}

TEST(Duration, ArithmeticSaturates) {
  // Subtraction floors at zero instead of wrapping, and addition and multiplication stop at max.
  EXPECT_EQ(Duration::from_millis(5) - Duration::from_millis(7), Duration::zero());
  EXPECT_EQ(Duration::max() + Duration::from_nanos(1), Duration::max());
  EXPECT_EQ(Duration::max() * 2, Duration::max());
  EXPECT_EQ(Duration::from_millis(250) * 3, Duration::from_millis(750));
}

TEST(Duration, FromFloatSecondsRoundsAndClamps) {
  EXPECT_EQ(Duration::from_secs_f64(0.25), Duration::from_millis(250));
  // Negative and NaN inputs give zero and huge ones give max, while 0.25 comes out as exactly 250
  // ms.
  EXPECT_EQ(Duration::from_secs_f64(-1.0), Duration::zero());
  EXPECT_EQ(Duration::from_secs_f64(std::nan("")), Duration::zero());
  EXPECT_EQ(Duration::from_secs_f64(1e30), Duration::max());
}

TEST(Duration, RatioIsTakenOnNanosecondCountsAsFloats) {
  Duration a = Duration::from_nanos(6'944'444);
  Duration b = Duration::from_nanos(143'500'000'000);
  // Both nanosecond counts are converted to float before the division.
  EXPECT_EQ(ratio_f32(a, b), 6944444.0f / 143500000000.0f);
}

}  // namespace
}  // namespace glint
