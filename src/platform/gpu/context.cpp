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

// The instance, with the library's messages going to the log and futures waited for with a
// timeout.
Instance create_instance() {
  WGPUDawnInstanceDescriptor dawn_options{.loggingCallbackInfo = {.callback = log_dawn_message}};
  WGPUInstanceFeatureName instance_features[] = {WGPUInstanceFeatureName::TimedWaitAny};
  WGPUInstanceDescriptor instance_descriptor{.nextInChain = dawn_options.chain(),
                                             .requiredFeatureCount = 1,
                                             .requiredFeatures = instance_features};
  return Instance(wgpuCreateInstance(&instance_descriptor));
}

// Why the OpenGL back ends cannot take the window, or nothing. They make their EGL display for
// the platform EGL_PLATFORM names and hand it the window; Mesa's EGL crashes on a window of
// another display server.
std::string egl_platform_mismatch(const NativeWindow& window) {
  const char* platform = std::getenv("EGL_PLATFORM");
  const std::string_view window_platform =
      std::holds_alternative<XlibWindow>(window) ? "x11" : "wayland";
  if (platform != nullptr && std::string_view(platform) == "surfaceless") {
    spdlog::warn("EGL_PLATFORM=surfaceless: the OpenGL back ends cannot present into a window");
  } else if (platform != nullptr && *platform != '\0' && platform != window_platform) {
    return fmt::format("EGL_PLATFORM={} is not the window's platform ({})", platform,
                       window_platform);
  }
  return {};
}

// The surface of an X11 window or a Wayland surface, not yet configured; null when the library
// makes none.
Surface create_window_surface(WGPUInstance instance, const NativeWindow& window) {
  // The chained source lives until the surface is made.
  WGPUSurfaceSourceXlibWindow xlib{};
  WGPUSurfaceSourceWaylandSurface wayland{};
  WGPUChainedStruct* source = nullptr;
  if (const auto* x = std::get_if<XlibWindow>(&window)) {
    xlib = {.chain = {.next = nullptr, .sType = WGPUSType::SurfaceSourceXlibWindow},
            .display = x->display,
            .window = x->window};
    source = &xlib.chain;
  } else {
    const auto& w = std::get<WaylandSurface>(window);
    wayland = {.chain = {.next = nullptr, .sType = WGPUSType::SurfaceSourceWaylandSurface},
               .display = w.display,
               .surface = w.surface};
    source = &wayland.chain;
  }
  WGPUSurfaceDescriptor surface_descriptor{.nextInChain = source,
                                           .label = to_wgpu("Window Surface")};
  return Surface(wgpuInstanceCreateSurface(instance, &surface_descriptor));
}

// Why a back end is passed over, and what the library said while it was tried.
struct PassedOver {
  std::string reason;
  std::string said;
};

// What a back end that works gives the context.
struct BackEnd {
  Adapter adapter;
  Device device;
  std::string description;  // the adapter's device and description
  WGPULimits limits{};      // the device's, unchained
  WGPUCompatibilityModeLimits compatibility_limits{};
  std::vector<WGPUFeatureName> features;
};

// What a back end is tried with: the instance, the window's surface (or none) and what the
// library said of it, why the OpenGL back ends cannot take the window (or nothing), the device's
// label and the log of its uncaptured errors; and the library's notes since the last look.
struct Attempt {
  WGPUInstance instance;
  WGPUSurface surface;
  std::string_view surface_notes;
  std::string_view egl_mismatch;
  std::string_view device_label;
  const std::shared_ptr<ErrorLog>& errors;
  CreationNotes& notes;

  Err<PassedOver> passed_over(std::string reason, std::string_view said = {}) const {
    return Err(PassedOver{std::move(reason), joined(std::string(said), notes.take())});
  }
};

// The candidate's adapter, compatible with the surface when there is one.
Result<Adapter, PassedOver> request_adapter(const Attempt& attempt, const Candidate& candidate) {
  WGPURequestAdapterOptions adapter_options{.featureLevel = candidate.level,
                                            .backendType = candidate.backend,
                                            .compatibleSurface = attempt.surface};
  AdapterReply reply;
  WGPURequestAdapterCallbackInfo callback{
      .mode = WGPUCallbackMode::WaitAnyOnly,
      .callback =
          [](WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView message,
             void* reply, void*) {
            auto* r = static_cast<AdapterReply*>(reply);
            r->status = status;
            r->adapter = adapter;
            r->message = from_wgpu(message);
          },
      .userdata1 = &reply};
  wait_on(attempt.instance,
          wgpuInstanceRequestAdapter(attempt.instance, &adapter_options, callback));
  Adapter adapter(reply.adapter);
  if (reply.status != WGPURequestAdapterStatus::Success || !adapter) {
    return attempt.passed_over("no adapter", reply.message);
  }
  return adapter;
}

