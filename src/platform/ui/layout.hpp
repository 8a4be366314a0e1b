#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/geometry.hpp"

namespace glint::ui {

// How much room a widget asks for along one axis: as little as its content needs, a share of
// what is left (fill portions), or a fixed number of logical pixels.
struct Length {
  enum class Kind : uint8_t { Shrink, Fill, Fixed };
  Kind kind = Kind::Shrink;
  float value = 0;  // the portion for Fill, the pixels for Fixed

  static Length shrink() { return {Kind::Shrink, 0}; }
  static Length fill() { return {Kind::Fill, 1}; }
  static Length fill_portion(uint16_t portion) { return {Kind::Fill, float(portion)}; }
  static Length fixed(float pixels) { return {Kind::Fixed, pixels}; }
  bool is_fill() const { return kind == Kind::Fill; }
  uint16_t fill_factor() const { return kind == Kind::Fill ? uint16_t(value) : 0; }
  bool operator==(const Length&) const = default;

  // The length of a container around a child of length `child`: a child that fills makes the
  // container fill too (with the larger portion), so that filling reaches up through the tree.
  Length enclose(Length child) const {
    if (child.is_fill() && is_fill())
      return fill_portion(std::max(fill_factor(), child.fill_factor()));
    if (child.is_fill()) return child;
    return *this;
  }
  // A container's default length for a child of length `child`: fill when it fills, else shrink.
  static Length fluid(Length child) { return child.is_fill() ? child : shrink(); }
};

enum class Alignment : uint8_t { Start, Center, End };

// The room a parent offers a child: every size between min and max.
struct Limits {
  Size min;
  Size max = Size::unbounded();

  static Limits exact(Size s) { return {s, s}; }
  Limits loose() const { return {{0, 0}, max}; }
  Limits shrink(const Padding& p) const {
    return {
        {std::max(min.width - p.horizontal(), 0.0f), std::max(min.height - p.vertical(), 0.0f)},
        {std::max(max.width - p.horizontal(), 0.0f), std::max(max.height - p.vertical(), 0.0f)}};
  }
  // Narrows the limits by the widget's own lengths: Fixed pins the axis, Fill takes the maximum
  // when it is bounded, Shrink leaves it open.
  Limits constrain(Length width, Length height) const {
    Limits l = *this;
    apply(width, l.min.width, l.max.width);
    apply(height, l.min.height, l.max.height);
    return l;
  }
  // The size a widget of these lengths takes when its content needs `content`.
  Size resolve(Length width, Length height, Size content) const {
    return {resolve_axis(width, min.width, max.width, content.width),
            resolve_axis(height, min.height, max.height, content.height)};
  }

 private:
  static void apply(Length len, float& lo, float& hi) {
    if (len.kind == Length::Kind::Fixed) {
      float v = std::clamp(len.value, lo, hi);
      lo = hi = v;
    } else if (len.kind == Length::Kind::Fill && hi < Size::infinite) {
      lo = hi;
    }
  }
  static float resolve_axis(Length len, float lo, float hi, float content) {
    switch (len.kind) {
      case Length::Kind::Fixed:
        return std::clamp(len.value, lo, hi);
      case Length::Kind::Fill:
        if (hi < Size::infinite) return hi;
        return std::max(content, lo);
      case Length::Kind::Shrink:
        break;
    }
    return std::clamp(content, lo, hi);
  }
};

// The laid-out box of one widget and of its children. `layout` produces boxes relative to the
// parent; `place_absolute` turns the whole tree into window coordinates before drawing and event
// handling (the content of a scaled widget into coordinates that its transform maps to the
// window's).
struct LayoutNode {
  Rectangle bounds;
  std::vector<LayoutNode> children;
  // The id of the widget laid out here, if it has one.
  std::string id = {};

  // The first node of the tree, depth first, whose widget has the id; null when none has.
  const LayoutNode* find(std::string_view widget_id) const {
    if (id == widget_id) return this;
    for (const auto& c : children)
      if (const LayoutNode* found = c.find(widget_id)) return found;
    return nullptr;
  }

  static LayoutNode leaf(Size s) { return {{0, 0, s.width, s.height}, {}}; }
  // A box of size s around one child (moved in, not copied).
  static LayoutNode around(Size s, LayoutNode child) {
    LayoutNode node = leaf(s);
    node.children.push_back(std::move(child));
    return node;
  }
  void move_to(Point p) {
    bounds.x = p.x;
    bounds.y = p.y;
  }
  void align(Alignment ax, Alignment ay, Size space) {
    bounds.x = offset(ax, space.width, bounds.width);
    bounds.y = offset(ay, space.height, bounds.height);
  }
  void place_absolute(Point origin) {
    bounds.x += origin.x;
    bounds.y += origin.y;
    for (auto& c : children) c.place_absolute(bounds.position());
  }
  static float offset(Alignment a, float space, float size) {
    switch (a) {
      case Alignment::Start:
        return 0;
      case Alignment::Center:
        return (space - size) / 2;
      case Alignment::End:
        return space - size;
    }
    return 0;
  }
};

}  // namespace glint::ui
