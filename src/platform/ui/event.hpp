#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/ui/geometry.hpp"

namespace glint::ui {

enum class NamedKey {
  Space,
  Escape,
  Enter,
  Tab,
  Backspace,
  Delete,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  ArrowDown,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Shift,
  Control,
  Alt,
  Super,
};

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
  bool operator==(const Modifiers&) const = default;
};

// A key as the keyboard layout names it: a named key, or a character key with the text it
// produces ("x", "X", "é").
struct Key {
  std::optional<NamedKey> named;
  std::string character;

  static Key of(NamedKey k) { return {k, {}}; }
  static Key of(std::string text) { return {std::nullopt, std::move(text)}; }
  bool is(NamedKey k) const { return named == k; }
  bool is_character(std::string_view text) const { return !named && character == text; }
  bool operator==(const Key&) const = default;
};

struct KeyPressed {
  Key key;
  // The text the press types, empty when it types none.
  std::string text;
  Modifiers modifiers;
  bool repeat = false;
};
struct KeyReleased {
  Key key;
  Modifiers modifiers;
};

enum class MouseButton { Left, Right, Middle, Other };

struct CursorMoved {
  Point position;
};
struct CursorEntered {};
struct CursorLeft {};
struct ButtonPressed {
  MouseButton button;
};
struct ButtonReleased {
  MouseButton button;
};
enum class ScrollUnit { Lines, Pixels };
struct WheelScrolled {
  ScrollUnit unit;
  Vector delta;
};

using Event = std::variant<CursorMoved, CursorEntered, CursorLeft, ButtonPressed, ButtonReleased,
                           WheelScrolled, KeyPressed, KeyReleased>;

// Where the pointer is, as seen by one widget. The pointer is available when it is over the
// window and no overlay covers this widget's layer; levitating when an upper layer holds it.
class Cursor {
 public:
  enum class State { Available, Levitating, Unavailable };

  static Cursor available(Point p) { return Cursor(State::Available, p); }
  static Cursor levitating(Point p) { return Cursor(State::Levitating, p); }
  static Cursor unavailable() { return Cursor(State::Unavailable, {}); }

  State state() const { return state_; }
  bool is_available() const { return state_ == State::Available; }
  // The position when the pointer is available over this layer.
  std::optional<Point> position() const {
    if (state_ == State::Available) return position_;
    return std::nullopt;
  }
  // The position regardless of covering layers, when the pointer is in the window at all.
  std::optional<Point> raw_position() const {
    if (state_ == State::Unavailable) return std::nullopt;
    return position_;
  }
  std::optional<Point> position_in(const Rectangle& bounds) const {
    auto p = position();
    if (p && bounds.contains(*p)) return p;
    return std::nullopt;
  }
  bool is_over(const Rectangle& bounds) const { return position_in(bounds).has_value(); }
  Cursor levitated() const {
    return state_ == State::Available ? Cursor(State::Levitating, position_) : *this;
  }
  // The same pointer, in the same state, at another position: what a widget that maps its
  // content's coordinates hands that content.
  Cursor moved_to(Point p) const { return Cursor(state_, p); }

 private:
  Cursor(State s, Point p) : state_(s), position_(p) {}
  State state_;
  Point position_;
};

enum class CursorShape { Default, Pointer, Grab, Grabbing, ResizeHorizontal, Crosshair, Text };

}  // namespace glint::ui
