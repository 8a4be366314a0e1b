/*
 * Draws the track's spectrogram to a PNG: each pixel column takes a Hann-windowed FFT of the mono
 * mix centred on its moment, and the column's rows pool that spectrum into log-spaced bands from
 * 30 Hz to 16 kHz. Levels are then taken relative to the loudest cell and coloured by `heat`.
 * Axes, a title, section lines, goal markers and cue ticks are painted over the plot on the same
 * `Canvas`. The float image is then quantised to 8 bits and written, and the program exits if the
 * write fails.
 */
#include "spectrogram.hpp"

#include <stb_image_write.h>

#include "fft.hpp"
// The small vector font labels the picture; its header defines functions this file does not use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace glint::music {
namespace {

using Colour = std::array<float, 3>;

// FFT length in samples; bins are spaced sample_rate / window apart.
constexpr int window = 4096;
// Sets the image width: a 100 s track gives 1200 plot columns.
constexpr double pixels_per_second = 12.0;
constexpr int plot_h = 420;
// Margins around the plot that hold the axis labels, title and markers.
constexpr int left = 64, right = 16, top = 58, bottom = 44;
constexpr double low_hz = 30.0, high_hz = 16000.0;

// Black through violet and red to pale yellow.
Colour heat(float x) {
  constexpr std::array<Colour, 5> stops{{{0.0f, 0.0f, 0.02f},
                                         {0.25f, 0.05f, 0.45f},
                                         {0.75f, 0.15f, 0.35f},
                                         {0.98f, 0.55f, 0.1f},
                                         {1.0f, 0.98f, 0.75f}}};
  // Spreads the input over the four gaps between the five stops; clamping i to 3 makes x = 1 land
  // on the last stop with f = 1. For example, 0.6 becomes 2.4, which blends stops 2 and 3 with f =
  // 0.4.
  x = std::clamp(x, 0.0f, 1.0f) * 4.0f;
  const int i = std::min(3, static_cast<int>(x));
  const float f = x - static_cast<float>(i);
  Colour c;
  for (int k = 0; k < 3; ++k) c[k] = stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f;
  return c;
}

// Float RGB pixels, row by row, starting as dark grey 0.08; values are clamped only when the PNG
// is written.
struct Canvas {
  int w, h;
  std::vector<float> rgb;
  Canvas(int width, int height)
      : w(width), h(height), rgb(static_cast<std::size_t>(3 * width * height), 0.08f) {}
  // Blends toward `c` by `alpha` and ignores points off the canvas, so marks near the edges need
  // no bounds checks by callers.
  void put(int x, int y, Colour c, float alpha = 1.0f) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float* p = &rgb[static_cast<std::size_t>(3 * (y * w + x))];
    for (int k = 0; k < 3; ++k) p[k] += (c[k] - p[k]) * alpha;
  }
  void text(float x, float y, const std::string& s, Colour c, int scale = 1) {
    // stb_easy_font fills this with quads of 16 floats each; the buffer is static and is reused by
    // every call.
    static std::array<char, 60000> buffer;
    std::string copy = s;
    const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(),
                                          static_cast<int>(buffer.size()));
    const auto* v = reinterpret_cast<const float*>(buffer.data());
    for (int q = 0; q < quads; ++q) {
      const float* a = v + q * 16;  // four vertices of x, y, z, colour
      // Vertices 0 and 2 are the opposite corners of each quad, which is filled as an axis-aligned
      // box scaled by `scale`.
      const float x0 = a[0], y0 = a[1], x1 = a[8], y1 = a[9];
      for (int yy = static_cast<int>(y0 * scale); yy < static_cast<int>(y1 * scale); ++yy) {
        for (int xx = static_cast<int>(x0 * scale); xx < static_cast<int>(x1 * scale); ++xx) {
          put(static_cast<int>(x) + xx, static_cast<int>(y) + yy, c);
        }
      }
    }
  }
};

}  // namespace

