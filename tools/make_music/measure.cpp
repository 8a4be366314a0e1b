/*
 * Measures a rendered stereo track: loudness, loudness range and peaks through libebur128, then DC
 * offset, isolated clicks and the point where sound ends, all in one `Figures`. It also measures
 * how much the sound changes at given instants, as an energy rise or as a spectral difference,
 * working on the mono mean of both channels. `integrated_loudness` and `measure` each build a
 * libebur128 state through `analyse`, read it and destroy it, so nothing is kept between calls.
 * `describe` formats a `Figures` as one line of text.
 */
#include "measure.hpp"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "fft.hpp"

namespace glint::music {
namespace {

// Feeds every frame in one call. If the state cannot be created the program exits with status 1,
// so callers never receive null; each caller must destroy the state.
ebur128_state* analyse(const Stereo& audio, int mode) {
  ebur128_state* st = ebur128_init(2, sample_rate, mode);
  if (st == nullptr) {
    std::fprintf(stderr, "make_music: libebur128 failed\n");
    std::exit(1);
  }
  ebur128_add_frames_float(st, audio.samples.data(), audio.frames());
  return st;
}

// The floor keeps silence finite: zero gives 20·log10(1e-12) = -240 dB instead of minus infinity.
double db(double x) { return 20.0 * std::log10(std::max(1e-12, x)); }

// A one-pole high-pass at 2 kHz, for the accents' band.
std::vector<float> high_band(const Stereo& audio) {
  std::vector<float> out(audio.frames());
  // With a = exp(-2π·2000/44100) ≈ 0.752, `lp` is a one-pole low-pass of the mono mean, and
  // subtracting it leaves what lies above about 2 kHz.
  const float a = std::exp(-2.0f * 3.14159265f * 2000.0f / sample_rate);
  float lp = 0.0f;
  for (std::size_t f = 0; f < audio.frames(); ++f) {
    const float x = 0.5f * (audio.samples[2 * f] + audio.samples[2 * f + 1]);
    lp = a * lp + (1.0f - a) * x;
    out[f] = x - lp;
  }
  return out;
}

// Mean square of `x` between two times in seconds, both clamped to the signal; for example from =
// -0.25 gives lo = 0. An empty range gives 0.
double energy(const std::vector<float>& x, double from, double to) {
  const auto lo = static_cast<std::size_t>(std::max(0.0, from) * sample_rate);
  const auto hi = std::min(x.size(), static_cast<std::size_t>(std::max(0.0, to) * sample_rate));
  double sum = 0;
  for (std::size_t i = lo; i < hi; ++i) sum += static_cast<double>(x[i]) * x[i];
  return hi > lo ? sum / static_cast<double>(hi - lo) : 0.0;
}

}  // namespace

double integrated_loudness(const Stereo& audio) {
  ebur128_state* st = analyse(audio, EBUR128_MODE_I);
  double lufs = 0;
  ebur128_loudness_global(st, &lufs);
  ebur128_destroy(&st);
  return lufs;
}

Figures measure(const Stereo& audio) {
  Figures f;
  ebur128_state* st = analyse(
      audio, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK);
  ebur128_loudness_global(st, &f.loudness_lufs);
  ebur128_loudness_range(st, &f.loudness_range_lu);
  double tp = 0, sp = 0;
  // Keeps the louder channel of each peak, as linear amplitudes, converted to dB below.
  for (unsigned c = 0; c < 2; ++c) {
    double v = 0;
    ebur128_true_peak(st, c, &v);
    tp = std::max(tp, v);
    ebur128_sample_peak(st, c, &v);
    sp = std::max(sp, v);
  }
  ebur128_destroy(&st);
  f.true_peak_dbtp = db(tp);
  f.sample_peak_dbfs = db(sp);
  f.seconds = static_cast<double>(audio.frames()) / sample_rate;

  const std::size_t n = audio.frames();
  double mean[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    mean[0] += audio.samples[2 * i];
    mean[1] += audio.samples[2 * i + 1];
  }
  // The larger absolute channel sum over the frame count is the larger absolute channel mean.
  f.dc_dbfs = db(std::max(std::fabs(mean[0]), std::fabs(mean[1])) / static_cast<double>(n));

  // A click is a step: one sample's second difference far above those around it. Ringing
  // sounds, noise and drums spread their second differences over many samples; a step puts one
  // spike there. The local level is the RMS of second differences over 2 ms either side.
  constexpr std::size_t half = 88;
  // `half` is 88 frames, 2 ms at 44100 Hz. A second difference more than 12 times the local RMS
  // counts as a click.
  constexpr double limit = 12.0;
  for (int c = 0; c < 2; ++c) {
    std::vector<double> d2(n, 0.0);
    // d2[0] and d2[1] stay 0 because they lack two earlier samples.
    for (std::size_t i = 2; i < n; ++i) {
      d2[i] = audio.samples[2 * i + c] - 2.0 * audio.samples[2 * (i - 1) + c] +
              audio.samples[2 * (i - 2) + c];
    }
    // Prefix sums of squared second differences make each window's sum two lookups.
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + d2[i] * d2[i];
    // The window [i - half, i + half) must stay inside the track, so the first and last 88 frames
    // are never tested.
    for (std::size_t i = half; i + half < n; ++i) {
      const double spike = std::fabs(d2[i]);
      if (spike < 1e-3) continue;  // below -60 dBFS a step is inaudible
      // A step puts large second differences at i and i + 1, so the spike and both neighbours
      // leave the window, and 2·88 - 3 = 173 values remain for the RMS.
      const double around = prefix[i + half] - prefix[i - half] - d2[i] * d2[i] -
                            (i >= 1 ? d2[i - 1] * d2[i - 1] : 0.0) - d2[i + 1] * d2[i + 1];
      // The floor keeps the ratio finite where the surroundings are exactly flat.
      const double rms = std::sqrt(std::max(1e-20, around / (2.0 * half - 3.0)));
      const double ratio = spike / rms;
      if (ratio > f.worst_step_ratio) {
        f.worst_step_ratio = ratio;
        f.worst_step_at = static_cast<double>(i) / sample_rate;
      }
      // Counted per channel, so a step present in both channels adds two clicks.
      if (ratio > limit) ++f.clicks;
    }
  }
  std::size_t last = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // 3.2e-5 is about -90 dBFS. If no sample exceeds it, `last` stays 0 and `silent_from` is one
    // frame.
    if (std::fabs(audio.samples[2 * i]) > 3.2e-5f ||
        std::fabs(audio.samples[2 * i + 1]) > 3.2e-5f) {
      last = i;
    }
  }
  f.silent_from = static_cast<double>(last + 1) / sample_rate;
  return f;
}