// The adapter's device and description, where it is of the candidate's back end.
Result<std::string, PassedOver> adapter_description(const Attempt& attempt, WGPUAdapter adapter,
                                                    const Candidate& candidate) {
  WGPUAdapterInfo info{};
  if (wgpuAdapterGetInfo(adapter, &info) != WGPUStatus::Success) {
    return attempt.passed_over("no adapter information");
  }
  const WGPUBackendType actual_backend = info.backendType;
  std::string description =
      fmt::format("{} ({})", from_wgpu(info.device), from_wgpu(info.description));
  wgpuAdapterInfoFreeMembers(info);
  if (actual_backend != candidate.backend) {
    return attempt.passed_over(
        fmt::format("the adapter offered is {}", backend_name(actual_backend)));
  }
  return description;
}

// Whether the adapter offers a format for the surface. An adapter may be offered for a surface it
// cannot present into (one whose kind the library does not support, or one on another display
// than the adapter's): it then offers none.
bool presents_into(WGPUSurface surface, WGPUAdapter adapter) {
  WGPUSurfaceCapabilities capabilities{};
  const bool presents =
      wgpuSurfaceGetCapabilities(surface, adapter, &capabilities) == WGPUStatus::Success &&
      capabilities.formatCount > 0;
  wgpuSurfaceCapabilitiesFreeMembers(capabilities);
  return presents;
}

// The adapter's own limits, with the compatibility limits where it reports them (`chained`).
struct AdapterLimits {
  WGPULimits limits{};
  WGPUCompatibilityModeLimits compatibility{};
  bool chained = false;
};
Result<AdapterLimits, PassedOver> adapter_limits(const Attempt& attempt, WGPUAdapter adapter) {
  AdapterLimits out;
  out.limits.nextInChain = &out.compatibility.chain;
  out.chained = wgpuAdapterGetLimits(adapter, &out.limits) == WGPUStatus::Success;
  if (!out.chained) {
    out.compatibility = {};
    out.limits = WGPULimits{};
    if (wgpuAdapterGetLimits(adapter, &out.limits) != WGPUStatus::Success) {
      return attempt.passed_over("no adapter limits");
    }
  }
  out.limits.nextInChain = nullptr;
  return out;
}

std::vector<WGPUFeatureName> adapter_features(WGPUAdapter adapter) {
  WGPUSupportedFeatures supported{};
  wgpuAdapterGetFeatures(adapter, &supported);
  std::vector<WGPUFeatureName> features(supported.features,
                                        supported.features + supported.featureCount);
  wgpuSupportedFeaturesFreeMembers(supported);
  return features;
}

// A device with the adapter's limits and the features given, its uncaptured errors and its loss
// going to the error log, the library's messages to the log.
Result<Device, PassedOver> request_device(const Attempt& attempt, WGPUAdapter adapter,
                                          AdapterLimits limits,
                                          const std::vector<WGPUFeatureName>& features) {
  limits.limits.nextInChain = limits.chained ? &limits.compatibility.chain : nullptr;
  auto* log_holder = new std::shared_ptr<ErrorLog>(attempt.errors);
  WGPUDeviceDescriptor device_descriptor{
      .label = to_wgpu(attempt.device_label),
      .requiredFeatureCount = features.size(),
      .requiredFeatures = features.data(),
      .requiredLimits = &limits.limits,
      .defaultQueue = {.label = to_wgpu("Glint Queue")},
      .deviceLostCallbackInfo = {.mode = WGPUCallbackMode::AllowSpontaneous,
                                 .callback = on_device_lost,
                                 .userdata1 = log_holder},
      .uncapturedErrorCallbackInfo = {.callback = on_uncaptured_error,
                                      .userdata1 = attempt.errors.get()}};
  DeviceReply reply;
  WGPURequestDeviceCallbackInfo callback{.mode = WGPUCallbackMode::WaitAnyOnly,
                                         .callback =
                                             [](WGPURequestDeviceStatus status, WGPUDevice device,
                                                WGPUStringView message, void* reply, void*) {
                                               auto* r = static_cast<DeviceReply*>(reply);
                                               r->status = status;
                                               r->device = device;
                                               r->message = from_wgpu(message);
                                             },
                                         .userdata1 = &reply};
  wait_on(attempt.instance, wgpuAdapterRequestDevice(adapter, &device_descriptor, callback));
  Device device(reply.device);
  if (reply.status != WGPURequestDeviceStatus::Success || !device) {
    return attempt.passed_over("no device", reply.message);
  }
  wgpuDeviceSetLoggingCallback(device.get(), {.callback = log_dawn_message});
  return device;
}

