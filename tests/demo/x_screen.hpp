#pragma once

#include "platform/gpu/readback.hpp"

namespace glint::demo::testing {

// The X server's screen ($DISPLAY), read back as an image (Xlib kept out of this header: its
// macros clash with other names).
class XScreen {
 public:
  XScreen();
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  bool is_open() const { return display_ != nullptr; }
  int width() const;
  int height() const;
  // Everything on the screen, windows included, as RGBA pixels.
  gpu::Image grab() const;

 private:
  void* display_ = nullptr;
};

}  // namespace glint::demo::testing