std::string describe(const Figures& f) {
  char text[640];
  std::snprintf(
      text, sizeof text,
      "length %.3f s; integrated loudness %.2f LUFS (range %.1f LU); true peak %.2f dBTP; "
      "sample peak %.2f dBFS; DC %.1f dBFS; clicks %d (worst step %.1f times its "
      "surroundings, at %.3f s); silent from %.2f s",
      f.seconds, f.loudness_lufs, f.loudness_range_lu, f.true_peak_dbtp, f.sample_peak_dbfs,
      f.dc_dbfs, f.clicks, f.worst_step_ratio, f.worst_step_at, f.silent_from);
  return text;
}

// Positive dB means the 80 ms after `t` hold more energy than the 240 ms window ending 10 ms
// before it; ten times the energy gives +10 dB. Both energies are floored, so silence on both
// sides gives 0 dB.
std::vector<double> onset_strengths(const Stereo& audio, const std::vector<double>& at, bool high) {
  std::vector<float> x;
  if (high) {
    x = high_band(audio);
  } else {
    x.resize(audio.frames());
    for (std::size_t f = 0; f < audio.frames(); ++f) {
      x[f] = 0.5f * (audio.samples[2 * f] + audio.samples[2 * f + 1]);
    }
  }
  std::vector<double> out;
  for (double t : at) {
    const double before = energy(x, t - 0.25, t - 0.01);
    const double after = energy(x, t, t + 0.08);
    out.push_back(10.0 * std::log10(std::max(1e-20, after) / std::max(1e-20, before)));
  }
  return out;
}

namespace {

// Hann-windowed 2048-point FFTs of the mono mean, hopped by 1024 frames. Each band's power is
// summed over all frames, across 24 log-spaced bands from 50 Hz to 50·320 = 16 kHz. Bin width is
// about 21.5 Hz, so the lowest band (50 to 63.5 Hz) starts at bin 2. The k0 + 1 minimum gives
// every band at least one bin. A range shorter than 2048 frames leaves every band at its floor of
// -200 dB.
std::vector<double> band_levels(const Stereo& audio, double from, double to) {
  constexpr std::size_t size = 2048;
  constexpr int bands = 24;
  std::vector<double> power(bands, 1e-20);
  std::vector<std::complex<double>> buf(size);
  const auto lo = static_cast<std::size_t>(std::max(0.0, from) * sample_rate);
  const auto hi =
      std::min(audio.frames(), static_cast<std::size_t>(std::max(0.0, to) * sample_rate));
  for (std::size_t start = lo; start + size <= hi; start += size / 2) {
    for (std::size_t i = 0; i < size; ++i) {
      const double w =
          0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * static_cast<double>(i) / (size - 1));
      buf[i] = w * 0.5 * (audio.samples[2 * (start + i)] + audio.samples[2 * (start + i) + 1]);
    }
    fft(buf);
    for (int b = 0; b < bands; ++b) {
      const double f0 = 50.0 * std::pow(320.0, static_cast<double>(b) / bands);
      const double f1 = 50.0 * std::pow(320.0, static_cast<double>(b + 1) / bands);
      const auto k0 = static_cast<std::size_t>(f0 * size / sample_rate);
      const auto k1 = std::max(k0 + 1, static_cast<std::size_t>(f1 * size / sample_rate));
      for (std::size_t k = k0; k < k1 && k < size / 2; ++k)
        power[static_cast<std::size_t>(b)] += std::norm(buf[k]);
    }
  }
  for (double& p : power) p = 10.0 * std::log10(p);
  return power;
}

}  // namespace

// Each instant's change is the mean over the 24 bands of the absolute dB difference between the
// bar after it and the bar before.
std::vector<double> spectral_changes(const Stereo& audio, const std::vector<double>& at,
                                     double bar_seconds) {
  std::vector<double> out;
  for (double t : at) {
    const std::vector<double> before = band_levels(audio, t - bar_seconds, t);
    const std::vector<double> after = band_levels(audio, t, t + bar_seconds);
    double sum = 0;
    for (std::size_t b = 0; b < before.size(); ++b) sum += std::fabs(after[b] - before[b]);
    out.push_back(sum / static_cast<double>(before.size()));
  }
  return out;
}

}  // namespace glint::music
