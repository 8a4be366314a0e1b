#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "core/duration.hpp"
#include "core/vec2.hpp"
#include "nodes/script/keyframe.hpp"

namespace glint {

// Keyframed values in ascending tick order, at most one per tick. Sampling lives beside it:
// vectors and floats through value_at, booleans through visibility_at.
template <class T>
struct Timeline {
  std::map<Keyframe, T> tree;

  // Cubic Hermite interpolation with neighbour tangents (vectors and floats only).
  T value_at(Duration t) const;
  // Eased shader visibility in [0, 1] (booleans only).
  float visibility_at(Duration t) const;

  bool operator==(const Timeline&) const = default;
};

float sample_timeline(const std::map<Keyframe, float>& tree, Duration t);

// Samples one timeline of floats as sample_timeline does, bit for bit, looking its keys up again
// only when a time falls outside the interval between the keys of the last one: for times that
// mostly follow each other. The timeline must outlive the cursor and stay as it is.
class TimelineCursor {
 public:
  explicit TimelineCursor(const std::map<Keyframe, float>& tree);
  float value_at(Duration t);

 private:
  const std::map<Keyframe, float>* tree_;
  // The keys on either side of the last time (as sample_timeline takes them), which hold for
  // every time in (after_, until_] nanoseconds, and between them the values at both and the
  // tangents there.
  const std::pair<const Keyframe, float>* b_ = nullptr;
  const std::pair<const Keyframe, float>* c_ = nullptr;
  std::int64_t after_ = 0;
  std::int64_t until_ = -1;
  std::array<float, 4> stretch_{};
};
Vec2 sample_timeline(const std::map<Keyframe, Vec2>& tree, Duration t);
float sample_visibility(const std::map<Keyframe, bool>& tree, Duration t);

// Smoothstep of the share of start..end that has passed at now, clamped at 1. Requires
// now ≥ start and end > start.
float eased_progress(Duration start, Duration end, Duration now);

template <class T>
T Timeline<T>::value_at(Duration t) const {
  return sample_timeline(tree, t);
}

template <class T>
float Timeline<T>::visibility_at(Duration t) const {
  return sample_visibility(tree, t);
}

}  // namespace glint
