#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "platform/gpu/context.hpp"
#include "platform/text/text_engine.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/executor.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/runtime.hpp"
#include "platform/ui/user_interface.hpp"

namespace glint::ui {

// A running application without its window: fonts, state and message loop, the current widget
// tree and the renderer. The window runner feeds it the window's events and frames; tests and
// tools drive it directly and render into an offscreen target.
template <class State, class Message>
class Session {
 public:
  static Result<std::unique_ptr<Session>, std::string> create(
      Application<State, Message> app, const Settings& settings, Size logical_size, float scale,
      std::shared_ptr<const gpu::Context> gpu, WGPUTextureFormat format) {
    auto session = std::unique_ptr<Session>(new Session(gpu));
    for (std::size_t i = 0; i < settings.fonts.size(); ++i) {
      auto id = session->text_.register_font(settings.fonts[i]);
      if (!id) return Err(std::string("font ") + std::to_string(i) + ": " + id.error().message);
    }
    if (session->text_.font_count() == 0) return Err(std::string("no font registered"));
    text::FontId default_font =
        session->text_.find_font(settings.default_font).value_or(text::FontId{0});
    session->context_.emplace(session->text_, Theme::dark(), default_font,
                              settings.default_text_size);
    session->renderer_.emplace(gpu, format, session->text_, settings.antialiasing);
    session->logical_ = logical_size;
    session->scale_ = scale;
    session->context_->set_scale_factor(scale);
    session->app_ = std::move(app);
    auto [state, task] = session->app_.boot(std::move(gpu));
    session->runtime_.emplace(session->executor_, std::move(state), session->app_.update,
                              session->app_.subscription);
    session->runtime_->run(std::move(task));
    // The size the window opened at is the first the resize subscription hears, before the first
    // frame: what the application sizes by the window (render targets) is right from the start.
    session->announce_size();
    return session;
  }

  // The workers end before anything they might reach: no new work is taken, the file jobs
  // already queued and every running job finish, and only then are the state and the rest
  // destroyed.
  ~Session() { executor_.shutdown(); }

  // Ends the application: the workers end as above, then the results they delivered meanwhile
  // (a save asked for just before quitting) are handled by the update before the state goes.
  void end() {
    executor_.shutdown();
    if (runtime_->finish() != 0) dirty_ = redraw_ = true;
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Runtime<State, Message>& runtime() { return *runtime_; }
  Executor& executor() { return executor_; }
  State& state() { return runtime_->state(); }
  Renderer& renderer() { return *renderer_; }
  text::TextEngine& text() { return text_; }
  Context& context() { return *context_; }
  Size logical_size() const { return logical_; }
  float scale_factor() const { return scale_; }
  Cursor cursor() const { return cursor_; }

  // A window event in logical coordinates: it goes to the widgets, then (key presses that no
  // widget captured) to the key subscription.
  void on_event(const Event& event) {
    if (auto* moved = std::get_if<CursorMoved>(&event))
      cursor_ = Cursor::available(moved->position);
    if (std::holds_alternative<CursorLeft>(event)) cursor_ = Cursor::unavailable();
    Shell<Message> shell;
    Status status = interface().dispatch(event, cursor_, shell);
    for (auto& m : shell.messages()) runtime_->push(std::move(m));
    if (auto* key = std::get_if<KeyPressed>(&event); key && status == Status::Ignored) {
      for (const auto& source : runtime_->subscription().sources())
        if (auto* s = std::get_if<typename Subscription<Message>::KeyPresses>(&source))
          if (auto m = s->map(*key)) runtime_->push(std::move(*m));
    }
    if (!shell.messages().empty() || shell.redraw_requested()) dirty_ = true;
    // Widget state (hover, selection) may have changed the look even without a message.
    redraw_ = true;
  }

  void on_resize(Size logical, float scale) {
    if (logical == logical_ && scale == scale_) return;
    logical_ = logical;
    scale_ = scale;
    context_->set_scale_factor(scale);
    dirty_ = redraw_ = true;
    announce_size();
  }

  // A redraw is due: the frame subscription hears of it.
  void on_frame(Instant now) {
    for (const auto& source : runtime_->subscription().sources())
      if (auto* s = std::get_if<typename Subscription<Message>::Frames>(&source))
        runtime_->push(s->map(now));
  }

  // Runs the updates of every waiting message; true when any ran (the view is then rebuilt).
  bool process() {
    if (runtime_->process() == 0) return false;
    dirty_ = redraw_ = true;
    return true;
  }

  // Handles waiting messages until no task is in flight any more; false when the timeout passed
  // first.
  bool settle(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const std::size_t before = runtime_->updates_run();
    const bool settled = runtime_->settle(timeout);
    if (runtime_->updates_run() != before) dirty_ = redraw_ = true;
    return settled;
  }

  bool wants_frames() const { return runtime_->subscription().wants_frames(); }
  bool exit_requested() const { return runtime_->exit_requested(); }
  bool needs_redraw() const { return redraw_ || wants_frames(); }

  // Builds the view (when the state or the size changed) and draws it into the target.
  void draw(WGPUTextureView target, uint32_t width, uint32_t height) {
    interface().draw(list_, cursor_);
    renderer_->render(list_, target, width, height, scale_, context_->theme().palette.background);
    redraw_ = false;
  }

  CursorShape mouse_interaction() { return interface().mouse_interaction(cursor_); }
  // The laid-out tree of the current view, in window coordinates.
  const LayoutNode& layout() { return interface().layout(); }
  const DrawList& draw_list() const { return list_; }

 private:
  explicit Session(std::shared_ptr<const gpu::Context> gpu) : gpu_(std::move(gpu)) {}

  void announce_size() {
    for (const auto& source : runtime_->subscription().sources())
      if (auto* s = std::get_if<typename Subscription<Message>::Resizes>(&source))
        runtime_->push(s->map(logical_));
  }

  UserInterface<Message>& interface() {
    if (dirty_ || !ui_) {
      ui_.reset();
      ui_.emplace(app_.view(runtime_->state()), widget_state_, *context_, logical_);
      dirty_ = false;
    }
    return *ui_;
  }

  std::shared_ptr<const gpu::Context> gpu_;
  text::TextEngine text_;
  Executor executor_;
  Application<State, Message> app_;
  std::optional<Context> context_;
  std::optional<Renderer> renderer_;
  std::optional<Runtime<State, Message>> runtime_;
  WidgetState widget_state_;
  std::optional<UserInterface<Message>> ui_;
  DrawList list_;
  Size logical_;
  float scale_ = 1;
  Cursor cursor_ = Cursor::unavailable();
  bool dirty_ = true;
  bool redraw_ = true;
};

}  // namespace glint::ui
