#pragma once

#include "platform/gpu/readback.hpp"

namespace glint::demo::testing {

// What the Wayland compositor that WAYLAND_DISPLAY names shows, through its own screenshot tool
// (weston-screenshooter; Weston must run with its debugging protocols on).
class WestonScreen {
 public:
  // The whole output as RGBA pixels, or an empty image when no screenshot could be taken.
  gpu::Image grab() const;
};

}  // namespace glint::demo::testing