// The candidate's adapter and device, or why it is passed over.
Result<BackEnd, PassedOver> try_back_end(const Attempt& attempt, const Candidate& candidate) {
  if (!attempt.egl_mismatch.empty() && candidate.backend != WGPUBackendType::Vulkan) {
    return attempt.passed_over(std::string(attempt.egl_mismatch));
  }
  BackEnd made;
  auto adapter = request_adapter(attempt, candidate);
  if (!adapter) return Err(std::move(adapter).error());
  made.adapter = std::move(adapter).value();
  auto description = adapter_description(attempt, made.adapter.get(), candidate);
  if (!description) return Err(std::move(description).error());
  made.description = std::move(description).value();
  if (attempt.surface != nullptr && !presents_into(attempt.surface, made.adapter.get())) {
    return attempt.passed_over("the adapter cannot present into the window's surface",
                               attempt.surface_notes);
  }
  auto limits = adapter_limits(attempt, made.adapter.get());
  if (!limits) return Err(std::move(limits).error());
  made.features = adapter_features(made.adapter.get());
  auto device = request_device(attempt, made.adapter.get(), *limits, made.features);
  if (!device) return Err(std::move(device).error());
  made.device = std::move(device).value();

  // The limits the device was made with, as it reports them; those asked for where it does not.
  made.limits.nextInChain = &made.compatibility_limits.chain;
  if (wgpuDeviceGetLimits(made.device.get(), &made.limits) != WGPUStatus::Success) {
    made.compatibility_limits = limits->compatibility;
    made.limits = limits->limits;
  }
  made.limits.nextInChain = nullptr;
  made.compatibility_limits.chain.next = nullptr;
  return made;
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
  context.instance_ = create_instance();
  if (!context.instance_) return Err(std::string("could not create the WebGPU instance"));
  WGPUInstance instance = context.instance_.get();

  std::string egl_mismatch;
  if (options.window) {
    egl_mismatch = egl_platform_mismatch(*options.window);
    context.surface_ = create_window_surface(instance, *options.window);
    if (!context.surface_) return Err(std::string("could not create a surface for the window"));
  }
  // What the library said of the surface (a kind it cannot present into) explains why no adapter
  // presents there.
  const std::string surface_notes = notes.take();
  const Attempt attempt{.instance = instance,
                        .surface = context.surface_.get(),
                        .surface_notes = surface_notes,
                        .egl_mismatch = egl_mismatch,
                        .device_label = options.device_label,
                        .errors = context.errors_,
                        .notes = notes};

  std::string failures;
  bool tried = false;
  for (const Candidate& candidate : kCandidates) {
    if (options.backend && *options.backend != candidate.backend) continue;
    tried = true;
    notes.take();
    auto back_end = try_back_end(attempt, candidate);
    if (!back_end) {
      const PassedOver& passed = back_end.error();
      std::string text = passed.reason;
      if (!passed.said.empty()) text += fmt::format(" ({})", passed.said);
      spdlog::debug("GPU: the {} back end is passed over: {}", backend_name(candidate.backend),
                    text);
      failures += fmt::format("{}: {}; ", backend_name(candidate.backend), text);
      continue;
    }
    BackEnd& taken = *back_end;
    context.queue_.reset(wgpuDeviceGetQueue(taken.device.get()));
    context.device_ = std::move(taken.device);
    context.adapter_ = std::move(taken.adapter);
    context.backend_ = candidate.backend;
    context.feature_level_ = candidate.level;
    context.adapter_description_ = std::move(taken.description);
    context.limits_ = taken.limits;
    context.compatibility_limits_ = taken.compatibility_limits;
    context.features_ = std::move(taken.features);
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
