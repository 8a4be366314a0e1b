#pragma once

#include <cstdint>
#include <span>

namespace glint::audio::testing {

// Two seconds of tones at 44,100 Hz (tests/audio/fixtures/tones.mp3), read once: a short track
// keeps the tests that play or precompute over it quick.
std::span<const std::uint8_t> tones();

}  // namespace glint::audio::testing
