#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/ui/context.hpp"
#include "platform/ui/draw_list.hpp"
#include "platform/ui/event.hpp"
#include "platform/ui/layout.hpp"

namespace glint::ui {

// Whether a widget consumed an event; a captured key press reaches no key subscription.
enum class Status { Ignored, Captured };
inline Status merge(Status a, Status b) {
  return a == Status::Captured || b == Status::Captured ? Status::Captured : Status::Ignored;
}

// Where widgets put what their events produce.
template <class Message>
class Shell {
 public:
  void publish(Message m) { messages_.push_back(std::move(m)); }
  void request_redraw() { redraw_ = true; }
  std::vector<Message>& messages() { return messages_; }
  bool redraw_requested() const { return redraw_; }

 private:
  std::vector<Message> messages_;
  bool redraw_ = false;
};

// The part of a widget that outlives the view that built it (a button's pressed flag, an
// editor's selection), matched to the new tree by position, widget type and widget id.
struct WidgetState {
  std::type_index tag = typeid(void);
  std::string id;
  std::shared_ptr<void> state;
  std::vector<WidgetState> children;

  template <class T>
  T& get() const {
    return *static_cast<T*>(state.get());
  }
};

// Colours that flow from a container down to the texts inside it.
struct Inherited {
  Color text_color = Color::white();
};

template <class Message>
class Element;

template <class Message>
class Widget {
 public:
  virtual ~Widget() = default;

  virtual Length width() const { return Length::shrink(); }
  virtual Length height() const { return Length::shrink(); }

  virtual LayoutNode layout(WidgetState& state, Context& ctx, const Limits& limits) = 0;
  virtual void draw(const WidgetState& state, Context& ctx, DrawList& out, const Inherited& style,
                    const LayoutNode& layout, Cursor cursor) const = 0;
  virtual Status on_event(WidgetState&, Context&, const Event&, const LayoutNode&, Cursor,
                          Shell<Message>&) {
    return Status::Ignored;
  }
  virtual CursorShape mouse_interaction(const WidgetState&, const LayoutNode&, Cursor) const {
    return CursorShape::Default;
  }

  // Persistent state: the type it is matched by and a fresh instance of it.
  virtual std::type_index tag() const { return typeid(void); }
  // The name a view gives a widget (empty for none): a widget of another id at the same place
  // starts with fresh state, and the widget's layout node carries the id.
  virtual std::string_view id() const { return {}; }
  virtual std::shared_ptr<void> make_state() const { return nullptr; }
  virtual std::span<Element<Message>> children() { return {}; }

  // Brings `state` in line with this widget and its children; state of the same type at the same
  // place is kept.
  virtual void reconcile(WidgetState& state);
};

// An owned widget of any kind: the nodes of the tree a view returns.
template <class Message>
class Element {
 public:
  Element() = default;
  template <class W, class = std::enable_if_t<std::is_base_of_v<Widget<Message>, W>>>
  Element(W widget) : widget_(std::make_unique<W>(std::move(widget))) {}
  explicit Element(std::unique_ptr<Widget<Message>> w) : widget_(std::move(w)) {}

  Widget<Message>& widget() { return *widget_; }
  const Widget<Message>& widget() const { return *widget_; }
  Widget<Message>* operator->() { return widget_.get(); }
  const Widget<Message>* operator->() const { return widget_.get(); }
  explicit operator bool() const { return widget_ != nullptr; }

 private:
  std::unique_ptr<Widget<Message>> widget_;
};

template <class Message>
void Widget<Message>::reconcile(WidgetState& state) {
  if (state.tag != tag() || state.id != id()) {
    state.tag = tag();
    state.id = std::string(id());
    state.state = make_state();
    state.children.clear();
  }
  const std::span<Element<Message>> kids = children();
  state.children.resize(kids.size());
  for (std::size_t i = 0; i < kids.size(); ++i) kids[i]->reconcile(state.children[i]);
}

}  // namespace glint::ui
