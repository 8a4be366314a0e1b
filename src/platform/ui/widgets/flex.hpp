/*
 * Lays out a row or column of children along one axis in three passes, then places them. Children
 * of fixed or shrinking main length are laid out first and use up room. Fill children then split
 * what is left by their portions. Children that fill the cross axis are laid out again at the
 * final cross size. draw, on_event and mouse_interaction visit the children in order, each with
 * the state and layout node at the same index; these line up because children() hands children_ to
 * reconcile.
 */
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "platform/ui/widget.hpp"

namespace glint::ui {

enum class Axis { Horizontal, Vertical };

// Children one after the other along an axis (a row or a column). Children that fill the main
// axis share what the others leave, in proportion to their fill portions; along the cross axis
// each child is aligned by `align_items`.
template <class Message, Axis A>
class Flex final : public Widget<Message> {
 public:
  Flex() = default;
  explicit Flex(std::vector<Element<Message>> children) {
    for (auto& c : children) push(std::move(c));
  }

  // A child that fills makes the row or column fill too, unless a length is set afterwards.
  Flex& push(Element<Message> child) & {
    width_ = width_.enclose(child->width());
    height_ = height_.enclose(child->height());
    // A view makes its rows and columns anew for every frame, mostly of a few children: room for
    // four at once, so that one allocation holds them.
    if (children_.empty()) children_.reserve(4);
    children_.push_back(std::move(child));
    return *this;
  }
  Flex&& push(Element<Message> child) && { return std::move(push(std::move(child))); }
  Flex& spacing(float s) & { return spacing_ = s, *this; }
  Flex&& spacing(float s) && { return std::move(spacing(s)); }
  Flex& padding(Padding p) & { return padding_ = p, *this; }
  Flex&& padding(Padding p) && { return std::move(padding(p)); }
  Flex& width(Length l) & { return width_ = l, *this; }
  Flex&& width(Length l) && { return std::move(width(l)); }
  Flex& height(Length l) & { return height_ = l, *this; }
  Flex&& height(Length l) && { return std::move(height(l)); }
  Flex& align_items(Alignment a) & { return align_ = a, *this; }
  Flex&& align_items(Alignment a) && { return std::move(align_items(a)); }

  Length width() const override { return width_; }
  Length height() const override { return height_; }

  std::span<Element<Message>> children() override { return children_; }

  LayoutNode layout(WidgetState& state, Context& ctx, const Limits& limits) override {
    const Limits outer = limits.constrain(width_, height_);
    const Limits inner = outer.shrink(padding_);
    const float main_max = main(inner.max), cross_max = cross(inner.max);
    const std::size_t n = children_.size();
    std::vector<LayoutNode> nodes(n);

    // This is the room left for children after the gaps: 3 children with spacing 10 and a main
    // maximum of 300 leave 280, and no children means no gaps.
    float available = main_max - spacing_ * float(n > 0 ? n - 1 : 0);
    float cross_extent = 0;
    uint32_t total_portions = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Length along = main_length(children_[i]);
      // Fill children wait for the second pass only when the main axis is bounded. In an unbounded
      // one they are laid out here like any other child, since there is no leftover to share.
      if (along.is_fill() && main_max < Size::infinite) {
        total_portions += along.fill_factor();
        continue;
      }
      // Each child may take at most what earlier children left, and never less than zero.
      Limits child{{0, 0}, make(std::max(available, 0.0f), cross_max)};
      nodes[i] = children_[i]->layout(state.children[i], ctx, child);
      available -= main(nodes[i].bounds.size());
      cross_extent = std::max(cross_extent, cross(nodes[i].bounds.size()));
    }
    const float remaining = std::max(available, 0.0f);
    for (std::size_t i = 0; i < n && total_portions > 0; ++i) {
      Length along = main_length(children_[i]);
      if (!along.is_fill()) continue;
      // With 180 left and portions of 1 and 2, the children get exactly 60 and 120, because their
      // minimum and maximum are equal.
      float share = remaining * float(along.fill_factor()) / float(total_portions);
      Limits child{make(share, 0), make(share, cross_max)};
      nodes[i] = children_[i]->layout(state.children[i], ctx, child);
      cross_extent = std::max(cross_extent, cross(nodes[i].bounds.size()));
    }

