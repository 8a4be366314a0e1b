#pragma once

#include <cstdint>
#include <string>

namespace glint::gpu {
struct XlibWindow;
}

namespace glint::gpu::testing {

// A mapped X11 window on the display `display_name` (Xlib kept out of this header: its macros
// clash with other names).
class XWindow {
 public:
  XWindow(const std::string& display_name, unsigned width, unsigned height);
  ~XWindow();
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

  bool is_open() const { return display_ != nullptr; }
  void* display() const { return display_; }
  uint64_t window() const { return window_; }
  XlibWindow xlib_window() const;
  // The 24-bit RGB value the server shows at (x, y) of the window, after a round trip.
  uint32_t shown_rgb(int x, int y) const;

 private:
  void* display_ = nullptr;
  uint64_t window_ = 0;
};

}  // namespace glint::gpu::testing
