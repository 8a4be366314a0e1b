#pragma once

#include <map>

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
