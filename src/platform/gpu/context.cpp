#include "platform/gpu/context.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "core/fatal.hpp"

namespace glint::gpu {

class ErrorLog {
 public:
  void add(WGPUErrorType type, std::string message);
  std::vector<UncapturedError> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<UncapturedError> entries_;
  std::size_t count_ = 0;
  std::size_t unkept_ = 0;  // errors with a message beyond the distinct ones kept
};

namespace {

constexpr uint64_t kWaitTimeoutNs = 60'000'000'000;

std::string_view error_type_name(WGPUErrorType type) {
  switch (type) {
    case WGPUErrorType::NoError:
      return "no error";
    case WGPUErrorType::Validation:
      return "validation";
    case WGPUErrorType::OutOfMemory:
      return "out of memory";
    case WGPUErrorType::Internal:
      return "internal";
    case WGPUErrorType::Unknown:
      break;
  }
  return "unknown";
}

bool is_power_of_ten(std::size_t n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

void on_uncaptured_error(const WGPUDevice*, WGPUErrorType type, WGPUStringView message, void* log,
                         void*) {
  static_cast<ErrorLog*>(log)->add(type, std::string(from_wgpu(message)));
}

// The device-lost callback runs exactly once; it owns the reference that keeps the error log alive
// for the uncaptured-error callback as long as the device may still report.
void on_device_lost(const WGPUDevice*, WGPUDeviceLostReason reason, WGPUStringView message,
                    void* log_holder, void*) {
  auto* holder = static_cast<std::shared_ptr<ErrorLog>*>(log_holder);
  if (reason == WGPUDeviceLostReason::Destroyed ||
      reason == WGPUDeviceLostReason::CallbackCancelled) {
    spdlog::debug("GPU device released: {}", from_wgpu(message));
  } else {
    spdlog::error("GPU device lost: {}", from_wgpu(message));
  }
  delete holder;
}

// Where Dawn's own messages go while a context is made: kept there, logged at debug. The library
// says why it turns down what it is asked for (an adapter whose driver lacks a feature, a surface
// of a kind it cannot present into); while other back ends may still work, those are notes of the
// search, and they go into the error when none does. Made and read on the thread that makes the
// context, which is the thread the library reports on while it answers.
thread_local std::string* creation_notes = nullptr;

// Two texts as one, "; " between them when both are there.
std::string joined(std::string first, std::string_view second) {
  if (!first.empty() && !second.empty()) first += "; ";
  first += second;
  return first;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// The instance's and the device's logging callback: every message of the library reaches the
// log, at the level of its kind (what it reports while a context is made: see creation_notes).
void log_dawn_message(WGPULoggingType type, WGPUStringView message, void*, void*) {
  const std::string_view text = trimmed(from_wgpu(message));
  if (creation_notes != nullptr) {
    spdlog::debug("Dawn, while the GPU context is made: {}", text);
    *creation_notes = joined(std::move(*creation_notes), text.substr(0, text.find('\n')));
    return;
  }
  switch (type) {
    case WGPULoggingType::Error:
      spdlog::error("Dawn: {}", text);
      return;
    case WGPULoggingType::Warning:
      spdlog::warn("Dawn: {}", text);
      return;
    case WGPULoggingType::Verbose:
    case WGPULoggingType::Info:
      break;
  }
  spdlog::debug("Dawn: {}", text);
}

// The notes of the library while it lives (see creation_notes); take() hands over those since the
// last take.
class CreationNotes {
 public:
  CreationNotes() : outer_(creation_notes) { creation_notes = &text_; }
  ~CreationNotes() { creation_notes = outer_; }
  CreationNotes(const CreationNotes&) = delete;
  CreationNotes& operator=(const CreationNotes&) = delete;
  std::string take() { return std::exchange(text_, std::string()); }

 private:
  std::string text_;
  std::string* outer_;
};

struct Candidate {
  WGPUBackendType backend;
  WGPUFeatureLevel level;
};
constexpr Candidate kCandidates[] = {
    {WGPUBackendType::Vulkan, WGPUFeatureLevel::Core},
    {WGPUBackendType::OpenGLES, WGPUFeatureLevel::Compatibility},
    {WGPUBackendType::OpenGL, WGPUFeatureLevel::Compatibility},
};

struct AdapterReply {
  WGPURequestAdapterStatus status{};
  WGPUAdapter adapter = nullptr;
  std::string message;
};

struct DeviceReply {
  WGPURequestDeviceStatus status{};
  WGPUDevice device = nullptr;
  std::string message;
};

void wait_on(WGPUInstance instance, WGPUFuture future) {
  WGPUFutureWaitInfo info{.future = future, .completed = 0};
  WGPUWaitStatus status = wgpuInstanceWaitAny(instance, 1, &info, kWaitTimeoutNs);
  if (status != WGPUWaitStatus::Success || info.completed == 0) {
    fatal("GPU operation did not complete");
  }
}

}  // namespace

void ErrorLog::add(WGPUErrorType type, std::string message) {
  std::lock_guard lock(mutex_);
  const std::size_t number = count_++;
  auto same = std::find_if(entries_.begin(), entries_.end(),
                           [&](const UncapturedError& e) { return e.message == message; });
  if (same != entries_.end()) {
    same->last = number;
    if (is_power_of_ten(++same->count)) {
      spdlog::error("GPU {} error repeated {} times: {}", error_type_name(type), same->count,
                    message);
    }
    return;
  }
  if (entries_.size() < Context::kMaxDistinctErrors) {
    spdlog::error("GPU {} error: {}", error_type_name(type), message);
    entries_.push_back({std::move(message), 1, number});
    return;
  }
  if (is_power_of_ten(++unkept_)) {
    spdlog::error("GPU {} error, {} not kept beyond the first {} distinct ones: {}",
                  error_type_name(type), unkept_, Context::kMaxDistinctErrors, message);
  }
}

Context::~Context() = default;

Result<std::shared_ptr<Context>, std::string> Context::create(const ContextOptions& options) {
  std::shared_ptr<Context> made(new Context());
  Context& context = *made;
  context.errors_ = std::make_shared<ErrorLog>();

  CreationNotes notes;
  WGPUDawnInstanceDescriptor dawn_options{.loggingCallbackInfo = {.callback = log_dawn_message}};
  WGPUInstanceFeatureName instance_features[] = {WGPUInstanceFeatureName::TimedWaitAny};
  WGPUInstanceDescriptor instance_descriptor{.nextInChain = dawn_options.chain(),
                                             .requiredFeatureCount = 1,
                                             .requiredFeatures = instance_features};
  context.instance_.reset(wgpuCreateInstance(&instance_descriptor));
  if (!context.instance_) return Err(std::string("could not create the WebGPU instance"));
  WGPUInstance instance = context.instance_.get();

  std::string egl_mismatch;  // why the OpenGL back ends cannot take the window
  if (options.window) {
    // The OpenGL back ends make their EGL display for the platform EGL_PLATFORM names and hand
    // it the window; Mesa's EGL crashes on a window of another display server.
    const char* platform = std::getenv("EGL_PLATFORM");
    const std::string_view window_platform =
        std::holds_alternative<XlibWindow>(*options.window) ? "x11" : "wayland";
    if (platform != nullptr && std::string_view(platform) == "surfaceless") {
      spdlog::warn("EGL_PLATFORM=surfaceless: the OpenGL back ends cannot present into a window");
    } else if (platform != nullptr && *platform != '\0' && platform != window_platform) {
      egl_mismatch = fmt::format("EGL_PLATFORM={} is not the window's platform ({})", platform,
                                 window_platform);
    }
    // The chained source lives until the surface is made.
    WGPUSurfaceSourceXlibWindow xlib{};
    WGPUSurfaceSourceWaylandSurface wayland{};
    WGPUChainedStruct* source = nullptr;
    if (const auto* x = std::get_if<XlibWindow>(&*options.window)) {
      xlib = {.chain = {.next = nullptr, .sType = WGPUSType::SurfaceSourceXlibWindow},
              .display = x->display,
              .window = x->window};
      source = &xlib.chain;
    } else {
      const auto& w = std::get<WaylandSurface>(*options.window);
      wayland = {.chain = {.next = nullptr, .sType = WGPUSType::SurfaceSourceWaylandSurface},
                 .display = w.display,
                 .surface = w.surface};
      source = &wayland.chain;
    }
    WGPUSurfaceDescriptor surface_descriptor{.nextInChain = source,
                                             .label = to_wgpu("Window Surface")};
    context.surface_.reset(wgpuInstanceCreateSurface(instance, &surface_descriptor));
    if (!context.surface_) return Err(std::string("could not create a surface for the window"));
  }
  // What the library said of the surface (a kind it cannot present into) explains why no adapter
  // presents there.
  const std::string surface_notes = notes.take();

  std::string failures;
  bool tried = false;
  for (const Candidate& candidate : kCandidates) {
    if (options.backend && *options.backend != candidate.backend) continue;
    tried = true;
    std::string_view name = backend_name(candidate.backend);
    notes.take();
    // A back end passed over: why, with what the library said while it was tried.
    const auto pass_over = [&](std::string_view reason, std::string_view said) {
      std::string text(reason);
      if (!said.empty()) text += fmt::format(" ({})", said);
      spdlog::debug("GPU: the {} back end is passed over: {}", name, text);
      failures += fmt::format("{}: {}; ", name, text);
    };
    if (!egl_mismatch.empty() && candidate.backend != WGPUBackendType::Vulkan) {
      pass_over(egl_mismatch, notes.take());
      continue;
    }
    WGPURequestAdapterOptions adapter_options{.featureLevel = candidate.level,
                                              .backendType = candidate.backend,
                                              .compatibleSurface = context.surface_.get()};
    AdapterReply adapter_reply;
    WGPURequestAdapterCallbackInfo adapter_callback{
        .mode = WGPUCallbackMode::WaitAnyOnly,
        .callback =
            [](WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message,
               void* reply, void*) {
              auto* r = static_cast<AdapterReply*>(reply);
              r->status = status;
              r->adapter = adapter;
              r->message = from_wgpu(message);
            },
        .userdata1 = &adapter_reply};
    wait_on(instance, wgpuInstanceRequestAdapter(instance, &adapter_options, adapter_callback));
    Adapter adapter(adapter_reply.adapter);
    if (adapter_reply.status != WGPURequestAdapterStatus::Success || !adapter) {
      pass_over("no adapter", joined(adapter_reply.message, notes.take()));
      continue;
    }

    WGPUAdapterInfo info{};
    if (wgpuAdapterGetInfo(adapter.get(), &info) != WGPUStatus::Success) {
      pass_over("no adapter information", notes.take());
      continue;
    }
    WGPUBackendType actual_backend = info.backendType;
    std::string description =
        fmt::format("{} ({})", from_wgpu(info.device), from_wgpu(info.description));
    wgpuAdapterInfoFreeMembers(info);
    if (actual_backend != candidate.backend) {
      pass_over(fmt::format("the adapter offered is {}", backend_name(actual_backend)),
                notes.take());
      continue;
    }
    // An adapter may be offered for a surface it cannot present into (one whose kind the library
    // does not support, or one on another display than the adapter's): it then offers no format.
    if (context.surface_) {
      WGPUSurfaceCapabilities capabilities{};
      const bool presents = wgpuSurfaceGetCapabilities(context.surface_.get(), adapter.get(),
                                                       &capabilities) == WGPUStatus::Success &&
                            capabilities.formatCount > 0;
      wgpuSurfaceCapabilitiesFreeMembers(capabilities);
      if (!presents) {
        pass_over("the adapter cannot present into the window's surface",
                  joined(surface_notes, notes.take()));
        continue;
      }
    }

    // The adapter's own limits, with the compatibility limits chained when it reports them.
    WGPUCompatibilityModeLimits compatibility{};
    WGPULimits limits{.nextInChain = &compatibility.chain};
    if (wgpuAdapterGetLimits(adapter.get(), &limits) != WGPUStatus::Success) {
      compatibility = {};
      limits = WGPULimits{};
      if (wgpuAdapterGetLimits(adapter.get(), &limits) != WGPUStatus::Success) {
        pass_over("no adapter limits", notes.take());
        continue;
      }
    }

    WGPUSupportedFeatures supported{};
    wgpuAdapterGetFeatures(adapter.get(), &supported);
    std::vector<WGPUFeatureName> features(supported.features,
                                          supported.features + supported.featureCount);
    wgpuSupportedFeaturesFreeMembers(supported);

    auto* log_holder = new std::shared_ptr<ErrorLog>(context.errors_);
    WGPUDeviceDescriptor device_descriptor{
        .label = to_wgpu(options.device_label),
        .requiredFeatureCount = features.size(),
        .requiredFeatures = features.data(),
        .requiredLimits = &limits,
        .defaultQueue = {.label = to_wgpu("Glint Queue")},
        .deviceLostCallbackInfo = {.mode = WGPUCallbackMode::AllowSpontaneous,
                                   .callback = on_device_lost,
                                   .userdata1 = log_holder},
        .uncapturedErrorCallbackInfo = {.callback = on_uncaptured_error,
                                        .userdata1 = context.errors_.get()}};
    DeviceReply device_reply;
    WGPURequestDeviceCallbackInfo device_callback{
        .mode = WGPUCallbackMode::WaitAnyOnly,
        .callback =
            [](WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView message,
               void* reply, void*) {
              auto* r = static_cast<DeviceReply*>(reply);
              r->status = status;
              r->device = device;
              r->message = from_wgpu(message);
            },
        .userdata1 = &device_reply};
    wait_on(instance, wgpuAdapterRequestDevice(adapter.get(), &device_descriptor, device_callback));
    Device device(device_reply.device);
    if (device_reply.status != WGPURequestDeviceStatus::Success || !device) {
      pass_over("no device", joined(device_reply.message, notes.take()));
      continue;
    }
    wgpuDeviceSetLoggingCallback(device.get(), {.callback = log_dawn_message});

    context.compatibility_limits_ = WGPUCompatibilityModeLimits{};
    context.limits_ = WGPULimits{.nextInChain = &context.compatibility_limits_.chain};
    if (wgpuDeviceGetLimits(device.get(), &context.limits_) != WGPUStatus::Success) {
      context.compatibility_limits_ = compatibility;
      context.limits_ = limits;
    }
    context.limits_.nextInChain = nullptr;
    context.compatibility_limits_.chain.next = nullptr;

    context.queue_.reset(wgpuDeviceGetQueue(device.get()));
    context.device_ = std::move(device);
    context.adapter_ = std::move(adapter);
    context.backend_ = candidate.backend;
    context.feature_level_ = candidate.level;
    context.adapter_description_ = std::move(description);
    context.features_ = std::move(features);
    spdlog::info("GPU: {} back end at the {} feature level on {}, {} optional features",
                 backend_name(context.backend_), feature_level_name(context.feature_level_),
                 context.adapter_description_, context.features_.size());
    return made;
  }
  if (!tried) {
    return Err("no usable GPU adapter: the " + std::string(backend_name(*options.backend)) +
               " back end is not one this program can use");
  }
  if (failures.ends_with("; ")) failures.resize(failures.size() - 2);
  return Err("no usable GPU adapter: " + failures);
}

bool Context::has_feature(WGPUFeatureName feature) const {
  return std::find(features_.begin(), features_.end(), feature) != features_.end();
}

void Context::wait(WGPUFuture future) const { wait_on(instance_.get(), future); }

void Context::process_events() const { wgpuInstanceProcessEvents(instance_.get()); }

void Context::wait_idle() const {
  WGPUQueueWorkDoneCallbackInfo info{
      .mode = WGPUCallbackMode::WaitAnyOnly,
      .callback = [](WGPUQueueWorkDoneStatus status, WGPUStringView message, void*, void*) {
        if (status != WGPUQueueWorkDoneStatus::Success) {
          spdlog::error("GPU queue work failed: {}", from_wgpu(message));
        }
      }};
  wait(wgpuQueueOnSubmittedWorkDone(queue_.get(), info));
}

std::size_t Context::uncaptured_error_count() const { return errors_->count(); }

std::vector<UncapturedError> Context::uncaptured_errors() const { return errors_->entries(); }

std::string_view backend_name(WGPUBackendType backend) {
  switch (backend) {
    case WGPUBackendType::Undefined:
      return "undefined";
    case WGPUBackendType::Null:
      return "Null";
    case WGPUBackendType::WebGPU:
      return "WebGPU";
    case WGPUBackendType::D3D11:
      return "D3D11";
    case WGPUBackendType::D3D12:
      return "D3D12";
    case WGPUBackendType::Metal:
      return "Metal";
    case WGPUBackendType::Vulkan:
      return "Vulkan";
    case WGPUBackendType::OpenGL:
      return "OpenGL";
    case WGPUBackendType::OpenGLES:
      return "OpenGL ES";
  }
  return "unknown";
}

std::string_view feature_level_name(WGPUFeatureLevel level) {
  switch (level) {
    case WGPUFeatureLevel::Undefined:
      return "undefined";
    case WGPUFeatureLevel::Compatibility:
      return "Compatibility";
    case WGPUFeatureLevel::Core:
      return "Core";
  }
  return "unknown";
}

std::shared_ptr<Context> create_headless_context(std::optional<WGPUBackendType> backend) {
  ContextOptions options;
  options.backend = backend;
  auto context = Context::create(options);
  if (!context) fatal("No GPU adapter: " + context.error());
  return std::move(context).value();
}

void push_error_scope(const Context& context, WGPUErrorFilter filter) {
  wgpuDevicePushErrorScope(context.device(), filter);
}

std::optional<std::string> pop_error_scope(const Context& context) {
  std::optional<std::string> error;
  WGPUPopErrorScopeCallbackInfo info{
      .mode = WGPUCallbackMode::WaitAnyOnly,
      .callback =
          [](WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView message, void* out,
             void*) {
            auto* result = static_cast<std::optional<std::string>*>(out);
            if (status != WGPUPopErrorScopeStatus::Success) {
              *result = "error scope: " + std::string(from_wgpu(message));
            } else if (type != WGPUErrorType::NoError) {
              *result = std::string(from_wgpu(message));
            }
          },
      .userdata1 = &error};
  context.wait(wgpuDevicePopErrorScope(context.device(), info));
  return error;
}

void submit(const Context& context, CommandEncoder encoder) {
  WGPUCommandBufferDescriptor descriptor{};
  CommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), &descriptor));
  WGPUCommandBuffer raw = commands.get();
  wgpuQueueSubmit(context.queue(), 1, &raw);
}

}  // namespace glint::gpu
