// Presenting into an X11 window: a private Xvfb server is started for the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gpu/context.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/x_window.hpp"

namespace glint::gpu {
namespace {

// An Xvfb server on a free display number, stopped on destruction.
class VirtualDisplay {
 public:
  // Forks a child that runs Xvfb, which writes its chosen display number and a newline into the
  // pipe named by -displayfd. If pipe, fork or exec fails, no newline arrives and name_ stays
  // empty.
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      // Reached only when exec fails. _exit skips the copied process's exit handlers, and the
      // closed write end gives the parent end of file.
      _exit(127);
    }
    // The parent closes its copy of the write end so a failed child yields end of file instead of
    // a read that never returns.
    close(fds[1]);
    char buffer[32] = {};
    std::size_t used = 0;
    // Reads until a newline, end of file, an error or 31 bytes.
    while (used < sizeof(buffer) - 1) {
      ssize_t n = read(fds[0], buffer + used, sizeof(buffer) - 1 - used);
      if (n <= 0) break;
      used += std::size_t(n);
      if (buffer[used - 1] == '\n') break;
    }
    close(fds[0]);
    // The display is named only when a whole line arrived, e.g. "5\n" becomes ":5"; the tests
    // treat an empty name as a failed start.
    if (used > 0 && buffer[used - 1] == '\n') name_ = ":" + std::string(buffer, used - 1);
  }
  // Stops and reaps the server only when a child was started.
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST(Surface, XlibWindowSurfacePresentsWhatWasRendered) {
  VirtualDisplay server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  constexpr unsigned size = 32;
  testing::XWindow window(server.name(), size, size);
  ASSERT_TRUE(window.is_open());

  // A private runtime directory as for headless use, but EGL on the window's own display, not
  // on the surfaceless platform.
  testing::prepare_headless_environment();
  // These follow prepare_headless_environment so the values set here replace whatever it left in
  // these two variables.
  unsetenv("EGL_PLATFORM");
  setenv("DISPLAY", server.name().c_str(), 1);
  {
    auto created =
        Context::create({.window = window.xlib_window(), .backend = testing::backend_pin()});
    ASSERT_TRUE(created) << created.error();
    const Context& ctx = **created;
    ASSERT_NE(ctx.surface(), nullptr);

    WGPUSurfaceCapabilities capabilities{};
    // The formats and present modes are copied into vectors before
    // wgpuSurfaceCapabilitiesFreeMembers releases the arrays they point into.
    ASSERT_EQ(wgpuSurfaceGetCapabilities(ctx.surface(), ctx.adapter(), &capabilities),
              WGPUStatus::Success);
    std::vector<WGPUTextureFormat> formats(capabilities.formats,
                                           capabilities.formats + capabilities.formatCount);
    std::vector<WGPUPresentMode> modes(capabilities.presentModes,
                                       capabilities.presentModes + capabilities.presentModeCount);
    const WGPUTextureUsage usages = capabilities.usages;
    const WGPUCompositeAlphaMode alpha =
        capabilities.alphaModeCount > 0 ? capabilities.alphaModes[0] : WGPUCompositeAlphaMode::Auto;
    wgpuSurfaceCapabilitiesFreeMembers(capabilities);
    ASSERT_NE(std::find(formats.begin(), formats.end(), WGPUTextureFormat::RGBA8Unorm),
              formats.end());
    ASSERT_NE(std::find(modes.begin(), modes.end(), WGPUPresentMode::Fifo), modes.end());
    // Readback of the frame is attempted only when the surface allows CopySrc; otherwise only the
    // X server's view is checked.
    const bool can_copy = any(usages & WGPUTextureUsage::CopySrc);

    WGPUSurfaceConfiguration configuration{
        .device = ctx.device(),
        .format = WGPUTextureFormat::RGBA8Unorm,
        .usage = WGPUTextureUsage::RenderAttachment |
                 (can_copy ? WGPUTextureUsage::CopySrc : WGPUTextureUsage::None),
        .width = size,
        .height = size,
        .alphaMode = alpha,
        .presentMode = WGPUPresentMode::Fifo};
    wgpuSurfaceConfigure(ctx.surface(), &configuration);

    WGPUSurfaceTexture frame{};
    wgpuSurfaceGetCurrentTexture(ctx.surface(), &frame);
    ASSERT_TRUE(frame.status == WGPUSurfaceGetCurrentTextureStatus::SuccessOptimal ||
                frame.status == WGPUSurfaceGetCurrentTextureStatus::SuccessSuboptimal);
    Texture texture(frame.texture);
    TextureView view(wgpuTextureCreateView(texture.get(), nullptr));
    CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(ctx.device(), nullptr));
    // The pass draws nothing, so the clear colour (1,0,1,1), or 255,0,255,255, is the frame's
    // entire content.
    WGPURenderPassColorAttachment attachment{.view = view.get(),
                                             .loadOp = WGPULoadOp::Clear,
                                             .storeOp = WGPUStoreOp::Store,
                                             .clearValue = {1.0, 0.0, 1.0, 1.0}};
    WGPURenderPassDescriptor pass_descriptor{.colorAttachmentCount = 1,
                                             .colorAttachments = &attachment};
    RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
    wgpuRenderPassEncoderEnd(pass.get());
    pass.reset();
    submit(ctx, std::move(encoder));
    if (can_copy) {
      Image image = read_texture(ctx, texture.get());
      EXPECT_EQ(image.pixel(5, 5), (std::array<uint8_t, 4>{255, 0, 255, 255}));
    }
    wgpuSurfacePresent(ctx.surface());
    ctx.wait_idle();

    // What the X server shows in the window, once the swap has reached it.
    uint32_t shown = 0;
    // Polls up to 100 times, 10 ms apart, until the window shows the clear colour as RGB 0xFF00FF.
    for (int attempt = 0; attempt < 100 && shown != 0xFF00FFu; ++attempt) {
      shown = window.shown_rgb(16, 16);
      if (shown != 0xFF00FFu) usleep(10'000);
    }
    EXPECT_EQ(shown, 0xFF00FFu) << std::hex << shown;

    // The frame texture is released before the surface is unconfigured.
    texture.reset();
    wgpuSurfaceUnconfigure(ctx.surface());
    // Any error the device reported without it being captured fails the test.
    EXPECT_EQ(ctx.uncaptured_error_count(), 0u);
  }
}

// EGL made for another platform would take the X11 window for one of its own (Mesa crashes when
// the swap chain is made): the OpenGL back ends turn the window down instead.
TEST(Surface, AnXlibWindowIsNotHandedToEglOfAnotherPlatform) {
  VirtualDisplay server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  testing::XWindow window(server.name(), 32, 32);
  ASSERT_TRUE(window.is_open());
  testing::prepare_headless_environment();
  // The OpenGL ES back end is pinned and told to use the wayland platform while the window belongs
  // to X11.
  setenv("EGL_PLATFORM", "wayland", 1);
  setenv("DISPLAY", server.name().c_str(), 1);
  auto created =
      Context::create({.window = window.xlib_window(), .backend = WGPUBackendType::OpenGLES});
  // Cleared straight after create and before the asserts, so an early return cannot leave the
  // variable set for later tests.
  unsetenv("EGL_PLATFORM");
  ASSERT_FALSE(created);
  EXPECT_NE(
      created.error().find("OpenGL ES: EGL_PLATFORM=wayland is not the window's platform (x11)"),
      std::string::npos)
      << created.error();
}

}  // namespace
}  // namespace glint::gpu
