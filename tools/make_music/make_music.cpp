// Writes the production's sound track: the score of score.cpp played by FluidSynth from the
// General MIDI soundfont, mastered to the loudness and peak targets, encoded by LAME. Prints the
// figures it measures on the master and on the encoded file as the player decodes it, and how
// strongly the sound changes at each section boundary and each goal reached; on request it
// draws a spectrogram with the arrangement marked.
//
//   make_music <goal reach times> <soundtrack.mp3> [--spectrogram <file.png>]
//              [--soundfont <file.sf2>]

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "arrangement/arrangement.hpp"
#include "encode.hpp"
#include "master.hpp"
#include "measure.hpp"
#include "platform/audio/mp3_decoder.hpp"
#include "render.hpp"
#include "score.hpp"
#include "spectrogram.hpp"

namespace {

// The encoded track as the production's player decodes it.
glint::music::Stereo decode(const std::vector<std::uint8_t>& mp3) {
  auto decoder = glint::sound::Mp3Decoder::open(mp3);
  if (!decoder || (*decoder)->format() != glint::sound::StreamFormat{44100, 2}) {
    std::fprintf(stderr, "make_music: the encoded track does not decode as 44.1 kHz stereo\n");
    std::exit(1);
  }
  glint::music::Stereo out;
  std::vector<float> buffer(16384);
  while (const std::size_t n = (*decoder)->read(buffer)) {
    out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
  }
  if (out.frames() != (*decoder)->total_frames()) {
    std::fprintf(stderr, "make_music: the encoded track breaks off\n");
    std::exit(1);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace glint;
  using namespace glint::music;
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: make_music <goal reach times> <soundtrack.mp3> [--spectrogram <png>] "
                 "[--soundfont <sf2>]\n");
    return 2;
  }
  std::string spectrogram;
  std::string soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
  for (int k = 3; k + 1 < argc; k += 2) {
    const std::string option = argv[k];
    if (option == "--spectrogram") spectrogram = argv[k + 1];
    if (option == "--soundfont") soundfont = argv[k + 1];
  }

  const std::vector<double> goals = read_goal_times(argv[1]);
  const Score score = compose_score(goals);
  const auto frames =
      static_cast<std::size_t>(std::llround(arrangement::length_seconds * sample_rate));
  std::printf("score: %zu notes, %zu controls, %zu accents\n", score.notes.size(),
              score.controls.size(), score.accents.size());
  std::array<double, 16> levels{};
  const Stereo mixed = render_score(score, soundfont, frames, &levels);
  constexpr std::array<const char*, 16> names{
      "pad",   "strings", "bass", "keys", "lead",    "bells", "choir", "cymbal",
      "piano", "drums",   "kit",  "saw",  "marimba", "vibes", "sweep", "chime"};
  std::printf("channels (dBFS over the track):");
  for (std::size_t c = 0; c < 16; ++c) std::printf(" %s %.1f", names[c], levels[c]);
  std::printf("\n");
  std::printf("mix:    %s\n", describe(measure(mixed)).c_str());
  // The encoder takes a little loudness and may add a little peak: master once, see what the
  // decoded file measures, and master again aiming off by the difference.
  MasterTargets targets;
  Stereo mastered = master(mixed, targets);
  std::vector<std::uint8_t> mp3 = encode_mp3(mastered);
  {
    const Figures f = measure(decode(mp3));
    targets.loudness_lufs += -16.0 - f.loudness_lufs;
    targets.true_peak_dbtp = std::min(-1.5, targets.true_peak_dbtp - (f.true_peak_dbtp + 1.5));
    mastered = master(mixed, targets);
    mp3 = encode_mp3(mastered);
  }
  const Figures m = measure(mastered);
  std::printf("master: %s\n", describe(m).c_str());

  {
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
    if (!out) {
      std::fprintf(stderr, "make_music: cannot write %s\n", argv[2]);
      return 1;
    }
  }
  const Stereo played = decode(mp3);
  const Figures d = measure(played);
  std::printf("mp3:    %zu bytes; %s\n", mp3.size(), describe(d).c_str());

  // How the sound answers the arrangement.
  std::vector<double> boundaries;
  for (std::size_t s = 1; s < arrangement::sections.size(); ++s) {
    boundaries.push_back(arrangement::seconds_of(arrangement::sections[s].start_tick));
  }
  // The middle of each section (two bars in), to compare the boundaries with: both compare two
  // bars of the progression with the other two.
  constexpr double bar = arrangement::seconds_of(arrangement::ticks_per_bar);
  std::vector<double> inner;
  for (std::size_t s = 2; s < arrangement::sections.size(); ++s) {
    inner.push_back(arrangement::seconds_of(arrangement::sections[s].start_tick) + 2 * bar);
  }
  const std::vector<double> inner_change = spectral_changes(played, inner, 2 * bar);
  double inner_mean = 0;
  for (double c : inner_change) inner_mean += c / static_cast<double>(inner_change.size());
  const std::vector<double> change = spectral_changes(played, boundaries, 2 * bar);
  std::printf(
      "sections: spectrum of the two bars after against the two bars before (in the "
      "middle of the sections: %.1f dB on average)\n",
      inner_mean);
  for (std::size_t s = 1; s < arrangement::sections.size(); ++s) {
    std::printf("  %-12s at %7.2f s: %4.1f dB\n",
                std::string(arrangement::sections[s].name).c_str(), boundaries[s - 1],
                change[s - 1]);
  }
  // The accents: the rise above 2 kHz at each reach time, and at the same beat a bar earlier.
  std::vector<double> earlier;
  for (double t : goals) earlier.push_back(t - bar);
  const std::vector<double> at_goals = onset_strengths(played, goals, true);
  const std::vector<double> at_earlier = onset_strengths(played, earlier, true);
  std::printf(
      "goals: rise of the sound above 2 kHz in the 80 ms after the reach (the same beat a "
      "bar earlier)\n");
  for (std::size_t g = 0; g < goals.size(); ++g) {
    std::printf("  goal %zu at %7.3f s: %+5.1f dB (%+5.1f dB)\n", g + 1, goals[g], at_goals[g],
                at_earlier[g]);
  }

  const bool ok = d.true_peak_dbtp <= -1.0 && std::fabs(d.loudness_lufs + 16.0) <= 1.5 &&
                  d.dc_dbfs < -60.0 && m.clicks == 0 && d.silent_from < arrangement::length_seconds;
  std::printf(
      "targets (true peak <= -1 dBTP, -16 +- 1.5 LUFS, DC below -60 dBFS, no click, "
      "silent at the end): %s\n",
      ok ? "met" : "NOT MET");

  if (!spectrogram.empty()) {
    std::vector<Mark> sections, accents, cues;
    for (std::size_t s = 1; s < arrangement::sections.size(); ++s) {
      sections.push_back({boundaries[s - 1], std::string(arrangement::sections[s].name)});
    }
    for (std::size_t g = 0; g < goals.size(); ++g)
      accents.push_back({goals[g], std::to_string(g + 1)});
    for (const auto& cue : arrangement::narration) cues.push_back({cue.at_ms / 1000.0, ""});
    write_spectrogram(spectrogram, played, sections, accents, cues);
  }
  return ok ? 0 : 1;
}
