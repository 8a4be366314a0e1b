#pragma once

#include "platform/gpu/context.hpp"

namespace glint::gpu::testing {

// A surface of the Wayland compositor that WAYLAND_DISPLAY names, with no role yet
// (libwayland-client kept out of this header).
class WaylandClientSurface {
 public:
  WaylandClientSurface();
  ~WaylandClientSurface();
  WaylandClientSurface(const WaylandClientSurface&) = delete;
  WaylandClientSurface& operator=(const WaylandClientSurface&) = delete;

  bool is_open() const { return surface_ != nullptr; }
  WaylandSurface native() const { return {display_, surface_}; }

 private:
  void* display_ = nullptr;
  void* compositor_ = nullptr;
  void* surface_ = nullptr;
};

}  // namespace glint::gpu::testing
