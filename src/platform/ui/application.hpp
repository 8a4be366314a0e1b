#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/context.hpp"
#include "platform/ui/context.hpp"
#include "platform/ui/subscription.hpp"
#include "platform/ui/task.hpp"
#include "platform/ui/widget.hpp"

namespace glint::ui {

// How the application starts: its identifier for the desktop, the fonts it brings (borrowed
// bytes that must outlive the runner, registered in this order), the font and size of text that
// names none, and the rendering switches.
struct Settings {
  std::string id;
  std::vector<std::span<const uint8_t>> fonts;
  Font default_font{"", text::Weight::Normal, text::Stretch::Normal, text::Style::Normal};
  float default_text_size = 16;
  bool antialiasing = true;
  bool vsync = true;
};

struct WindowSettings {
  Size size{1024, 768};  // logical pixels
  bool fullscreen = false;
  bool resizable = true;
  bool decorated = true;
  bool closable = true;
  bool visible = true;
  bool exit_on_close_request = true;
};

// The four hooks of a model-update-view application. `name` gives the default window title.
// Boot receives the GPU context the application runs on, to keep for its own pipelines.
template <class State, class Message>
struct Application {
  std::string name;
  std::function<std::pair<State, Task<Message>>(std::shared_ptr<const gpu::Context>)> boot;
  std::function<Task<Message>(State&, Message)> update;
  std::function<Element<Message>(const State&)> view;
  std::function<Subscription<Message>(const State&)> subscription = [](const State&) {
    return Subscription<Message>::none();
  };
};

// The title a window gets when the application names none: its name with the first letter in
// upper case, then the toolkit's mark.
inline std::string default_title(std::string_view name) {
  std::string title(name);
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = char(title[0] - 'a' + 'A');
  return title + " - Glint";
}

}  // namespace glint::ui
