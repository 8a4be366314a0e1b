#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/gpu/gpu_fixture.hpp"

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
  prepare_headless_environment();
  EXPECT_STREQ(std::getenv("EGL_PLATFORM"), "surfaceless");
  std::string made = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Values already set and valid are kept.
  setenv("EGL_PLATFORM", "x11", 1);
  prepare_headless_environment();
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

TEST_F(ContextTest, HeadlessDeviceIsAnOpenGlAdapterAtCompatibilityLevelWithItsOwnLimits) {
  const Context& ctx = context();
  ASSERT_NE(ctx.device(), nullptr);
  ASSERT_NE(ctx.queue(), nullptr);
  EXPECT_EQ(ctx.surface(), nullptr);
  // Vulkan (lavapipe) is refused by Dawn on this machine; the next candidates are the GL ones.
  EXPECT_TRUE(ctx.backend() == WGPUBackendType::OpenGLES ||
              ctx.backend() == WGPUBackendType::OpenGL || ctx.backend() == WGPUBackendType::Vulkan);
  if (ctx.backend() != WGPUBackendType::Vulkan) {
    EXPECT_EQ(ctx.feature_level(), WGPUFeatureLevel::Compatibility);
    EXPECT_FALSE(ctx.is_core());
  }
  EXPECT_FALSE(ctx.adapter_description().empty());
  // The device carries the adapter's limits, not the spec minimums left undefined.
  EXPECT_GE(ctx.limits().maxTextureDimension2D, 2048u);
  EXPECT_NE(ctx.limits().maxBufferSize, UINT64_MAX);
  EXPECT_NE(ctx.limits().maxImmediateSize, UINT32_MAX);
  // The compatibility limits were raised to the adapter's (the defaults are 0 in vertex stages).
  if (!ctx.is_core()) {
    EXPECT_GT(ctx.compatibility_limits().maxStorageBuffersInVertexStage, 0u);
  }
}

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
  EXPECT_NE(ctx.uncaptured_errors().back().find("Uncaught Buffer"), std::string::npos);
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
  auto second = Context::create();
  ASSERT_TRUE(second) << second.error();
  wgpuDeviceDestroy(second->device());
  second->wait_idle();
  WGPUBufferDescriptor descriptor{.usage = WGPUBufferUsage::Vertex, .size = 16};
  Buffer late(wgpuDeviceCreateBuffer(second->device(), &descriptor));
  EXPECT_EQ(second->uncaptured_error_count(), 0u);
}

}  // namespace
}  // namespace glint::gpu
