/*
 * Plays a `Score` through FluidSynth and mixes the result into one stereo buffer. Controls and
 * notes become `Event`s sorted by frame, and each is sent to the synth just before the 64-frame
 * block it falls in is rendered. Each of the 16 MIDI channels comes out on its own dry stereo
 * pair. Channels marked in `ducking` are scaled by the kick's ducking gain, then added to the
 * shared reverb and chorus returns. Each channel's dry energy is summed along the way and can be
 * reported as levels.
 */
#include "render.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace glint::music {
namespace {

// `order` breaks ties within a frame. A program change applies to notes starting with it, and a
// key that ends where it restarts is released before it is struck again.
struct Event {
  std::size_t frame;
  int order;  // controls first, then releases, then new notes
  int channel;
  int what;  // 0 control, 1 note off, 2 note on
  int number;
  int value;
  Control::Kind kind = Control::Kind::Controller;
};

// Rounds to the nearest frame: 1.0 s gives 44100. Negative times clamp to frame 0.
std::size_t frame_of(double seconds) {
  return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * sample_rate));
}

// The channels that duck under the kick.
constexpr std::array<bool, 16> ducking{true,  true,  false, true, false, false, true, false,
                                       false, false, false, true, true,  false, true, false};

// The ducking gain at every frame: a dip of a third that falls in over 8 ms after each kick
// and recovers over some 150 ms.
std::vector<float> duck_gain(const Score& score, std::size_t frames) {
  // Only kicks (drum channel, key 36) duck, each over 0.4 s. Depth scales with velocity: 110 gives
  // 0.33, 100 gives 0.30. At 150 ms past the kick the dip has fallen to about 0.37 of its depth.
  // Overlapping kicks take the deeper dip, not the product of both.
  std::vector<float> gain(frames, 1.0f);
  for (const Note& n : score.notes) {
    if (n.channel != channel::drums || n.key != 36) continue;
    const std::size_t start = frame_of(n.start);
    const std::size_t end = std::min(frames, start + static_cast<std::size_t>(0.4 * sample_rate));
    const float depth = 0.33f * static_cast<float>(n.velocity) / 110.0f;
    for (std::size_t f = start; f < end; ++f) {
      const float t = static_cast<float>(f - start) / sample_rate;
      const float attack = std::min(1.0f, t / 0.008f);
      const float dip = depth * attack * attack * (3.0f - 2.0f * attack) * std::exp(-t / 0.15f);
      gain[f] = std::min(gain[f], 1.0f - dip);
    }
  }
  return gain;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "make_music: %s\n", what);
  std::exit(1);
}

}  // namespace

