#pragma once

#include <cstdint>
#include <vector>

#include "render.hpp"

namespace glint::music {

// MPEG-1 Layer III at 128 kbit/s, joint stereo, by LAME: an ID3v2 tag naming the production,
// then an Info header that records the frame count and the encoder's delay and padding (so that
// a gapless decoder gives back exactly the frames encoded), then the audio.
std::vector<std::uint8_t> encode_mp3(const Stereo& audio);

}  // namespace glint::music
