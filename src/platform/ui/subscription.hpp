#pragma once

#include <chrono>
#include <functional>
#include <optional>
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
  static Subscription batch(std::vector<Subscription> parts) {
    Subscription all;
    for (auto& p : parts)
      for (auto& s : p.sources_) all.sources_.push_back(std::move(s));
    return all;
  }

  const std::vector<Source>& sources() const { return sources_; }
  bool wants_frames() const {
    for (auto& s : sources_)
      if (std::holds_alternative<Frames>(s)) return true;
    return false;
  }

 private:
  explicit Subscription(Source s) { sources_.push_back(std::move(s)); }
  std::vector<Source> sources_;
};

}  // namespace glint::ui
