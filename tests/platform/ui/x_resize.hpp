#pragma once

#include <cstdint>

namespace glint::ui::testing {

// Resizes an X11 window from outside the toolkit, the way a window manager or the user would.
void resize_x_window(void* display, uint64_t window, unsigned width, unsigned height);

}  // namespace glint::ui::testing