void write_spectrogram(const std::string& path, const Stereo& audio,
                       const std::vector<Mark>& sections, const std::vector<Mark>& accents,
                       const std::vector<Mark>& cues) {
  const double seconds = static_cast<double>(audio.frames()) / sample_rate;
  const int plot_w = static_cast<int>(std::ceil(seconds * pixels_per_second));
  Canvas canvas(left + plot_w + right, top + plot_h + bottom);

  // Magnitudes in dB, one column per pixel, rows on a log-frequency scale.
  std::vector<double> hann(window);
  for (int i = 0; i < window; ++i) {
    hann[static_cast<std::size_t>(i)] =
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (window - 1));
  }
  std::vector<std::vector<float>> columns(static_cast<std::size_t>(plot_w));
  float loudest = -300.0f;
  std::vector<std::complex<double>> buf(window);
  for (int x = 0; x < plot_w; ++x) {
    // Centres the window on the middle of the pixel's time span, so column 0 is centred at 0.5 /
    // 12 s.
    const auto centre = static_cast<std::ptrdiff_t>((x + 0.5) / pixels_per_second * sample_rate);
    for (int i = 0; i < window; ++i) {
      // Samples before the start or past the end are read as zero, so the windows at both ends are
      // zero-padded.
      const std::ptrdiff_t f = centre - window / 2 + i;
      double v = 0;
      if (f >= 0 && static_cast<std::size_t>(f) < audio.frames()) {
        // Interleaved stereo: this takes the mean of the left and right samples.
        v = 0.5 * (audio.samples[2 * static_cast<std::size_t>(f)] +
                   audio.samples[2 * static_cast<std::size_t>(f) + 1]);
      }
      buf[static_cast<std::size_t>(i)] = v * hann[static_cast<std::size_t>(i)];
    }
    fft(buf);
    auto& col = columns[static_cast<std::size_t>(x)];
    col.resize(plot_h);
    for (int row = 0; row < plot_h; ++row) {
      // Row edges grow geometrically, so each row spans about 1.5% more frequency than the one
      // below it.
      const double fr0 = low_hz * std::pow(high_hz / low_hz, static_cast<double>(row) / plot_h);
      const double fr1 = low_hz * std::pow(high_hz / low_hz, static_cast<double>(row + 1) / plot_h);
      const auto b0 = static_cast<std::size_t>(fr0 * window / sample_rate);
      // Low rows are narrower than a bin, so each row reads at least one bin, and neighbouring
      // rows may repeat it; the loop stops at window / 2, the Nyquist bin.
      const auto b1 = std::max(b0 + 1, static_cast<std::size_t>(fr1 * window / sample_rate));
      double power = 0;
      // Takes the peak rather than the sum, so a row's level does not grow with the number of bins
      // it covers.
      for (std::size_t b = b0; b < b1 && b < window / 2; ++b)
        power = std::max(power, std::norm(buf[b]));
      // The 1e-20 floor keeps silence at -200 dB instead of the log of zero.
      const float level = static_cast<float>(10.0 * std::log10(power + 1e-20));
      col[static_cast<std::size_t>(row)] = level;
      loudest = std::max(loudest, level);
    }
  }
  for (int x = 0; x < plot_w; ++x) {
    for (int row = 0; row < plot_h; ++row) {
      const float db =
          columns[static_cast<std::size_t>(x)][static_cast<std::size_t>(row)] - loudest;
      // Maps the 90 dB below the loudest cell onto 0..1; the row is flipped so that low
      // frequencies sit at the bottom.
      canvas.put(left + x, top + plot_h - 1 - row, heat((db + 90.0f) / 90.0f));
    }
  }
  // Frequency axis.
  for (double hz : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
    // Uses the same log mapping as the rows, so the ticks line up with the bands.
    const int y = top + plot_h - 1 -
                  static_cast<int>(plot_h * std::log(hz / low_hz) / std::log(high_hz / low_hz));
    for (int x = left - 6; x < left; ++x) canvas.put(x, y, {0.8f, 0.8f, 0.8f});
    char label[16];
    // Writes 2000 as "2k" and 500 as "500".
    std::snprintf(label, sizeof label, hz >= 1000 ? "%.0fk" : "%.0f", hz >= 1000 ? hz / 1000 : hz);
    canvas.text(8, static_cast<float>(y - 4), label, {0.8f, 0.8f, 0.8f});
  }
  // Time axis, every 10 s.
  for (int s = 0; s <= static_cast<int>(seconds); s += 10) {
    const int x = left + static_cast<int>(s * pixels_per_second);
    for (int y = top + plot_h; y < top + plot_h + 5; ++y) canvas.put(x, y, {0.8f, 0.8f, 0.8f});
    canvas.text(static_cast<float>(x - 6), static_cast<float>(top + plot_h + 8), std::to_string(s),
                {0.8f, 0.8f, 0.8f});
  }
  canvas.text(static_cast<float>(left), 6,
              "assets/soundtrack.mp3: spectrogram; lines: sections, "
              "green: goals reached, ticks: narration cues",
              {0.9f, 0.9f, 0.9f}, 1);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const int x = left + static_cast<int>(sections[i].at * pixels_per_second);
    // Solid for the 4 px above the plot, then dotted every 3 px down through it.
    for (int y = top - 4; y < top + plot_h; y += (y < top ? 1 : 3))
      canvas.put(x, y, {1, 1, 1}, 0.9f);
    // Labels alternate between y = 22 and y = 34 so neighbouring section names overlap less.
    canvas.text(static_cast<float>(x + 3), static_cast<float>(22 + 12 * (i % 2)), sections[i].label,
                {1, 1, 1});
  }
  for (const Mark& m : accents) {
    const int x = left + static_cast<int>(m.at * pixels_per_second);
    // Goal markers are 3 px wide bars placed below the time-axis labels.
    for (int y = top + plot_h + 18; y < top + plot_h + 32; ++y) {
      for (int dx = -1; dx <= 1; ++dx) canvas.put(x + dx, y, {0.3f, 1.0f, 0.4f});
    }
    canvas.text(static_cast<float>(x + 3), static_cast<float>(top + plot_h + 22), m.label,
                {0.3f, 1.0f, 0.4f});
  }
  for (const Mark& m : cues) {
    const int x = left + static_cast<int>(m.at * pixels_per_second);
    for (int y = top - 10; y < top - 2; ++y) canvas.put(x, y, {0.6f, 0.8f, 1.0f});
  }

  std::vector<std::uint8_t> pixels(canvas.rgb.size());
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    // Rounds each channel to 0..255 after clamping.
    pixels[k] =
        static_cast<std::uint8_t>(std::lround(255.0f * std::clamp(canvas.rgb[k], 0.0f, 1.0f)));
  }
  // stb's global setting for maximum zlib compression.
  stbi_write_png_compression_level = 9;
  if (!stbi_write_png(path.c_str(), canvas.w, canvas.h, 3, pixels.data(), canvas.w * 3)) {
    std::fprintf(stderr, "make_music: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace glint::music
