#pragma once

#include <cstdint>
#include <ostream>
#include <string>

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

  // Where the server has a window: its size and the place of its top-left corner on the screen.
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Place&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Place& p) {
      return os << p.width << " x " << p.height << " at " << p.x << ", " << p.y;
    }
  };
  Place place_of(std::uint64_t window) const;
  // The window and what a window manager put around it (its frame): the window's top-level
  // ancestor, a child of the root window; the window itself where no window manager framed it.
  Place frame_of(std::uint64_t window) const;
  // A window manager manages the screen (it has said so on the root window).
  bool managed() const;
  // A window whose name is `name` anywhere below the root window, or 0.
  std::uint64_t window_named(const std::string& name) const;

 private:
  void* display_ = nullptr;
};

}  // namespace glint::demo::testing
