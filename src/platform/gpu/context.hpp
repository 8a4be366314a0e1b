#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "platform/gpu/handle.hpp"

namespace glint::gpu {

// An X11 window to present into: the Xlib `Display*` and the window id.
struct XlibWindow {
  void* display = nullptr;
  uint64_t window = 0;
};

// A Wayland surface to present into: the `wl_display*` and the `wl_surface*`.
struct WaylandSurface {
  void* display = nullptr;
  void* surface = nullptr;
};

// A window of either display server.
using NativeWindow = std::variant<XlibWindow, WaylandSurface>;

struct ContextOptions {
  // When set, the adapter is chosen to present into this window and `Context::surface` is its
  // surface (not yet configured). An adapter that offers no texture format for the surface is
  // passed over, so a context that is made can present there.
  std::optional<NativeWindow> window{};
  std::string device_label = "Glint Device";
  // When set, only this back end is tried (Vulkan at the Core feature level, the OpenGL ones at
  // the Compatibility level) instead of the fallback order.
  std::optional<WGPUBackendType> backend{};
};

// One distinct message that the device reported outside any error scope: how often it came, and
// the number of the latest time (uncaptured errors are numbered from 0 as they come).
struct UncapturedError {
  std::string message;
  std::size_t count = 0;
  std::size_t last = 0;
};

// The uncaptured errors of a device (shared with its callbacks).
class ErrorLog;

// The WebGPU instance, adapter, device and queue, and optionally a window surface.
// The adapter is tried in this order: Vulkan at the Core feature level, then OpenGL ES, then
// desktop OpenGL at the Compatibility level. The device gets the adapter's own limits (the
// compatibility limits included) and every optional feature the adapter offers. Uncaptured errors
// and the loss of the device are logged, never fatal.
//
// A context stays where it was made (it can be neither copied nor moved), so that whatever refers
// to it can rely on it; what keeps it beyond one call holds a shared pointer to it.
class Context {
 public:
  // The error is a text naming what failed for each back end tried.
  static Result<std::shared_ptr<Context>, std::string> create(const ContextOptions& options = {});

  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context();

  WGPUInstance instance() const { return instance_.get(); }
  WGPUAdapter adapter() const { return adapter_.get(); }
  WGPUDevice device() const { return device_.get(); }
  WGPUQueue queue() const { return queue_.get(); }
  // Null without a window.
  WGPUSurface surface() const { return surface_.get(); }

  WGPUBackendType backend() const { return backend_; }
  WGPUFeatureLevel feature_level() const { return feature_level_; }
  bool is_core() const { return feature_level_ == WGPUFeatureLevel::Core; }
  const std::string& adapter_description() const { return adapter_description_; }
  // The limits the device was created with.
  const WGPULimits& limits() const { return limits_; }
  const WGPUCompatibilityModeLimits& compatibility_limits() const { return compatibility_limits_; }
  const std::vector<WGPUFeatureName>& features() const { return features_; }
  bool has_feature(WGPUFeatureName feature) const;

  // Blocks until the future's callback has run (the callback must use WaitAnyOnly). A future
  // that does not complete within a minute means a hung device: fatal.
  void wait(WGPUFuture future) const;
  // Runs the callbacks registered with AllowProcessEvents that are ready.
  void process_events() const;
  // Waits until the queue has finished all work submitted so far.
  void wait_idle() const;

  // The errors no error scope caught, since creation: how many there were, and their distinct
  // messages in the order each first came, with its count. An error that repeats every frame is
  // kept once and counted; it is logged when it first comes and then at its 10th, 100th, ...
  // time. Only the first kMaxDistinctErrors distinct messages are kept; later ones are counted.
  static constexpr std::size_t kMaxDistinctErrors = 64;
  std::size_t uncaptured_error_count() const;
  std::vector<UncapturedError> uncaptured_errors() const;

 private:
  Context() = default;

  Instance instance_;
  Adapter adapter_;
  Surface surface_;
  Device device_;
  Queue queue_;
  WGPUBackendType backend_ = WGPUBackendType::Undefined;
  WGPUFeatureLevel feature_level_ = WGPUFeatureLevel::Undefined;
  std::string adapter_description_;
  WGPULimits limits_{};
  WGPUCompatibilityModeLimits compatibility_limits_{};
  std::vector<WGPUFeatureName> features_;
  std::shared_ptr<ErrorLog> errors_;
};

std::string_view backend_name(WGPUBackendType backend);
std::string_view feature_level_name(WGPUFeatureLevel level);

// A context without a window for tests and tools, on the given back end or the first of the
// fallback order that works; a missing adapter is fatal. A display-less OpenGL ES device needs
// EGL_PLATFORM=surfaceless in the environment: the program sets that up before.
std::shared_ptr<Context> create_headless_context(
    std::optional<WGPUBackendType> backend = std::nullopt);

// Error scopes: every GPU error of the given kind between push and pop is caught; pop returns the
// first such error's text, or nothing when there was none.
void push_error_scope(const Context& context, WGPUErrorFilter filter = WGPUErrorFilter::Validation);
std::optional<std::string> pop_error_scope(const Context& context);

// Ends the encoder and submits its commands.
void submit(const Context& context, CommandEncoder encoder);

}  // namespace glint::gpu
