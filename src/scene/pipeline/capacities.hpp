#pragma once

#include <cstddef>

#include "character/skeleton.hpp"

namespace glint::scene {

// Room in the GPU buffers: 16 characters of 7 bones, and 512 literal slots.
inline constexpr std::size_t max_characters = 16;
inline constexpr std::size_t max_bones = max_characters * bone_count;
inline constexpr std::size_t max_literals = 512;

}  // namespace glint::scene
