#include "master.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

#include "arrangement/arrangement.hpp"
#include "measure.hpp"

namespace glint::music {
namespace {

constexpr double pi = std::numbers::pi;

// Second-order Butterworth high-pass, run forward over each channel.
void high_pass(Stereo& audio, double cutoff) {
  const double k = std::tan(pi * cutoff / sample_rate);
  const double q = std::numbers::sqrt2 / 2.0;
  const double norm = 1.0 / (1.0 + k / q + k * k);
  const double a0 = norm, a1 = -2.0 * norm, a2 = norm;
  const double b1 = 2.0 * (k * k - 1.0) * norm, b2 = (1.0 - k / q + k * k) * norm;
  for (int c = 0; c < 2; ++c) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t f = 0; f < audio.frames(); ++f) {
      const double x = audio.samples[2 * f + c];
      const double y = a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      audio.samples[2 * f + c] = static_cast<float>(y);
    }
  }
}

// Four-times oversampling interpolator: 3 in-between points of a windowed sinc of 8 taps a side.
struct Interpolator {
  static constexpr int half = 8;
  double taps[3][2 * half];
  Interpolator() {
    for (int p = 1; p <= 3; ++p) {
      const double frac = p / 4.0;
      for (int i = 0; i < 2 * half; ++i) {
        const double x = (i - half + 1) - frac;  // distance from the in-between point
        const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(pi * x) / (pi * x);
        const double w = 0.5 + 0.5 * std::cos(pi * x / half);
        taps[p - 1][i] = sinc * w;
      }
    }
  }
};

// The largest absolute value of each frame and its three in-between points, over both channels.
std::vector<float> frame_peaks(const Stereo& audio) {
  static const Interpolator interp;
  const std::size_t n = audio.frames();
  std::vector<float> peaks(n, 0.0f);
  for (int c = 0; c < 2; ++c) {
    for (std::size_t f = 0; f < n; ++f) {
      double peak = std::fabs(audio.samples[2 * f + c]);
      for (int p = 0; p < 3; ++p) {
        double v = 0;
        for (int i = 0; i < 2 * Interpolator::half; ++i) {
          const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(f) + i - Interpolator::half + 1;
          if (at < 0 || at >= static_cast<std::ptrdiff_t>(n)) continue;
          v += interp.taps[p][i] * audio.samples[2 * static_cast<std::size_t>(at) + c];
        }
        peak = std::max(peak, std::fabs(v));
      }
      peaks[f] = std::max(peaks[f], static_cast<float>(peak));
    }
  }
  return peaks;
}

// A look-ahead limiter: the gain at each frame is the mean, over a window of 2L + 1 frames, of
// the least gain that any frame within L of it needs, so it is never above what the frame
// itself needs; it recovers with a release of about 100 ms.
void limit(Stereo& audio, double ceiling) {
  const std::vector<float> peaks = frame_peaks(audio);
  const std::size_t n = peaks.size();
  constexpr std::size_t lookahead = 132;  // 3 ms
  std::vector<float> need(n);
  for (std::size_t f = 0; f < n; ++f) {
    need[f] = peaks[f] > ceiling ? static_cast<float>(ceiling / peaks[f]) : 1.0f;
  }
  // The least need within L either side, by a monotone deque.
  std::vector<float> least(n);
  std::deque<std::size_t> window;
  for (std::size_t f = 0; f < n + lookahead; ++f) {
    if (f < n) {
      while (!window.empty() && need[window.back()] >= need[f]) window.pop_back();
      window.push_back(f);
    }
    if (f >= lookahead) {
      const std::size_t centre = f - lookahead;
      while (window.front() + lookahead < centre) window.pop_front();
      least[centre] = need[window.front()];
    }
  }
  // Its running mean over 2L + 1 frames, then the release.
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t f = 0; f < n; ++f) prefix[f + 1] = prefix[f] + least[f];
  const double release = 1.0 - std::exp(-1.0 / (0.1 * sample_rate));
  double gain = 1.0;
  for (std::size_t f = 0; f < n; ++f) {
    const std::size_t lo = f >= lookahead ? f - lookahead : 0;
    const std::size_t hi = std::min(n, f + lookahead + 1);
    const double mean = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
    gain = std::min(mean, gain + (1.0 - gain) * release);
    audio.samples[2 * f] *= static_cast<float>(gain);
    audio.samples[2 * f + 1] *= static_cast<float>(gain);
  }
}

void scale(Stereo& audio, double gain) {
  for (float& s : audio.samples) s = static_cast<float>(s * gain);
}

// A raised-cosine fade to silence ending `silent_for` seconds before the end.
void fade_out(Stereo& audio, double fade_seconds, double silent_for) {
  const std::size_t n = audio.frames();
  const std::size_t end = n - static_cast<std::size_t>(silent_for * sample_rate);
  const std::size_t start = end - static_cast<std::size_t>(fade_seconds * sample_rate);
  for (std::size_t f = start; f < n; ++f) {
    const double x =
        f >= end ? 1.0 : static_cast<double>(f - start) / static_cast<double>(end - start);
    const float g = static_cast<float>(0.5 + 0.5 * std::cos(pi * x));
    audio.samples[2 * f] *= f >= end ? 0.0f : g;
    audio.samples[2 * f + 1] *= f >= end ? 0.0f : g;
  }
}

}  // namespace

double true_peak_db(const Stereo& audio) {
  float peak = 0.0f;
  for (float p : frame_peaks(audio)) peak = std::max(peak, p);
  return 20.0 * std::log10(std::max(1e-12f, peak));
}

Stereo master(Stereo mix, const MasterTargets& targets) {
  high_pass(mix, 20.0);
  fade_out(mix, 2.5, 0.5);
  const double ceiling = std::pow(10.0, targets.true_peak_dbtp / 20.0);
  // Limiting lowers the loudness a little; aim again from what it gives.
  double gain = std::pow(10.0, (targets.loudness_lufs - integrated_loudness(mix)) / 20.0);
  Stereo out;
  for (int pass = 0; pass < 4; ++pass) {
    out = mix;
    scale(out, gain);
    limit(out, ceiling);
    const double error = targets.loudness_lufs - integrated_loudness(out);
    if (std::fabs(error) < 0.05) break;
    gain *= std::pow(10.0, error / 20.0);
  }
  return out;
}

}  // namespace glint::music
