#include "platform/gpu/context.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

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

  WGPUInstanceFeatureName instance_features[] = {WGPUInstanceFeatureName::TimedWaitAny};
  WGPUInstanceDescriptor instance_descriptor{.requiredFeatureCount = 1,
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

  std::string failures;
  bool tried = false;
  for (const Candidate& candidate : kCandidates) {
    if (options.backend && *options.backend != candidate.backend) continue;
    tried = true;
    std::string_view name = backend_name(candidate.backend);
    if (!egl_mismatch.empty() && candidate.backend != WGPUBackendType::Vulkan) {
      failures += fmt::format("{}: {}; ", name, egl_mismatch);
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
      failures += fmt::format("{}: no adapter ({}); ", name, adapter_reply.message);
      continue;
    }

    WGPUAdapterInfo info{};
    if (wgpuAdapterGetInfo(adapter.get(), &info) != WGPUStatus::Success) {
      failures += fmt::format("{}: no adapter information; ", name);
      continue;
    }
    WGPUBackendType actual_backend = info.backendType;
    std::string description =
        fmt::format("{} ({})", from_wgpu(info.device), from_wgpu(info.description));
    wgpuAdapterInfoFreeMembers(info);
    if (actual_backend != candidate.backend) {
      failures +=
          fmt::format("{}: the adapter offered is {}; ", name, backend_name(actual_backend));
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
        failures += fmt::format("{}: the adapter cannot present into the window's surface; ", name);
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
        failures += fmt::format("{}: no adapter limits; ", name);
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
      failures += fmt::format("{}: no device ({}); ", name, device_reply.message);
      continue;
    }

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
