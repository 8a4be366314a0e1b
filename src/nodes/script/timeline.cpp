#include "nodes/script/timeline.hpp"

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "core/fatal.hpp"

namespace glint {
namespace {

// Seconds and nanoseconds of a duration as 32-bit floats, each built from the whole seconds and
// the remaining nanoseconds so that long times keep their sub-second part.
float seconds(Duration d) {
  return static_cast<float>(d.whole_secs()) + static_cast<float>(d.subsec_nanos()) / 1e9f;
}
float nanos(Duration d) {
  return static_cast<float>(d.whole_secs()) * 1e9f + static_cast<float>(d.subsec_nanos());
}

// The keys around t: b and c on either side of the split (keys before t, keys at t or later),
// a before b and d after c.
template <class T>
struct Neighbours {
  const std::pair<const Keyframe, T>* a = nullptr;
  const std::pair<const Keyframe, T>* b = nullptr;
  const std::pair<const Keyframe, T>* c = nullptr;
  const std::pair<const Keyframe, T>* d = nullptr;
};

template <class T>
Neighbours<T> neighbours(const std::map<Keyframe, T>& tree, Duration t) {
  // The first tick whose time is at t or later is ceil(t / 250 ms); past the 32-bit range every
  // key lies before t.
  const std::uint64_t first_following = (t.as_nanos() + nanos_per_tick - 1) / nanos_per_tick;
  auto split = first_following > UINT32_MAX
                   ? tree.end()
                   : tree.lower_bound(Keyframe{static_cast<std::uint32_t>(first_following)});
  Neighbours<T> n;
  if (split != tree.end()) {
    n.c = &*split;
    auto after = std::next(split);
    if (after != tree.end()) n.d = &*after;
  }
  if (split != tree.begin()) {
    auto before = std::prev(split);
    n.b = &*before;
    if (before != tree.begin()) n.a = &*std::prev(before);
  }
  return n;
}

struct Weights {
  float h00, h10, h01, h11, h;
};

float hermite(const Weights& w, float b, float c, float mb, float mc) {
  return w.h00 * b + w.h10 * w.h * mb + w.h01 * c + w.h11 * w.h * mc;
}

// The Hermite weights at t between the keys at tb and tc.
Weights weights_at(Duration tb, Duration tc, Duration t) {
  Weights w;
  w.h = seconds(tc - tb);
  const float s = nanos(t - tb) / nanos(tc - tb);
  const float s2 = s * s;
  const float s3 = s2 * s;
  w.h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  w.h10 = s3 - 2.0f * s2 + s;
  w.h01 = 3.0f * s2 - 2.0f * s3;
  w.h11 = s3 - s2;
  return w;
}

// One component between b and c: its values there and its tangents, in value units per second,
// zero at the ends of the timeline.
struct Stretch {
  float b, c, mb, mc;
};

template <class T, class Get>
Stretch stretch_of(const Neighbours<T>& n, Get get) {
  const Duration tb = time_of(n.b->first);
  const Duration tc = time_of(n.c->first);
  Stretch f{get(n.b->second), get(n.c->second), 0.0f, 0.0f};
  if (n.a != nullptr) f.mb = (f.c - get(n.a->second)) / seconds(tc - time_of(n.a->first));
  if (n.d != nullptr) f.mc = (get(n.d->second) - f.b) / seconds(time_of(n.d->first) - tb);
  return f;
}

// The value at t between the neighbours of t.
template <class T>
T interpolate(const Neighbours<T>& n, Duration t) {
  if (n.b == nullptr) return n.c->second;
  if (n.c == nullptr) return n.b->second;
  const Weights w = weights_at(time_of(n.b->first), time_of(n.c->first), t);
  auto component = [&](auto get) {
    const Stretch f = stretch_of(n, get);
    return hermite(w, f.b, f.c, f.mb, f.mc);
  };
  if constexpr (std::is_same_v<T, Vec2>) {
    return Vec2{component([](const Vec2& v) { return v.x; }),
                component([](const Vec2& v) { return v.y; })};
  } else {
    return component([](float v) { return v; });
  }
}

template <class T>
T sample(const std::map<Keyframe, T>& tree, Duration t) {
  if (tree.empty()) return T{};
  return interpolate(neighbours(tree, t), t);
}

}  // namespace

TimelineCursor::TimelineCursor(const std::map<Keyframe, float>& tree) : tree_(&tree) {}

float TimelineCursor::value_at(Duration t) {
  if (tree_->empty()) return 0.0f;
  const auto n = static_cast<std::int64_t>(t.as_nanos());
  if (!(n > after_ && n <= until_)) {
    // The neighbours of every time after the key before t, up to and including the key from t on.
    const Neighbours<float> found = neighbours(*tree_, t);
    b_ = found.b;
    c_ = found.c;
    after_ = b_ == nullptr ? -1 : static_cast<std::int64_t>(time_of(b_->first).as_nanos());
    until_ = c_ == nullptr ? INT64_MAX : static_cast<std::int64_t>(time_of(c_->first).as_nanos());
    if (b_ != nullptr && c_ != nullptr) {
      const Stretch f = stretch_of(found, [](float v) { return v; });
      stretch_ = {f.b, f.c, f.mb, f.mc};
    }
  }
  if (b_ == nullptr) return c_->second;
  if (c_ == nullptr) return b_->second;
  const Weights w = weights_at(time_of(b_->first), time_of(c_->first), t);
  return hermite(w, stretch_[0], stretch_[1], stretch_[2], stretch_[3]);
}

float sample_timeline(const std::map<Keyframe, float>& tree, Duration t) { return sample(tree, t); }

Vec2 sample_timeline(const std::map<Keyframe, Vec2>& tree, Duration t) { return sample(tree, t); }

float sample_visibility(const std::map<Keyframe, bool>& tree, Duration t) {
  // A key takes effect from the tick after its own: the last key strictly below tick_of(t).
  const Keyframe k = tick_of(t);
  auto after = tree.lower_bound(k);
  if (after == tree.begin()) return 0.0f;
  const auto& [key, visible] = *std::prev(after);
  const Duration start = time_of(key);
  const float p = eased_progress(start, start + Duration::from_secs(5), t);
  return visible ? p : 1.0f - p;
}

float eased_progress(Duration start, Duration end, Duration now) {
  if (now < start || !(end > start)) fatal("eased_progress needs start <= now and start < end");
  float p = nanos(now - start) / nanos(end - start);
  if (p > 1.0f) p = 1.0f;
  return 3.0f * p * p - 2.0f * p * p * p;
}

}  // namespace glint
