#pragma once

#include <compare>
#include <cstdint>
#include <limits>

namespace glint {

// A span of time in whole nanoseconds, never negative. Arithmetic saturates at both ends so that a
// subtraction past zero gives zero rather than wrapping.
class Duration {
 public:
  static constexpr std::uint64_t nanos_per_second = 1'000'000'000;

  constexpr Duration() = default;
  static constexpr Duration from_nanos(std::uint64_t nanos) { return Duration(nanos); }
  static constexpr Duration from_millis(std::uint64_t millis) {
    return Duration(millis * 1'000'000);
  }
  static constexpr Duration from_secs(std::uint64_t secs) {
    return Duration(secs * nanos_per_second);
  }
  // Rounds to the nearest nanosecond; negative and NaN inputs give zero, too large ones the
  // maximum.
  static Duration from_secs_f32(float secs);
  static Duration from_secs_f64(double secs);
  static constexpr Duration zero() { return Duration(0); }
  static constexpr Duration max() { return Duration(std::numeric_limits<std::uint64_t>::max()); }

  constexpr std::uint64_t as_nanos() const { return nanos_; }
  constexpr std::uint64_t whole_secs() const { return nanos_ / nanos_per_second; }
  constexpr std::uint32_t subsec_nanos() const {
    return static_cast<std::uint32_t>(nanos_ % nanos_per_second);
  }
  // float(whole seconds) + float(nanoseconds) / 1e9, each step in single precision.
  float as_secs_f32() const;
  // The same in double precision.
  double as_secs_f64() const;

  constexpr Duration saturating_sub(Duration other) const {
    return Duration(nanos_ > other.nanos_ ? nanos_ - other.nanos_ : 0);
  }
  constexpr Duration saturating_add(Duration other) const {
    std::uint64_t sum = nanos_ + other.nanos_;
    return Duration(sum < nanos_ ? std::numeric_limits<std::uint64_t>::max() : sum);
  }
  constexpr Duration operator+(Duration other) const { return saturating_add(other); }
  constexpr Duration operator-(Duration other) const { return saturating_sub(other); }
  constexpr Duration& operator+=(Duration other) { return *this = *this + other; }
  constexpr Duration& operator-=(Duration other) { return *this = *this - other; }
  constexpr Duration operator*(std::uint64_t factor) const {
    if (factor != 0 && nanos_ > std::numeric_limits<std::uint64_t>::max() / factor) return max();
    return Duration(nanos_ * factor);
  }
  constexpr Duration operator/(std::uint64_t divisor) const { return Duration(nanos_ / divisor); }

  constexpr auto operator<=>(const Duration&) const = default;

 private:
  constexpr explicit Duration(std::uint64_t nanos) : nanos_(nanos) {}
  std::uint64_t nanos_ = 0;
};

// The ratio of two durations, taken on their nanosecond counts as 32-bit floats.
float ratio_f32(Duration numerator, Duration denominator);

// Seconds of a duration as the 32-bit float that every time input of the production uses.
inline float secs_f32(Duration d) { return d.as_secs_f32(); }

}  // namespace glint
