// A Wayland surface as the GPU's window: run under a private Weston compositor
// (tests/weston-run.sh). The pinned Dawn build has no Wayland support: it refuses the surface
// source ("Unsupported sType (SType::SurfaceSourceWaylandSurface)") and every adapter then finds
// the surface invalid. A context must not be made for it, however far the adapter and device get
// (on EGL's Wayland platform both are made). Were a build pinned that presents into Wayland
// surfaces, these tests would fail, and should then show the presented pixels instead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gpu/context.hpp"
#include "platform/gpu/wayland_client.hpp"

namespace glint::gpu {
namespace {

using ::testing::HasSubstr;

struct Case {
  const char* what;
  const char* egl_platform;  // nothing: unset, as on a desktop
  const char* why;
};

class WaylandSurfaceContext : public ::testing::TestWithParam<Case> {};

TEST_P(WaylandSurfaceContext, IsNotMadeForASurfaceTheAdapterCannotPresentInto) {
  const Case& c = GetParam();
  testing::WaylandClientSurface surface;
  ASSERT_TRUE(surface.is_open()) << "runs under a Wayland compositor";
  if (c.egl_platform != nullptr) {
    setenv("EGL_PLATFORM", c.egl_platform, 1);
  } else {
    unsetenv("EGL_PLATFORM");
  }
  auto created =
      Context::create({.window = surface.native(), .backend = WGPUBackendType::OpenGLES});
  unsetenv("EGL_PLATFORM");
  ASSERT_FALSE(created);
  EXPECT_THAT(created.error(), HasSubstr(std::string("OpenGL ES: ") + c.why));
}

INSTANTIATE_TEST_SUITE_P(
    EglPlatforms, WaylandSurfaceContext,
    ::testing::Values(
        Case{"Unset", nullptr, "the adapter cannot present into the window's surface"},
        Case{"Wayland", "wayland", "the adapter cannot present into the window's surface"},
        Case{"X11", "x11", "EGL_PLATFORM=x11 is not the window's platform (wayland)"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace glint::gpu
