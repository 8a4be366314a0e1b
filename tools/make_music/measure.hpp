#pragma once

#include <string>
#include <vector>

#include "render.hpp"
#include "score.hpp"

namespace glint::music {

// Integrated loudness (EBU R 128) in LUFS.
double integrated_loudness(const Stereo& audio);

struct Figures {
  double loudness_lufs = 0;  // integrated
  double loudness_range_lu = 0;
  double true_peak_dbtp = 0;  // libebur128's true peak, the louder channel
  double sample_peak_dbfs = 0;
  double dc_dbfs = 0;  // the larger channel mean, as a level
  double seconds = 0;
  // Clicks: samples whose second difference stands out of its surroundings as only a
  // discontinuity does; the worst ratio to the local level of second differences, and how many
  // exceed the limit.
  double worst_step_ratio = 0;
  double worst_step_at = 0;
  int clicks = 0;
  // The last sound: where the track falls below -90 dBFS for good.
  double silent_from = 0;
};

Figures measure(const Stereo& audio);
std::string describe(const Figures& f);

// How strongly the sound changes at the given instants: the rise of short-time energy in the
// 80 ms after each instant over the 250 ms before it, in dB, in the band from 2 kHz up (for the
// accents) or over everything (for the section boundaries).
std::vector<double> onset_strengths(const Stereo& audio, const std::vector<double>& at,
                                    bool high_band);

// How much the sound's spectrum differs between the bar before and the bar after each instant:
// the mean absolute difference of the levels in 24 bands from 50 Hz to 16 kHz, in dB.
std::vector<double> spectral_changes(const Stereo& audio, const std::vector<double>& at,
                                     double bar_seconds);

}  // namespace glint::music