Stereo render_score(const Score& score, const std::string& soundfont, std::size_t frames,
                    std::array<double, 16>* levels) {
  std::array<double, 16> energy{};
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", sample_rate);
  // Sixteen output pairs give each MIDI channel its own dry signal. One effects group gives a
  // single reverb pair and a single chorus pair.
  fluid_settings_setint(settings, "synth.audio-groups", 16);
  fluid_settings_setint(settings, "synth.audio-channels", 16);
  fluid_settings_setint(settings, "synth.effects-groups", 1);
  fluid_settings_setint(settings, "synth.polyphony", 512);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setnum(settings, "synth.gain", 0.6);
  fluid_settings_setint(settings, "synth.reverb.active", 1);
  fluid_settings_setint(settings, "synth.chorus.active", 1);
  fluid_settings_setnum(settings, "synth.reverb.room-size", 0.75);
  fluid_settings_setnum(settings, "synth.reverb.damp", 0.45);
  fluid_settings_setnum(settings, "synth.reverb.width", 0.9);
  fluid_settings_setnum(settings, "synth.reverb.level", 0.7);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) fail("cannot start FluidSynth");
  // The font id is kept for every program select below.
  const int font = fluid_synth_sfload(synth, soundfont.c_str(), 1);
  if (font == FLUID_FAILED) fail("cannot load the soundfont");
  fluid_synth_set_channel_type(synth, channel::kit, CHANNEL_TYPE_DRUM);

  std::vector<Event> events;
  for (const Control& c : score.controls) {
    events.push_back({frame_of(c.at), 0, c.channel, 0, c.number, c.value, c.kind});
  }
  for (const Note& n : score.notes) {
    events.push_back({frame_of(n.start + n.length), 1, n.channel, 1, n.key, 0});
    events.push_back({frame_of(n.start), 2, n.channel, 2, n.key, n.velocity});
  }
  // A stable sort keeps the score's own order among events with the same frame and order, such as
  // the set-up controls at time 0.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
  });

  const std::vector<float> duck = duck_gain(score, frames);
  Stereo out;
  out.samples.assign(2 * frames, 0.0f);
  constexpr int block = 64;
  // Thirty-two dry buffers are the 16 channels' left and right outputs. The four wet buffers are
  // the reverb pair followed by the chorus pair.
  std::array<std::array<float, block>, 32> dry{};
  std::array<std::array<float, block>, 4> wet{};
  std::array<float*, 32> dry_ptr{};
  std::array<float*, 4> wet_ptr{};
  for (int i = 0; i < 32; ++i)
    dry_ptr[static_cast<std::size_t>(i)] = dry[static_cast<std::size_t>(i)].data();
  for (int i = 0; i < 4; ++i)
    wet_ptr[static_cast<std::size_t>(i)] = wet[static_cast<std::size_t>(i)].data();

  std::size_t next = 0;
  for (std::size_t f0 = 0; f0 < frames; f0 += block) {
    // Events land on the block they fall in, at most 1.5 ms early.
    while (next < events.size() && events[next].frame < f0 + block) {
      const Event& e = events[next++];
      switch (e.what) {
        case 0:
          switch (e.kind) {
            case Control::Kind::Controller:
              fluid_synth_cc(synth, e.channel, e.number, e.value);
              break;
            case Control::Kind::Program:
              fluid_synth_program_select(synth, e.channel, font, e.value, e.number);
              break;
            case Control::Kind::Cutoff:
              fluid_synth_set_gen(synth, e.channel, GEN_FILTERFC, static_cast<float>(e.value));
              break;
          }
          break;
        case 1:
          fluid_synth_noteoff(synth, e.channel, e.number);
          break;
        case 2:
          fluid_synth_noteon(synth, e.channel, e.number, e.value);
          break;
      }
    }
    // FluidSynth adds into these buffers rather than overwriting them, so each block starts from
    // zero.
    for (auto& b : dry) b.fill(0.0f);
    for (auto& b : wet) b.fill(0.0f);
    if (fluid_synth_process(synth, block, 4, wet_ptr.data(), 32, dry_ptr.data()) != FLUID_OK) {
      fail("FluidSynth could not render");
    }
    // The last block may run past `frames`; only the frames inside are kept.
    const std::size_t n = std::min<std::size_t>(block, frames - f0);
    for (std::size_t i = 0; i < n; ++i) {
      float l = wet[0][i] + wet[2][i];
      float r = wet[1][i] + wet[3][i];
      for (std::size_t c = 0; c < 16; ++c) {
        const float g = ducking[c] ? duck[f0 + i] : 1.0f;
        l += g * dry[2 * c][i];
        r += g * dry[2 * c + 1][i];
        // Energy is taken from the dry sound before ducking.
        energy[c] += dry[2 * c][i] * dry[2 * c][i] + dry[2 * c + 1][i] * dry[2 * c + 1][i];
      }
      out.samples[2 * (f0 + i)] = l;
      out.samples[2 * (f0 + i) + 1] = r;
    }
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  if (levels != nullptr) {
    for (std::size_t c = 0; c < 16; ++c) {
      (*levels)[c] = 10.0 * std::log10(energy[c] / (2.0 * static_cast<double>(frames)) + 1e-20);
    }
  }
  return out;
}

}  // namespace glint::music
