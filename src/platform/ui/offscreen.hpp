#pragma once

#include <chrono>
#include <cmath>
#include <memory>

#include "platform/gpu/readback.hpp"
#include "platform/ui/session.hpp"

namespace glint::ui {

// Runs an application with no window: events and frames are fed by the caller and the view is
// rendered into an offscreen RGBA8 target and read back as an image.
template <class State, class Message>
class Offscreen {
 public:
  static Result<Offscreen, std::string> create(Application<State, Message> app,
                                               const Settings& settings, Size logical_size,
                                               float scale,
                                               std::shared_ptr<const gpu::Context> gpu) {
    auto session = Session<State, Message>::create(std::move(app), settings, logical_size, scale,
                                                   gpu, WGPUTextureFormat::RGBA8Unorm);
    if (!session) return Err(std::move(session).error());
    return Offscreen(std::move(gpu), std::move(session).value());
  }

  Session<State, Message>& session() { return *session_; }
  State& state() { return session_->state(); }

  // Handles waiting messages until no task is in flight any more (or the timeout passes).
  bool settle(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    return session_->settle(timeout);
  }

  gpu::Image render() {
    session_->process();
    const Size size = session_->logical_size();
    const float s = session_->scale_factor();
    const uint32_t w = uint32_t(std::lround(size.width * s));
    const uint32_t h = uint32_t(std::lround(size.height * s));
    if (!target_ || target_->width != w || target_->height != h)
      target_ = std::make_unique<gpu::OffscreenTarget>(gpu::create_offscreen_target(*gpu_, w, h));
    session_->draw(target_->view.get(), w, h);
    return gpu::read_texture(*gpu_, target_->texture.get());
  }

 private:
  Offscreen(std::shared_ptr<const gpu::Context> gpu,
            std::unique_ptr<Session<State, Message>> session)
      : gpu_(std::move(gpu)), session_(std::move(session)) {}

  std::shared_ptr<const gpu::Context> gpu_;
  std::unique_ptr<Session<State, Message>> session_;
  std::unique_ptr<gpu::OffscreenTarget> target_;
};

}  // namespace glint::ui
