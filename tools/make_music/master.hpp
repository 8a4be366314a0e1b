#pragma once

#include "render.hpp"

namespace glint::music {

struct MasterTargets {
  double loudness_lufs = -16.0;
  double true_peak_dbtp = -1.5;  // the limiter's ceiling, measured four times oversampled
};

// The mix made ready for encoding: no DC (a high-pass at 20 Hz), at the target integrated
// loudness, held under the true-peak ceiling by a look-ahead limiter, and silent from a little
// before the end (the last notes have rung out by then; a short fade takes what is left).
Stereo master(Stereo mix, const MasterTargets& targets);

// The true peak of a stereo signal in dBTP, estimated four times oversampled.
double true_peak_db(const Stereo& audio);

}  // namespace glint::music
