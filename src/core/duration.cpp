/*
 * Converts durations to and from floating-point seconds, adding whole seconds and the sub-second
 * part separately, and takes ratios of nanosecond counts.
 */
#include "core/duration.hpp"

#include <cmath>

namespace glint {

float Duration::as_secs_f32() const {
  return static_cast<float>(whole_secs()) + static_cast<float>(subsec_nanos()) / 1e9f;
}

double Duration::as_secs_f64() const {
  return static_cast<double>(whole_secs()) + static_cast<double>(subsec_nanos()) / 1e9;
}

Duration Duration::from_secs_f64(double secs) {
  // NaN, zero and negative inputs fail the test and give zero.
  if (!(secs > 0.0)) return zero();
  double nanos = std::round(secs * 1e9);
  // The literal rounds to 2^64, so counts that would not fit saturate to max.
  if (nanos >= 18446744073709551615.0) return max();
  return Duration(static_cast<std::uint64_t>(nanos));
}

Duration Duration::from_secs_f32(float secs) { return from_secs_f64(static_cast<double>(secs)); }

float ratio_f32(Duration numerator, Duration denominator) {
  // Both counts are rounded to float before dividing, so the ratio is only as exact as those two
  // floats.
  return static_cast<float>(numerator.as_nanos()) / static_cast<float>(denominator.as_nanos());
}

}  // namespace glint
