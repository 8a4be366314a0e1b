#pragma once

#include <string>

#include "core/result.hpp"

namespace glint::ui {

// Whether the Wayland compositor that WAYLAND_DISPLAY names (or the default socket) can take an
// SDL window: it must answer and offer a seat. SDL 2.26's Wayland video driver reads the seat's
// input state while it starts and crashes where the compositor has none (a headless compositor
// with no input devices), so a window is not tried there. The error says what is missing.
Result<Ok, std::string> check_wayland_compositor();

}  // namespace glint::ui
