/*
 * Resizes an X11 window directly through Xlib, flushing so the request reaches the server at once.
 */
#include "x_resize.hpp"

#include <X11/Xlib.h>

namespace glint::ui::testing {

void resize_x_window(void* display, uint64_t window, unsigned width, unsigned height) {
  auto* d = static_cast<Display*>(display);
  XResizeWindow(d, static_cast<::Window>(window), width, height);
  XFlush(d);
}

}  // namespace glint::ui::testing
