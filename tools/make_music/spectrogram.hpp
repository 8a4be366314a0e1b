#pragma once

#include <string>
#include <vector>

#include "render.hpp"

namespace glint::music {

struct Mark {
  double at;          // seconds
  std::string label;  // may be empty
};

// A spectrogram of the track (log frequency, 30 Hz to 16 kHz) with the section boundaries drawn
// as labelled lines, the goal accents as green marks below and the narration's cues as ticks
// above, written as a PNG.
void write_spectrogram(const std::string& path, const Stereo& audio,
                       const std::vector<Mark>& sections, const std::vector<Mark>& accents,
                       const std::vector<Mark>& cues);

}  // namespace glint::music
