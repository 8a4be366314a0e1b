/*
 * Probes the Wayland compositor before a window is tried. It connects, registers a listener on the
 * registry, and waits one round trip for the announced globals. It then disconnects and reports
 * which needed global is missing. The listener only records names into the local Globals flags,
 * which are read after the connection has closed.
 */
#include "platform/ui/wayland_compositor.hpp"

#include <wayland-client.h>

#include <string_view>

namespace glint::ui {
namespace {

struct Globals {
  bool compositor = false;
  bool seat = false;
};

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  const std::string_view name(interface);
  if (name == "wl_compositor") globals->compositor = true;
  if (name == "wl_seat") globals->seat = true;
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kListener{.global = on_global, .global_remove = on_global_remove};

}  // namespace

Result<Ok, std::string> check_wayland_compositor() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return Err(std::string("cannot connect to the Wayland compositor"));
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &globals);
  // The roundtrip blocks until the compositor has handled the registry request, so every global it
  // announces has reached on_global by then; a negative result means the connection failed.
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return Err(std::string("the Wayland compositor does not answer"));
  if (!globals.compositor) return Err(std::string("the Wayland compositor offers no surfaces"));
  if (!globals.seat) {
    return Err(std::string(
        "the Wayland compositor offers no seat (input devices), without which SDL's Wayland "
        "video driver cannot start"));
  }
  return Ok{};
}

}  // namespace glint::ui
