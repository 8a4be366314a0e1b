/*
 * Renders a clickable, padded label and turns a left-button press followed by a release over it
 * into one published message. button_appearance picks colours from the theme palette by style and
 * by a status that status() derives from three things: whether a message is set, where the cursor
 * is, and the persisted pressed flag. That flag lives in WidgetState, so it survives rebuilding
 * the view between the press and the release. on_event sets and clears it; draw and
 * mouse_interaction only read it.
 */
#pragma once

#include <optional>

#include "platform/ui/widget.hpp"
#include "platform/ui/widgets/padded_box.hpp"
#include "platform/ui/widgets/text.hpp"

namespace glint::ui {

enum class ButtonStyle { Primary, Secondary, Success, Danger };
enum class ButtonStatus { Active, Hovered, Pressed, Disabled };

struct ButtonAppearance {
  Color background;
  Color text;
  float radius = 2;
};

// The look of a button of a style in a status, from the theme's palette: hovering brightens it,
// pressing shows the base colour again, disabled halves the opacity of background and text.
inline ButtonAppearance button_appearance(const Theme& theme, ButtonStyle style,
                                          ButtonStatus status) {
  const Palette& p = theme.palette;
  const Shades& s = style == ButtonStyle::Primary     ? p.primary
                    : style == ButtonStyle::Secondary ? p.secondary
                    : style == ButtonStyle::Success   ? p.success
                                                      : p.danger;
  ButtonAppearance a{s.base, s.text, 2};
  // Active and Pressed both keep the base background; only hovering swaps in the strong shade.
  if (status == ButtonStatus::Hovered) a.background = s.strong;
  if (status == ButtonStatus::Disabled) {
    a.background.a *= 0.5f;
    a.text.a *= 0.5f;
  }
  return a;
}

// A padded label that publishes its message when pressed and released over it; without a
// message it is drawn disabled and ignores the pointer.
template <class Message>
class Button final : public PaddedBox<Message, Button<Message>> {
  using Box = PaddedBox<Message, Button<Message>>;

 public:
  // layout centres the content inside this padding on both axes.
  explicit Button(Element<Message> content) : Box(std::move(content), Padding::symmetric(5, 10)) {}
  explicit Button(std::string label) : Button(Element<Message>(Text<Message>(std::move(label)))) {}

  // Each setter has an lvalue form for named buttons and an rvalue form that moves the button on,
  // so a chain of calls on a temporary still yields a movable value.
  Button& on_press(Message m) & { return on_press_ = std::move(m), *this; }
  Button&& on_press(Message m) && { return std::move(on_press(std::move(m))); }
  // Passing std::nullopt clears the message, which leaves the button disabled.
  Button& on_press_maybe(std::optional<Message> m) & { return on_press_ = std::move(m), *this; }
  Button&& on_press_maybe(std::optional<Message> m) && {
    return std::move(on_press_maybe(std::move(m)));
  }
  Button& style(ButtonStyle s) & { return style_ = s, *this; }
  Button&& style(ButtonStyle s) && { return std::move(style(s)); }
  using Box::height;
  using Box::padding;
  using Box::width;

  struct State {
    bool pressed = false;
  };
  // Keyed by the State type, so reconcile keeps the pressed flag while a button of the same id
  // stays at the same place, and makes a fresh one otherwise.
  std::type_index tag() const override { return typeid(State); }
  std::shared_ptr<void> make_state() const override { return std::make_shared<State>(); }

  LayoutNode layout(WidgetState& state, Context& ctx, const Limits& limits) override {
    return this->layout_box(state, ctx, limits, Alignment::Center, Alignment::Center);
  }

  ButtonStatus status(const WidgetState& state, const LayoutNode& layout, Cursor cursor) const {
    if (!on_press_) return ButtonStatus::Disabled;
    bool over = cursor.is_over(layout.bounds);
    // A press dragged off the button shows Active, not Pressed, until the cursor comes back over
    // it.
    if (over && state.get<State>().pressed) return ButtonStatus::Pressed;
    return over ? ButtonStatus::Hovered : ButtonStatus::Active;
  }

  void draw(const WidgetState& state, Context& ctx, DrawList& out, const Inherited& style,
            const LayoutNode& layout, Cursor cursor) const override {
    ButtonAppearance a = button_appearance(ctx.theme(), style_, status(state, layout, cursor));
    out.add_quad(QuadItem{layout.bounds, a.background, a.radius, 0, Color::transparent(), {}});
    Inherited inner = style;
    inner.text_color = a.text;
    // The content draws with the button's text colour in place of the inherited one.
    this->content_->draw(state.children[0], ctx, out, inner, layout.children[0], cursor);
  }

  Status on_event(WidgetState& state, Context&, const Event& event, const LayoutNode& layout,
                  Cursor cursor, Shell<Message>& shell) override {
    if (!on_press_) return Status::Ignored;
    State& s = state.get<State>();
    if (auto* p = std::get_if<ButtonPressed>(&event); p && p->button == MouseButton::Left) {
      if (cursor.is_over(layout.bounds)) {
        s.pressed = true;
        return Status::Captured;
      }
    } else if (auto* r = std::get_if<ButtonReleased>(&event); r && r->button == MouseButton::Left) {
      // Only a release that follows a press on this button counts. It is captured even when it
      // ends outside, but it publishes only over the bounds.
      if (s.pressed) {
        s.pressed = false;
        if (cursor.is_over(layout.bounds)) shell.publish(*on_press_);
        return Status::Captured;
      }
    } else if (std::holds_alternative<CursorLeft>(event)) {
      // Forgetting the press when the cursor leaves means a later release publishes nothing and is
      // not captured.
      s.pressed = false;
    }
    return Status::Ignored;
  }

  CursorShape mouse_interaction(const WidgetState&, const LayoutNode& layout,
                                Cursor cursor) const override {
    return on_press_ && cursor.is_over(layout.bounds) ? CursorShape::Pointer : CursorShape::Default;
  }

 private:
  std::optional<Message> on_press_;
  ButtonStyle style_ = ButtonStyle::Primary;
};

}  // namespace glint::ui
