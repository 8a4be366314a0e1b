#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/wgsl.hpp"

namespace glint::gpu {
namespace {

using testing::GpuTest;

TEST(HeadlessEnvironment, SetsSurfacelessAndPrivateRuntimeDirOnlyWhenMissing) {
  const char* saved_egl = std::getenv("EGL_PLATFORM");
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string egl = saved_egl ? saved_egl : "";
  std::string runtime = saved_runtime ? saved_runtime : "";

  unsetenv("EGL_PLATFORM");
  setenv("XDG_RUNTIME_DIR", "/nonexistent/glint-runtime", 1);
  testing::prepare_headless_environment();
  EXPECT_STREQ(std::getenv("EGL_PLATFORM"), "surfaceless");
  std::string made = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Values already set and valid are kept.
  setenv("EGL_PLATFORM", "x11", 1);
  testing::prepare_headless_environment();
  EXPECT_STREQ(std::getenv("EGL_PLATFORM"), "x11");
  EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), made);
  rmdir(made.c_str());

  if (saved_egl)
    setenv("EGL_PLATFORM", egl.c_str(), 1);
  else
    unsetenv("EGL_PLATFORM");
  if (saved_runtime)
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

class ContextTest : public GpuTest {};

// The device is on the pinned back end when the environment pins one, at the feature level that
// back end is tried at, and carries the adapter's own limits.
TEST_F(ContextTest, HeadlessDeviceIsOnThePinnedBackEndAtItsLevelWithTheAdaptersLimits) {
  const Context& ctx = context();
  ASSERT_NE(ctx.device(), nullptr);
  ASSERT_NE(ctx.queue(), nullptr);
  EXPECT_EQ(ctx.surface(), nullptr);
  if (std::optional<WGPUBackendType> pin = testing::backend_pin()) {
    EXPECT_EQ(ctx.backend(), *pin) << "on " << backend_name(ctx.backend());
  }
  if (ctx.backend() == WGPUBackendType::Vulkan) {
    EXPECT_EQ(ctx.feature_level(), WGPUFeatureLevel::Core);
    EXPECT_TRUE(ctx.is_core());
  } else {
    EXPECT_TRUE(ctx.backend() == WGPUBackendType::OpenGLES ||
                ctx.backend() == WGPUBackendType::OpenGL)
        << backend_name(ctx.backend());
    EXPECT_EQ(ctx.feature_level(), WGPUFeatureLevel::Compatibility);
    EXPECT_FALSE(ctx.is_core());
  }
  EXPECT_FALSE(ctx.adapter_description().empty());
  // The device carries the adapter's limits: neither WebGPU's required limits (the least every
  // device offers) nor limits left undefined.
  EXPECT_GE(ctx.limits().maxTextureDimension2D, 2048u);
  EXPECT_NE(ctx.limits().maxBufferSize, UINT64_MAX);
  EXPECT_NE(ctx.limits().maxImmediateSize, UINT32_MAX);
  // The compatibility limits were raised to the adapter's (the defaults are 0 in vertex stages).
  if (!ctx.is_core()) {
    EXPECT_GT(ctx.compatibility_limits().maxStorageBuffersInVertexStage, 0u);
  }
}

// Unpinned, the context takes the first back end of the fallback order that works: each one
// before it fails here on its own, and pinning one gives exactly that one or an error naming it.
TEST_F(ContextTest, TheFirstUsableBackEndOfTheFallbackOrderIsTakenAndAPinIsKept) {
  const WGPUBackendType order[] = {WGPUBackendType::Vulkan, WGPUBackendType::OpenGLES,
                                   WGPUBackendType::OpenGL};
  auto unpinned = Context::create();
  ASSERT_TRUE(unpinned) << unpinned.error();
  const WGPUBackendType chosen = (*unpinned)->backend();
  for (WGPUBackendType backend : order) {
    auto pinned = Context::create({.backend = backend});
    if (backend == chosen) {
      ASSERT_TRUE(pinned) << pinned.error();
      EXPECT_EQ((*pinned)->backend(), backend);
      break;
    }
    ASSERT_FALSE(pinned) << backend_name(backend) << " works, yet " << backend_name(chosen)
                         << " was taken";
    EXPECT_NE(pinned.error().find(backend_name(backend)), std::string::npos) << pinned.error();
  }
  auto elsewhere = Context::create({.backend = WGPUBackendType::Metal});
  ASSERT_FALSE(elsewhere);
  EXPECT_NE(elsewhere.error().find("Metal"), std::string::npos) << elsewhere.error();
}

TEST(ContextBackEnds, PinNamesAreTheThreeBackEndsAndNothingElse) {
  struct Case {
    std::string_view value;
    std::optional<WGPUBackendType> backend;
    bool valid;
  };
  const Case cases[] = {
      {"vulkan", WGPUBackendType::Vulkan, true},
      {"opengles", WGPUBackendType::OpenGLES, true},
      {"opengl", WGPUBackendType::OpenGL, true},
      {"", std::nullopt, true},
      {"gles", std::nullopt, false},
      {"Vulkan", std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto pin = testing::parse_backend_pin(c.value);
    ASSERT_EQ(bool(pin), c.valid) << c.value;
    if (pin) {
      EXPECT_EQ(*pin, c.backend) << c.value;
    } else {
      EXPECT_NE(pin.error().find(testing::kBackendVariable), std::string::npos) << pin.error();
    }
  }
}

// Whatever keeps the context shares it; it stays where it was made.
static_assert(!std::is_copy_constructible_v<Context> && !std::is_move_constructible_v<Context> &&
              !std::is_copy_assignable_v<Context> && !std::is_move_assignable_v<Context>);

TEST_F(ContextTest, ErrorScopeCatchesValidationErrorsAndIsEmptyOtherwise) {
  const Context& ctx = context();
  push_error_scope(ctx);
  EXPECT_EQ(pop_error_scope(ctx), std::nullopt);

  push_error_scope(ctx);
  // Map-read buffers may only be copied into: this usage mix is invalid.
  WGPUBufferDescriptor bad{.label = to_wgpu("Bad Buffer"),
                           .usage = WGPUBufferUsage::MapRead | WGPUBufferUsage::Vertex,
                           .size = 16};
  Buffer buffer(wgpuDeviceCreateBuffer(ctx.device(), &bad));
  std::optional<std::string> error = pop_error_scope(ctx);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("Bad Buffer"), std::string::npos) << *error;
}

TEST(ContextErrors, UncapturedErrorsAreCountedAndKeptNotFatal) {
  const Context& ctx = testing::shared_context();
  std::size_t before = ctx.uncaptured_error_count();
  WGPUBufferDescriptor bad{.label = to_wgpu("Uncaught Buffer"),
                           .usage = WGPUBufferUsage::MapRead | WGPUBufferUsage::Uniform,
                           .size = 16};
  Buffer buffer(wgpuDeviceCreateBuffer(ctx.device(), &bad));
  ctx.wait_idle();
  ctx.process_events();
  ASSERT_EQ(ctx.uncaptured_error_count(), before + 1);
  EXPECT_NE(ctx.uncaptured_errors().back().message.find("Uncaught Buffer"), std::string::npos);
}

// An error that repeats every frame, and a stream of ever new ones, neither grow the log without
// bound nor flood the logger: each distinct message is kept once with its count, up to a limit,
// and a repeat is logged only at its 10th, 100th, ... time.
TEST(ContextErrors, RepeatedErrorsAreCountedOnceAndLoggedSparingly) {
  const Context& ctx = testing::shared_context();
  std::ostringstream logged;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
  spdlog::default_logger()->sinks().push_back(sink);
  auto invalid_buffer = [&](const std::string& label) {
    WGPUBufferDescriptor bad{.label = to_wgpu(label),
                             .usage = WGPUBufferUsage::MapRead | WGPUBufferUsage::Uniform,
                             .size = 16};
    Buffer buffer(wgpuDeviceCreateBuffer(ctx.device(), &bad));
  };
  const std::size_t before = ctx.uncaptured_error_count();
  const std::size_t kept_before = ctx.uncaptured_errors().size();
  constexpr int kFrames = 1000;
  for (int frame = 0; frame < kFrames; ++frame) invalid_buffer("Every Frame Buffer");
  const int kNew = int(Context::kMaxDistinctErrors) + 20;
  for (int i = 0; i < kNew; ++i) invalid_buffer("New Buffer " + std::to_string(i));
  ctx.wait_idle();
  ctx.process_events();
  spdlog::default_logger()->sinks().pop_back();

  EXPECT_EQ(ctx.uncaptured_error_count(), before + kFrames + kNew);
  const std::vector<UncapturedError> errors = ctx.uncaptured_errors();
  ASSERT_EQ(errors.size(), Context::kMaxDistinctErrors);
  ASSERT_GT(errors.size(), kept_before);
  const UncapturedError& repeated = errors[kept_before];
  EXPECT_NE(repeated.message.find("Every Frame Buffer"), std::string::npos) << repeated.message;
  EXPECT_EQ(repeated.count, std::size_t(kFrames));
  EXPECT_EQ(repeated.last, before + kFrames - 1);
  EXPECT_EQ(errors.back().count, 1u);

  auto lines_with = [&](std::string_view text) {
    std::istringstream in(logged.str());
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
    return n;
  };
  // Once, then at 10, 100 and 1000 times.
  EXPECT_EQ(lines_with("Every Frame Buffer"), 4);
  EXPECT_EQ(lines_with("repeated 1000 times"), 1);
  // The new ones beyond those kept: logged at the 1st and 10th only.
  EXPECT_EQ(lines_with("New Buffer"), int(Context::kMaxDistinctErrors - kept_before - 1) + 2);
}

// The library names a feature it cannot give in its refusal; each declared number must be the
// feature of that name. Numbers it gives must be among the adapter's features.
TEST(FeatureNumbering, EachDeclaredNumberIsTheFeatureOfItsName) {
  struct Case {
    WGPUFeatureName feature;
    std::string_view name;      // as the library writes it in its messages
    std::string_view web_name;  // as it writes it for features behind a toggle
  };
  const Case cases[] = {
      {WGPUFeatureName::DepthClipControl, "DepthClipControl", "depth-clip-control"},
      {WGPUFeatureName::Depth32FloatStencil8, "Depth32FloatStencil8", "depth32float-stencil8"},
      {WGPUFeatureName::TimestampQuery, "TimestampQuery", "timestamp-query"},
      {WGPUFeatureName::TextureCompressionBC, "TextureCompressionBC", "texture-compression-bc"},
      {WGPUFeatureName::TextureCompressionBCSliced3D, "TextureCompressionBCSliced3D",
       "texture-compression-bc-sliced-3d"},
      {WGPUFeatureName::TextureCompressionETC2, "TextureCompressionETC2",
       "texture-compression-etc2"},
      {WGPUFeatureName::TextureCompressionASTC, "TextureCompressionASTC",
       "texture-compression-astc"},
      {WGPUFeatureName::TextureCompressionASTCSliced3D, "TextureCompressionASTCSliced3D",
       "texture-compression-astc-sliced-3d"},
      {WGPUFeatureName::IndirectFirstInstance, "IndirectFirstInstance", "indirect-first-instance"},
      {WGPUFeatureName::ShaderF16, "ShaderF16", "shader-f16"},
      {WGPUFeatureName::RG11B10UfloatRenderable, "RG11B10UfloatRenderable",
       "rg11b10ufloat-renderable"},
      {WGPUFeatureName::BGRA8UnormStorage, "BGRA8UnormStorage", "bgra8unorm-storage"},
      {WGPUFeatureName::Float32Filterable, "Float32Filterable", "float32-filterable"},
      {WGPUFeatureName::Float32Blendable, "Float32Blendable", "float32-blendable"},
      {WGPUFeatureName::ClipDistances, "ClipDistances", "clip-distances"},
      {WGPUFeatureName::DualSourceBlending, "DualSourceBlending", "dual-source-blending"},
      {WGPUFeatureName::Subgroups, "Subgroups", "subgroups"},
      {WGPUFeatureName::CoreFeaturesAndLimits, "CoreFeaturesAndLimits", "core-features-and-limits"},
  };
  const Context& ctx = testing::shared_context();
  for (const Case& c : cases) {
    struct Reply {
      WGPURequestDeviceStatus status{};
      WGPUDevice device = nullptr;
      std::string message;
    } reply;
    WGPUDeviceDescriptor descriptor{.requiredFeatureCount = 1, .requiredFeatures = &c.feature};
    WGPURequestDeviceCallbackInfo callback{.mode = WGPUCallbackMode::WaitAnyOnly,
                                           .callback =
                                               [](WGPURequestDeviceStatus status, WGPUDevice device,
                                                  WGPUStringView message, void* out, void*) {
                                                 auto* r = static_cast<Reply*>(out);
                                                 r->status = status;
                                                 r->device = device;
                                                 r->message = from_wgpu(message);
                                               },
                                           .userdata1 = &reply};
    ctx.wait(wgpuAdapterRequestDevice(ctx.adapter(), &descriptor, callback));
    Device device(reply.device);
    if (reply.status == WGPURequestDeviceStatus::Success) {
      EXPECT_TRUE(ctx.has_feature(c.feature)) << c.name << " given but not offered";
    } else {
      const bool named =
          reply.message.find("FeatureName::" + std::string(c.name) + " ") != std::string::npos ||
          reply.message.find("Feature " + std::string(c.web_name) + " ") != std::string::npos;
      EXPECT_TRUE(named) << c.name << " = " << static_cast<uint32_t>(c.feature) << ": "
                         << reply.message;
    }
  }
}

// Of the features given, those with an observable effect behave as their names say.
TEST(FeatureNumbering, GivenFeaturesTakeEffect) {
  const Context& ctx = testing::shared_context();
  if (ctx.has_feature(WGPUFeatureName::Float32Blendable)) {
    push_error_scope(ctx);
    auto module = compile_wgsl(ctx,
                               "@vertex fn vs_main() -> @builtin(position) vec4<f32> {"
                               " return vec4(0.0); }\n"
                               "@fragment fn fs_main() -> @location(0) vec4<f32> {"
                               " return vec4(1.0); }\n");
    ASSERT_TRUE(module) << module.error();
    WGPUBlendState blend{};
    WGPUColorTargetState target{.format = WGPUTextureFormat::R32Float, .blend = &blend};
    WGPUFragmentState fragment{.module = module->get(),
                               .entryPoint = to_wgpu("fs_main"),
                               .targetCount = 1,
                               .targets = &target};
    WGPURenderPipelineDescriptor descriptor{
        .vertex = {.module = module->get(), .entryPoint = to_wgpu("vs_main")},
        .fragment = &fragment};
    RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(ctx.device(), &descriptor));
    EXPECT_EQ(pop_error_scope(ctx), std::nullopt) << "blending into R32Float refused";
  }
}