    // The cross size is known now; children that fill the cross axis take all of it.
    Size content = make(0, cross_extent);
    // The own size is resolved from the largest cross extent plus padding; the cross room for
    // children is that size minus padding, at least zero.
    Size own = outer.resolve(
        width_, height_,
        make(0, cross_extent + cross(Size{padding_.horizontal(), padding_.vertical()})));
    const float cross_size =
        std::max(cross(own) - cross({padding_.horizontal(), padding_.vertical()}), 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      if (!cross_length(children_[i]).is_fill()) continue;
      float along = main(nodes[i].bounds.size());
      // The child is pinned to the main size it already has and to the whole cross size.
      Limits child{make(along, cross_size), make(along, cross_size)};
      nodes[i] = children_[i]->layout(state.children[i], ctx, child);
    }

    float pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Each child is offset across by align_ within cross_size and placed after the previous one
      // plus spacing, inside the top and left padding.
      float c = LayoutNode::offset(align_, cross_size, cross(nodes[i].bounds.size()));
      Point p = A == Axis::Horizontal ? Point{padding_.left + pos, padding_.top + c}
                                      : Point{padding_.left + c, padding_.top + pos};
      nodes[i].move_to(p);
      pos += main(nodes[i].bounds.size()) + spacing_;
    }
    // This drops the spacing added after the last child: children of 50 and 70 with spacing 10 end
    // at pos 140 but use 130.
    const float main_used = n > 0 ? pos - spacing_ : 0;
    content = make(main_used, cross_size);
    Size size = outer.resolve(
        width_, height_,
        {content.width + padding_.horizontal(), content.height + padding_.vertical()});
    // The node's origin is 0,0; the parent moves it into place, as this loop does with the
    // children.
    return {{0, 0, size.width, size.height}, std::move(nodes)};
  }

  void draw(const WidgetState& state, Context& ctx, DrawList& out, const Inherited& style,
            const LayoutNode& layout, Cursor cursor) const override {
    for (std::size_t i = 0; i < children_.size(); ++i)
      children_[i]->draw(state.children[i], ctx, out, style, layout.children[i], cursor);
  }

  Status on_event(WidgetState& state, Context& ctx, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>& shell) override {
    Status s = Status::Ignored;
    // Every child sees the event even after one captures it; the result is Captured if any child
    // captured.
    for (std::size_t i = 0; i < children_.size(); ++i)
      s = merge(s, children_[i]->on_event(state.children[i], ctx, event, layout.children[i], cursor,
                                          shell));
    return s;
  }

  CursorShape mouse_interaction(const WidgetState& state, const LayoutNode& layout,
                                Cursor cursor) const override {
    // The first child in order that asks for a non-default shape decides the shape.
    for (std::size_t i = 0; i < children_.size(); ++i) {
      auto shape = children_[i]->mouse_interaction(state.children[i], layout.children[i], cursor);
      if (shape != CursorShape::Default) return shape;
    }
    return CursorShape::Default;
  }

 private:
  // These helpers map between along/across and width/height: a row's main axis is width, and a
  // column's is height.
  static float main(Size s) { return A == Axis::Horizontal ? s.width : s.height; }
  static float cross(Size s) { return A == Axis::Horizontal ? s.height : s.width; }
  static Size make(float along, float across) {
    return A == Axis::Horizontal ? Size{along, across} : Size{across, along};
  }
  static Length main_length(const Element<Message>& e) {
    return A == Axis::Horizontal ? e->width() : e->height();
  }
  static Length cross_length(const Element<Message>& e) {
    return A == Axis::Horizontal ? e->height() : e->width();
  }

  std::vector<Element<Message>> children_;
  float spacing_ = 0;
  Padding padding_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
  Alignment align_ = Alignment::Start;
};

// A Row places children left to right, and a Column places them top to bottom.
template <class Message>
using Row = Flex<Message, Axis::Horizontal>;
template <class Message>
using Column = Flex<Message, Axis::Vertical>;

}  // namespace glint::ui
