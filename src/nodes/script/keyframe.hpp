#pragma once

#include <compare>
#include <cstdint>

#include "core/duration.hpp"

namespace glint {

// A count of 250 ms ticks from the start of the sound track: tick k stands for k × 250 ms.
struct Keyframe {
  std::uint32_t tick = 0;

  constexpr auto operator<=>(const Keyframe&) const = default;
};

inline constexpr std::uint64_t nanos_per_tick = 250'000'000;

// The tick of a playback time: floor(t / 250 ms), truncated to 32 bits.
constexpr Keyframe tick_of(Duration t) {
  return Keyframe{static_cast<std::uint32_t>(t.as_nanos() / nanos_per_tick)};
}

// The playback time at which a tick begins.
constexpr Duration time_of(Keyframe k) {
  return Duration::from_nanos(static_cast<std::uint64_t>(k.tick) * nanos_per_tick);
}

// The ticks during which a node or link exists: Finite is start..end with end excluded, Infinite
// is start.. with no end. An interval whose start is not below its end contains no tick.
struct Interval {
  enum class Kind : std::uint8_t { Finite, Infinite };

  Kind kind = Kind::Infinite;
  Keyframe start;
  Keyframe end;  // only meaningful for Finite; zero for Infinite

  static constexpr Interval finite(Keyframe start, Keyframe end) {
    return Interval{Kind::Finite, start, end};
  }
  static constexpr Interval infinite(Keyframe start) {
    return Interval{Kind::Infinite, start, Keyframe{}};
  }

  constexpr bool is_finite() const { return kind == Kind::Finite; }
  constexpr bool contains(Keyframe k) const {
    return start <= k && (kind == Kind::Infinite || k < end);
  }

  constexpr bool operator==(const Interval& other) const {
    return kind == other.kind && start == other.start &&
           (kind == Kind::Infinite || end == other.end);
  }
};

}  // namespace glint
