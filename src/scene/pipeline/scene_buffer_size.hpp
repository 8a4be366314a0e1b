#pragma once

#include <cstdint>

namespace glint::scene {

// The pixel size of the scene's render targets.
struct SceneBufferSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const SceneBufferSize&) const = default;
};

}  // namespace glint::scene
