/*
 * Opens a mapped X11 window for tests and reads back what the server shows in it. The constructor
 * stores the display and window only after both exist and the map is synced. A failed XOpenDisplay
 * therefore leaves is_open false and gives the destructor nothing to do. shown_rgb syncs first, so
 * drawing already sent has reached the server, then reads a single pixel.
 */
#include "platform/gpu/x_window.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// After the X11 headers on purpose: the GPU declarations must survive their macros.
#include "platform/gpu/context.hpp"

namespace glint::gpu::testing {

XWindow::XWindow(const std::string& display_name, unsigned width, unsigned height) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return;
  Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
  XMapWindow(display, window);
  // XSync waits until the server has handled the create and map requests.
  XSync(display, False);
  display_ = display;
  window_ = window;
}

XWindow::~XWindow() {
  if (display_ == nullptr) return;
  auto* display = static_cast<Display*>(display_);
  XDestroyWindow(display, Window(window_));
  XCloseDisplay(display);
}

XlibWindow XWindow::xlib_window() const { return {display_, window_}; }

uint32_t XWindow::shown_rgb(int x, int y) const {
  auto* display = static_cast<Display*>(display_);
  XSync(display, False);
  XImage* image = XGetImage(display, Window(window_), x, y, 1, 1, AllPlanes, ZPixmap);
  // 0xFFFFFFFF cannot come from the path below, whose values are masked to 24 bits, so it marks a
  // failed read.
  if (image == nullptr) return 0xFFFFFFFFu;
  unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return uint32_t(pixel & 0xFFFFFF);
}

}  // namespace glint::gpu::testing