// The log of the process, from debug up, as "level|message" lines, in place of its own sinks while
// the capture lives.
class LogCapture {
 public:
  LogCapture()
      : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(text_)),
        sinks_(spdlog::default_logger()->sinks()),
        level_(spdlog::default_logger()->level()) {
    sink_->set_pattern("%l|%v");
    spdlog::default_logger()->sinks() = {sink_};
    spdlog::default_logger()->set_level(spdlog::level::debug);
  }
  ~LogCapture() {
    spdlog::default_logger()->sinks() = sinks_;
    spdlog::default_logger()->set_level(level_);
  }
  // One entry a message, the lines of a message of several lines joined by '\n'.
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    std::istringstream in(text_.str());
    for (std::string line; std::getline(in, line);) {
      bool starts = false;
      for (std::string_view level :
           {"trace|", "debug|", "info|", "warning|", "error|", "critical|"})
        starts |= line.starts_with(level);
      if (starts || lines.empty())
        lines.push_back(line);
      else
        lines.back() += "\n" + line;
    }
    return lines;
  }

 private:
  std::ostringstream text_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
  std::vector<spdlog::sink_ptr> sinks_;
  spdlog::level::level_enum level_;
};

// What the process writes to its standard output and error (file descriptors 1 and 2) while `run`
// runs.
std::string standard_streams_of(const std::function<void()>& run) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* file = std::tmpfile();
  const int saved_out = ::dup(1), saved_err = ::dup(2);
  ::dup2(::fileno(file), 1);
  ::dup2(::fileno(file), 2);
  run();
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  ::close(saved_out);
  ::close(saved_err);
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
  std::fclose(file);
  return text;
}

