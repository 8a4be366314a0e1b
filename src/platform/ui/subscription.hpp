#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "platform/ui/event.hpp"
#include "platform/ui/geometry.hpp"

namespace glint::ui {

using Instant = std::chrono::steady_clock::time_point;

// The event sources an application listens to. The runner asks for them after every update.
template <class Message>
class Subscription {
 public:
  // Every redraw of the window; while this source is present the runner keeps redrawing, paced
  // by vertical synchronisation.
  struct Frames {
    std::function<Message(Instant)> map;
  };
  // Key presses (repeats included) that no widget captured.
  struct KeyPresses {
    std::function<std::optional<Message>(const KeyPressed&)> map;
  };
  // Window resizes, with the new size in logical pixels.
  struct Resizes {
    std::function<Message(Size)> map;
  };
  using Source = std::variant<Frames, KeyPresses, Resizes>;

  Subscription() = default;
  static Subscription none() { return {}; }
  static Subscription frames(std::function<Message(Instant)> map) {
    return Subscription(Frames{std::move(map)});
  }
  static Subscription key_presses(std::function<std::optional<Message>(const KeyPressed&)> map) {
    return Subscription(KeyPresses{std::move(map)});
  }
  static Subscription resizes(std::function<Message(Size)> map) {
    return Subscription(Resizes{std::move(map)});
  }
  static Subscription batch(std::initializer_list<Subscription> parts) {
    Subscription all;
    for (const Subscription& p : parts)
      for (const Source& s : p.sources()) all.add(s);
    return all;
  }

  std::span<const Source> sources() const {
    if (!spilled_.empty()) return spilled_;
    return std::span<const Source>(in_place_.data(), in_place_count_);
  }
  bool wants_frames() const {
    for (auto& s : sources())
      if (std::holds_alternative<Frames>(s)) return true;
    return false;
  }

 private:
  explicit Subscription(Source s) { add(std::move(s)); }

  void add(Source s) {
    if (spilled_.empty() && in_place_count_ < in_place_.size()) {
      in_place_[in_place_count_++] = std::move(s);
      return;
    }
    if (spilled_.empty()) {
      spilled_.reserve(in_place_count_ + 1);
      for (std::size_t i = 0; i < in_place_count_; ++i) spilled_.push_back(std::move(in_place_[i]));
      in_place_count_ = 0;
    }
    spilled_.push_back(std::move(s));
  }

  // The sources: as many as an application usually listens to (one of each kind) are held in
  // place, so that the subscription asked for after every update is made without allocating;
  // with more, all of them are in `spilled_`.
  std::array<Source, 3> in_place_{};
  std::size_t in_place_count_ = 0;
  std::vector<Source> spilled_;
};

}  // namespace glint::ui
