/*
 * Opens a bare Wayland surface for tests. It connects to the compositor named by the environment,
 * binds that compositor's wl_compositor from the registry during one round trip, and asks it for a
 * surface. Any step that fails ends the constructor and leaves the later members null. is_open
 * then reports false, and the destructor frees only what was made, in reverse order.
 */
#include "platform/gpu/wayland_client.hpp"

#include <wayland-client.h>

#include <string_view>

namespace glint::gpu::testing {
namespace {

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
  // Any other global, or one older than version 1, is ignored. The compositor is bound at version
  // 1, which already offers surface creation.
  if (std::string_view(interface) != "wl_compositor" || version < 1) return;
  *static_cast<void**>(data) = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kListener{.global = on_global, .global_remove = on_global_remove};

}  // namespace

WaylandClientSurface::WaylandClientSurface() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return;
  display_ = display;
  wl_registry* registry = wl_display_get_registry(display);
  // The address of compositor_ is the listener's data, so on_global stores the bound compositor
  // straight into the member.
  wl_registry_add_listener(registry, &kListener, &compositor_);
  // The round trip makes the server announce its globals and run on_global before the registry is
  // destroyed. Without it, compositor_ would still be null here.
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  if (compositor_ == nullptr) return;
  surface_ = wl_compositor_create_surface(static_cast<wl_compositor*>(compositor_));
  // A second round trip, so the server has processed the surface request before the constructor
  // returns.
  wl_display_roundtrip(display);
}

WaylandClientSurface::~WaylandClientSurface() {
  if (surface_ != nullptr) wl_surface_destroy(static_cast<wl_surface*>(surface_));
  if (compositor_ != nullptr) wl_compositor_destroy(static_cast<wl_compositor*>(compositor_));
  if (display_ != nullptr) wl_display_disconnect(static_cast<wl_display*>(display_));
}

}  // namespace glint::gpu::testing