// The messages the library writes to the standard streams when no logging callback takes them
// begin with its level's name.
bool written_by_the_library(const std::string& streams) {
  std::istringstream in(streams);
  for (std::string line; std::getline(in, line);) {
    for (std::string_view level : {"Debug: ", "Info: ", "Warning: ", "Error: "})
      if (line.starts_with(level)) return true;
  }
  return false;
}

bool at_info_or_above(const std::string& line) {
  return !line.starts_with("debug|") && !line.starts_with("trace|");
}

// A context made as the program makes it: at the default level (info) the log holds one line, the
// GPU's; what the library notes of the back ends it turns down is in the log at debug, and nothing
// of it goes to the standard streams.
TEST(ContextLog, ADefaultStartLogsOneLineAboutTheGpuAndTheLibraryOnlyThroughTheLog) {
  testing::prepare_headless_environment();
  LogCapture log;
  std::shared_ptr<Context> made;
  const std::string streams = standard_streams_of([&] {
    auto created = Context::create();
    if (created) made = std::move(created).value();
  });
  ASSERT_TRUE(made);
  std::vector<std::string> shown;
  for (const std::string& line : log.lines())
    if (at_info_or_above(line)) shown.push_back(line);
  ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(log.lines());
  EXPECT_TRUE(shown[0].starts_with("info|GPU: ")) << shown[0];
  EXPECT_FALSE(written_by_the_library(streams)) << streams;
  if (made->backend() != WGPUBackendType::Vulkan) {
    bool noted = false;
    for (const std::string& line : log.lines())
      noted |= line.starts_with("debug|GPU: the Vulkan back end is passed over: ");
    EXPECT_TRUE(noted) << ::testing::PrintToString(log.lines());
  }
}

