#pragma once

#include <array>
#include <string>
#include <vector>

#include "score.hpp"

namespace glint::music {

inline constexpr int sample_rate = 44100;

// Stereo audio, interleaved left and right.
struct Stereo {
  std::vector<float> samples;
  std::size_t frames() const { return samples.size() / 2; }
};

// The score played by FluidSynth from a General MIDI soundfont over `frames` frames and mixed:
// each channel's dry sound, the pads, strings and keys ducking under every kick, and the shared
// reverb and chorus.
// `levels`, when given, receives each channel's level over the whole track (dBFS, dry sound).
Stereo render_score(const Score& score, const std::string& soundfont, std::size_t frames,
                    std::array<double, 16>* levels = nullptr);

}  // namespace glint::music
