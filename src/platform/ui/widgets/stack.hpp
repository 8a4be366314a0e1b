#pragma once

#include <span>
#include <vector>

#include "platform/ui/widget.hpp"

namespace glint::ui {

// Layers on top of each other, the first at the bottom. The first layer decides the size; the
// others are laid out in the same box. Upper layers cover lower ones when drawn, get events
// first, and a layer that has the pointer (it shows a cursor shape of its own) leaves the layers
// below it a levitating cursor.
template <class Message>
class Stack final : public Widget<Message> {
 public:
  Stack() = default;
  explicit Stack(std::vector<Element<Message>> layers) {
    for (auto& l : layers) push(std::move(l));
  }

  // A layer that fills makes the stack fill too, unless a length is set afterwards.
  Stack& push(Element<Message> layer) & {
    width_ = width_.enclose(layer->width());
    height_ = height_.enclose(layer->height());
    // A view makes its stacks anew for every frame, mostly of a few layers: room for four at
    // once, so that one allocation holds them.
    if (layers_.empty()) layers_.reserve(4);
    layers_.push_back(std::move(layer));
    return *this;
  }
  Stack&& push(Element<Message> layer) && { return std::move(push(std::move(layer))); }
  Stack& width(Length l) & { return width_ = l, *this; }
  Stack&& width(Length l) && { return std::move(width(l)); }
  Stack& height(Length l) & { return height_ = l, *this; }
  Stack&& height(Length l) && { return std::move(height(l)); }

  Length width() const override { return width_; }
  Length height() const override { return height_; }
  std::span<Element<Message>> children() override { return layers_; }

  LayoutNode layout(WidgetState& state, Context& ctx, const Limits& limits) override {
    Limits l = limits.constrain(width_, height_);
    std::vector<LayoutNode> nodes(layers_.size());
    Size base{0, 0};
    if (!layers_.empty()) {
      nodes[0] = layers_[0]->layout(state.children[0], ctx, l);
      base = l.resolve(width_, height_, nodes[0].bounds.size());
    } else {
      base = l.resolve(width_, height_, {0, 0});
    }
    for (std::size_t i = 1; i < layers_.size(); ++i)
      nodes[i] = layers_[i]->layout(state.children[i], ctx, Limits{{0, 0}, base});
    return {{0, 0, base.width, base.height}, std::move(nodes)};
  }

  void draw(const WidgetState& state, Context& ctx, DrawList& out, const Inherited& style,
            const LayoutNode& layout, Cursor cursor) const override {
    for (std::size_t i = 0; i < layers_.size(); ++i)
      layers_[i]->draw(state.children[i], ctx, out, style, layout.children[i],
                       cursor_for(state, layout, cursor, i));
  }

  Status on_event(WidgetState& state, Context& ctx, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>& shell) override {
    Status s = Status::Ignored;
    for (std::size_t i = layers_.size(); i-- > 0;)
      s = merge(s, layers_[i]->on_event(state.children[i], ctx, event, layout.children[i],
                                        cursor_for(state, layout, cursor, i), shell));
    return s;
  }

  CursorShape mouse_interaction(const WidgetState& state, const LayoutNode& layout,
                                Cursor cursor) const override {
    for (std::size_t i = layers_.size(); i-- > 0;) {
      auto shape = layers_[i]->mouse_interaction(state.children[i], layout.children[i],
                                                 cursor_for(state, layout, cursor, i));
      if (shape != CursorShape::Default) return shape;
    }
    return CursorShape::Default;
  }

 private:
  // The cursor as layer i sees it: levitating when a layer above it holds the pointer.
  Cursor cursor_for(const WidgetState& state, const LayoutNode& layout, Cursor cursor,
                    std::size_t i) const {
    for (std::size_t j = layers_.size(); j-- > i + 1;) {
      if (!cursor.is_over(layout.children[j].bounds)) continue;
      Cursor above = cursor_for(state, layout, cursor, j);
      if (layers_[j]->mouse_interaction(state.children[j], layout.children[j], above) !=
          CursorShape::Default)
        return cursor.levitated();
    }
    return cursor;
  }

  std::vector<Element<Message>> layers_;
  Length width_ = Length::shrink();
  Length height_ = Length::shrink();
};

}  // namespace glint::ui