// When a back end cannot be had, the error says why in the library's own words too.
TEST(ContextLog, TheLibrarysReasonsForTurningABackEndDownAreInTheError) {
  testing::prepare_headless_environment();
  LogCapture log;
  const auto vulkan = Context::create({.backend = WGPUBackendType::Vulkan});
  if (vulkan) GTEST_SKIP() << "Vulkan works here";
  constexpr std::string_view kNote = "debug|Dawn, while the GPU context is made: ";
  int notes = 0;
  for (const std::string& line : log.lines()) {
    if (!line.starts_with(kNote)) continue;
    ++notes;
    const std::string first_line = line.substr(kNote.size(), line.find('\n') - kNote.size());
    EXPECT_NE(vulkan.error().find(first_line), std::string::npos) << line << "\n" << vulkan.error();
  }
  for (const std::string& line : log.lines()) EXPECT_FALSE(at_info_or_above(line)) << line;
  if (notes == 0) GTEST_SKIP() << "the library gives no reason here: " << vulkan.error();
}

TEST(ContextNames, BackendAndLevelNames) {
  EXPECT_EQ(backend_name(WGPUBackendType::OpenGLES), "OpenGL ES");
  EXPECT_EQ(backend_name(WGPUBackendType::Vulkan), "Vulkan");
  EXPECT_EQ(feature_level_name(WGPUFeatureLevel::Compatibility), "Compatibility");
  EXPECT_EQ(feature_level_name(WGPUFeatureLevel::Core), "Core");
}

}  // namespace
}  // namespace glint::gpu

namespace glint::gpu {
namespace {

TEST(ContextLifetime, DestroyedBufferAndDeviceAreReportedNotFatal) {
  const Context& shared = testing::shared_context();
  const uint32_t word = 7;
  Buffer buffer = create_buffer_with_data(shared.device(), "Doomed Buffer",
                                          WGPUBufferUsage::CopySrc, &word, sizeof(word));
  wgpuBufferDestroy(buffer.get());
  push_error_scope(shared);
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(shared.device(), nullptr));
  WGPUBufferDescriptor target_descriptor{.usage = WGPUBufferUsage::CopyDst, .size = 4};
  Buffer target(wgpuDeviceCreateBuffer(shared.device(), &target_descriptor));
  wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), buffer.get(), 0, target.get(), 0, 4);
  submit(shared, std::move(encoder));
  std::optional<std::string> error = pop_error_scope(shared);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("Doomed Buffer"), std::string::npos) << *error;

  // A second device, destroyed while its context still lives: later calls are ignored and the
  // context still releases everything cleanly.
  auto created = Context::create({.backend = testing::backend_pin()});
  ASSERT_TRUE(created) << created.error();
  const Context& second = **created;
  wgpuDeviceDestroy(second.device());
  second.wait_idle();
  WGPUBufferDescriptor descriptor{.usage = WGPUBufferUsage::Vertex, .size = 16};
  Buffer late(wgpuDeviceCreateBuffer(second.device(), &descriptor));
  EXPECT_EQ(second.uncaptured_error_count(), 0u);
}

}  // namespace
}  // namespace glint::gpu
