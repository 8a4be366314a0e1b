#include "score.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "arrangement/arrangement.hpp"

namespace glint::music {
namespace {

namespace ch = channel;
using arrangement::Role;

// ---- Time: bars of the arrangement, beats within them.

constexpr double beat_seconds = 60.0 / arrangement::tempo_bpm;
constexpr double bar_seconds = beat_seconds * arrangement::beats_per_bar;
constexpr double first_bar = arrangement::seconds_of(arrangement::first_bar_tick);

constexpr double at(double bar, double beat = 0.0) {
  return first_bar + bar * bar_seconds + beat * beat_seconds;
}

// The bar in which a section starts, and how many it has.
int first_bar_of(std::size_t s) {
  return static_cast<int>((arrangement::sections[s].start_tick - arrangement::first_bar_tick) /
                          arrangement::ticks_per_bar);
}
int bars_of(std::size_t s) {
  return static_cast<int>((arrangement::section_end(s) - arrangement::sections[s].start_tick) /
                          arrangement::ticks_per_bar);
}

// ---- Harmony

// Pitch classes; MIDI key = 12 (octave + 1) + pitch class.
enum Pc {
  C = 0,
  Cs = 1,
  D = 2,
  Ds = 3,
  E = 4,
  F = 5,
  Fs = 6,
  G = 7,
  Gs = 8,
  A = 9,
  Bb = 10,
  B = 11
};
constexpr int key(int pc, int octave) { return 12 * (octave + 1) + pc; }

struct Chord {
  int root;
  bool minor;
  // Chord tones as intervals above the root: root, third, fifth and a colour tone.
  std::array<int, 4> tones() const { return {0, minor ? 3 : 4, 7, minor ? 10 : 14}; }
  Chord up(int semitones) const { return {(root + semitones) % 12, minor}; }
};

using Progression = std::array<Chord, 4>;
constexpr Progression verse{{{D, true}, {Bb, false}, {F, false}, {C, false}}};
constexpr Progression turn{{{G, true}, {Bb, false}, {D, true}, {A, false}}};
constexpr Progression drift{{{Bb, false}, {F, false}, {G, true}, {A, false}}};
constexpr Progression lift{{{D, true}, {Bb, false}, {C, false}, {A, false}}};

Progression transposed(const Progression& p, int semitones) {
  return {p[0].up(semitones), p[1].up(semitones), p[2].up(semitones), p[3].up(semitones)};
}

// The key of a chord tone nearest above `floor`.
int tone_above(const Chord& chord, int interval, int floor) {
  int k = chord.root + interval;
  while (k < floor) k += 12;
  return k;
}

// The chord's four tones stacked upwards from its root at or above `floor`: root, third, fifth
// and the colour tone (seventh or ninth) above the fifth.
std::array<int, 4> voicing(const Chord& chord, int floor) {
  std::array<int, 4> keys{};
  const auto tones = chord.tones();
  keys[0] = tone_above(chord, 0, floor);
  for (std::size_t i = 1; i < 4; ++i) keys[i] = keys[0] + tones[i];
  return keys;
}

// ---- Melodies: (beat within a four-bar phrase, key, beats)

struct Tone {
  double beat;
  int key;
  double beats;
};

// The theme over the verse: it climbs from A to F and settles on E.
const std::vector<Tone> theme_a{
    {0, key(A, 4), 1},     {1, key(D, 5), 1},      {2, key(E, 5), 0.5},   {2.5, key(F, 5), 1},
    {3.5, key(E, 5), 0.5}, {4, key(D, 5), 1.5},    {5.5, key(C, 5), 0.5}, {6, key(D, 5), 1},
    {7, key(F, 5), 1},     {8, key(C, 5), 1},      {9, key(F, 5), 1},     {10, key(G, 5), 0.5},
    {10.5, key(A, 5), 1},  {11.5, key(G, 5), 0.5}, {12, key(E, 5), 1.5},  {13.5, key(D, 5), 0.5},
    {14, key(C, 5), 1},    {15, key(E, 5), 1},
};
// Its answer over the turn: down from G, up to B flat, home through the leading tone.
const std::vector<Tone> theme_b{
    {0, key(G, 5), 1.5}, {1.5, key(F, 5), 0.5}, {2, key(D, 5), 1},     {3, key(Bb, 4), 1},
    {4, key(D, 5), 1},   {5, key(F, 5), 1},     {6, key(Bb, 5), 1.5},  {7.5, key(A, 5), 0.5},
    {8, key(A, 5), 1},   {9, key(F, 5), 0.5},   {9.5, key(E, 5), 0.5}, {10, key(D, 5), 1},
    {11, key(F, 5), 1},  {12, key(E, 5), 2},    {14, key(Cs, 5), 1},   {15, key(E, 5), 1},
};
// Long notes over the breakdown's drift, for the bells.
const std::vector<Tone> theme_c{
    {0, key(D, 5), 2},  {2, key(F, 5), 2},  {4, key(C, 5), 2},   {6, key(A, 4), 2},
    {8, key(Bb, 4), 2}, {10, key(D, 5), 2}, {12, key(Cs, 5), 2}, {14, key(E, 5), 2},
};
// A counter line for the vibraphone: long notes a third below the theme's turns.
const std::vector<Tone> counter{
    {0, key(F, 4), 2}, {2, key(A, 4), 2},  {4, key(F, 4), 2},  {6, key(D, 4), 2},
    {8, key(A, 4), 2}, {10, key(C, 5), 2}, {12, key(G, 4), 2}, {14, key(E, 4), 2},
};

class Writer {
 public:
  explicit Writer(Score& score) : s_(score) {}

  void note(double start, double length, int channel, int k, int velocity) {
    if (length <= 0.0 || velocity <= 0) return;
    s_.notes.push_back(Note{start, length, channel, k, std::min(127, velocity)});
  }
  void cc(double t, int channel, int number, int value) {
    s_.controls.push_back(
        {t, channel, Control::Kind::Controller, number, std::clamp(value, 0, 127)});
  }
  void program(double t, int channel, int bank, int program) {
    s_.controls.push_back({t, channel, Control::Kind::Program, program, bank});
  }
  void cutoff(double t, int channel, int cents) {
    s_.controls.push_back({t, channel, Control::Kind::Cutoff, 0, cents});
  }
  // A controller swept from one value to another in small steps.
  void sweep(double from_t, double to_t, int channel, int number, int from, int to) {
    const int steps = std::max(1, static_cast<int>((to_t - from_t) / 0.02));
    for (int i = 0; i <= steps; ++i) {
      const double f = static_cast<double>(i) / steps;
      cc(from_t + (to_t - from_t) * f, channel, number,
         static_cast<int>(std::lround(from + (to - from) * f)));
    }
  }
  void sweep_cutoff(double from_t, double to_t, int channel, int from, int to) {
    const int steps = std::max(1, static_cast<int>((to_t - from_t) / 0.02));
    for (int i = 0; i <= steps; ++i) {
      const double f = static_cast<double>(i) / steps;
      cutoff(from_t + (to_t - from_t) * f, channel,
             static_cast<int>(std::lround(from + (to - from) * f)));
    }
  }

  // ---- Parts, each over whole bars

  // Sustained chord tones in the third and fourth octaves.
  void pad(int channel, const Chord& chord, double bar, double bars, int velocity,
           int low = key(A, 2)) {
    for (int k : voicing(chord, low))
      note(at(bar), bars * bar_seconds - 0.02, channel, k, velocity);
  }
  void bass_long(const Chord& chord, double bar, int velocity) {
    note(at(bar), bar_seconds * 0.95, ch::bass, tone_above(chord, 0, key(D, 2) - 1), velocity);
  }
  // Eighths: root, root, octave, root, root, octave, root, octave.
  void bass_eighths(const Chord& chord, double bar, int velocity) {
    const int root = tone_above(chord, 0, key(D, 2) - 1);
    constexpr std::array<int, 8> shape{0, 0, 12, 0, 0, 12, 0, 12};
    for (int i = 0; i < 8; ++i) {
      note(at(bar, 0.5 * i), beat_seconds * 0.42, ch::bass, root + shape[i],
           velocity - (i % 2) * 12);
    }
  }
  // Off-beat sixteenths that pump against the kick, the octave on the last of each beat.
  void bass_pump(const Chord& chord, double bar, int velocity) {
    const int root = tone_above(chord, 0, key(D, 2) - 1);
    for (int b = 0; b < 4; ++b) {
      for (int sx = 1; sx < 4; ++sx) {
        note(at(bar, b + 0.25 * sx), beat_seconds * 0.2, ch::bass, root + (sx == 3 ? 12 : 0),
             velocity - (sx == 2 ? 10 : 0));
      }
    }
  }
  // Sixteenths up and down the chord.
  void arpeggio(int channel, const Chord& chord, double bar, int velocity, int low = key(D, 4)) {
    constexpr std::array<int, 8> order{0, 1, 2, 3, 2, 1, 2, 1};
    const auto keys = voicing(chord, low);
    for (int i = 0; i < 16; ++i) {
      const int k = keys[order[i % 8]] + (i >= 8 && i % 2 ? 12 : 0);
      note(at(bar, 0.25 * i), beat_seconds * 0.22, channel, k, velocity - (i % 4 ? 14 : 0));
    }
  }
  // Eighths of chord tones, on and off the beat: the walkers' steps.
  void steps(int channel, const Chord& chord, double bar, int velocity) {
    const auto keys = voicing(chord, key(A, 3));
    constexpr std::array<int, 8> order{0, 2, 1, 2, 3, 2, 1, 2};
    for (int i = 0; i < 8; ++i) {
      note(at(bar, 0.5 * i), beat_seconds * 0.4, channel, keys[order[i]],
           velocity - (i % 2 ? 10 : 0));
    }
  }
  void melody(const std::vector<Tone>& tones, int channel, double bar, int transpose, int velocity,
              double phrase_bars = 4) {
    for (const Tone& t : tones) {
      if (t.beat >= phrase_bars * 4) continue;
      note(at(bar, t.beat), t.beats * beat_seconds * 0.92, channel, t.key + transpose,
           velocity - (std::fmod(t.beat, 1.0) != 0.0 ? 8 : 0));
    }
  }
  // Broken chords on the piano: root below, then the upper tones on the off-beats.
  void piano_broken(const Chord& chord, double bar, int velocity) {
    const auto keys = voicing(chord, key(A, 3));
    note(at(bar), bar_seconds * 0.9, ch::piano, tone_above(chord, 0, key(D, 2) - 1), velocity);
    for (int i = 1; i < 8; ++i) {
      note(at(bar, 0.5 * i), beat_seconds * 0.9, ch::piano, keys[1 + i % 3],
           velocity - 14 - (i % 2) * 6);
    }
  }

  // ---- Drums (General MIDI keys)

  void drum(double t, int k, int velocity, int channel = ch::drums) {
    note(t, 0.25, channel, k, velocity);
  }
  void kick_halves(double bar, int velocity) {
    drum(at(bar, 0), 36, velocity);
    drum(at(bar, 2), 36, velocity - 8);
  }
  void kick_four(double bar, int velocity) {
    for (int b = 0; b < 4; ++b) drum(at(bar, b), 36, velocity - (b % 2) * 6);
  }
  void clap(double bar, int velocity) {
    drum(at(bar, 1), 39, velocity);
    drum(at(bar, 3), 39, velocity);
  }
  void snare(double bar, int velocity) {
    drum(at(bar, 1), 38, velocity, ch::kit);
    drum(at(bar, 3), 38, velocity, ch::kit);
  }
  void hats(double bar, int velocity, int per_beat) {
    for (int i = 0; i < 4 * per_beat; ++i) {
      const bool on_beat = i % per_beat == 0;
      drum(at(bar, static_cast<double>(i) / per_beat), 42, velocity - (on_beat ? 12 : 0));
    }
  }
  void open_hats(double bar, int velocity) {
    for (int b = 0; b < 4; ++b) drum(at(bar, b + 0.5), 46, velocity);
  }
  void ride(double bar, int velocity) {
    for (int b = 0; b < 4; ++b) drum(at(bar, b), 51, velocity - (b % 2) * 10, ch::kit);
  }
  void shaker(double bar, int velocity) {
    for (int i = 0; i < 16; ++i) drum(at(bar, 0.25 * i), 82, velocity - (i % 2) * 10, ch::kit);
  }
  void crash(double t, int velocity) { drum(t, 49, velocity, ch::kit); }
  // A snare roll whose notes get denser and louder towards its end.
  void roll(double from_t, double to_t, int from_velocity, int to_velocity) {
    double t = from_t;
    while (t < to_t - 1e-6) {
      const double f = (t - from_t) / (to_t - from_t);
      drum(t, 38, static_cast<int>(std::lround(from_velocity + (to_velocity - from_velocity) * f)),
           ch::kit);
      t += f < 0.5 ? beat_seconds / 2 : (f < 0.8 ? beat_seconds / 4 : beat_seconds / 8);
    }
  }
  void toms_down(double bar, double beat, int velocity) {
    constexpr std::array<int, 6> toms{50, 48, 47, 45, 43, 41};
    for (int i = 0; i < 6; ++i) drum(at(bar, beat + 0.25 * i), toms[i], velocity, ch::kit);
  }
  // Everything on the given channels stops from `from` to `to`: notes that start there are
  // dropped, notes that ring into it end at `from`.
  void gap(double from, double to, std::initializer_list<int> channels) {
    auto silenced = [&](const Note& n) {
      return std::find(channels.begin(), channels.end(), n.channel) != channels.end();
    };
    std::erase_if(s_.notes, [&](const Note& n) {
      return silenced(n) && n.start >= from - 1e-9 && n.start < to - 1e-9;
    });
    for (Note& n : s_.notes) {
      if (silenced(n) && n.start < from && n.start + n.length > from) n.length = from - n.start;
    }
  }
  // The reverse cymbal's swell, timed so that it peaks at `peak`.
  void reverse_cymbal(double peak, int velocity) {
    note(peak - 1.55, 1.7, ch::cymbal_fx, key(C, 5), velocity);
  }

 private:
  Score& s_;
};

// ---- The piece

// The chords of each section, one a bar, repeating.
Progression progression_of(std::size_t s) {
  switch (s) {
    case 6:
    case 11:
      return turn;
    case 8:
      return drift;
    case 9:
      return lift;
    case 12:
    case 13:
      return transposed(verse, 2);
    default:
      return verse;
  }
}

std::size_t section_at(double t) {
  std::size_t found = 0;
  for (std::size_t s = 0; s < arrangement::sections.size(); ++s) {
    if (arrangement::seconds_of(arrangement::sections[s].start_tick) <= t + 1e-9) found = s;
  }
  return found;
}

// The chord sounding at time t.
Chord chord_at(double t) {
  const std::size_t s = std::max<std::size_t>(2, section_at(t));
  const int bar = static_cast<int>(std::floor((t - first_bar) / bar_seconds + 1e-9));
  return progression_of(s)[static_cast<std::size_t>(std::max(0, bar - first_bar_of(s)) % 4)];
}

void set_up(Writer& w) {
  struct Patch {
    int channel, bank, program, volume, pan, reverb, chorus;
  };
  constexpr std::array<Patch, 16> patches{{
      {ch::pad, 0, 89, 90, 64, 70, 40},
      {ch::strings, 0, 49, 88, 50, 80, 20},
      {ch::bass, 0, 38, 94, 64, 10, 0},
      {ch::keys, 0, 4, 86, 80, 60, 30},
      {ch::lead, 0, 80, 96, 70, 60, 60},
      {ch::bells, 0, 8, 92, 76, 90, 20},
      {ch::choir, 0, 52, 82, 56, 90, 30},
      {ch::cymbal_fx, 0, 119, 86, 64, 60, 0},
      {ch::piano, 0, 0, 90, 60, 70, 10},
      {ch::drums, 128, 25, 80, 64, 20, 0},
      {ch::kit, 128, 0, 88, 64, 40, 0},
      {ch::saw, 0, 81, 80, 40, 50, 70},
      {ch::marimba, 0, 12, 84, 44, 50, 0},
      {ch::vibes, 0, 11, 104, 84, 80, 20},
      {ch::sweep, 0, 95, 84, 64, 70, 30},
      {ch::chime, 0, 9, 112, 70, 90, 10},
  }};
  for (const Patch& p : patches) {
    w.program(0.0, p.channel, p.bank, p.program);
    w.cc(0.0, p.channel, 7, p.volume);
    w.cc(0.0, p.channel, 10, p.pan);
    w.cc(0.0, p.channel, 91, p.reverb);
    w.cc(0.0, p.channel, 93, p.chorus);
    w.cc(0.0, p.channel, 11, 127);
  }
}

// Under the narration: no beat, chords that change with the lines, a bell for each, a note for
// every letter of the two names as they are typed.
void narration(Writer& w) {
  using arrangement::narration;
  auto cue = [](std::size_t i) { return narration[i].at_ms / 1000.0; };
  // The pad swells in under the first line.
  w.cc(0.0, ch::pad, 11, 0);
  w.sweep(0.2, 3.5, ch::pad, 11, 0, 110);
  const Chord dm{D, true}, bb{Bb, false}, gm{G, true}, f{F, false}, c{C, false};
  auto hold = [&](const Chord& chord, double from, double to, int velocity) {
    for (int k : voicing(chord, key(A, 2))) w.note(from, to - from, ch::pad, k, velocity);
  };
  hold(dm, cue(0), cue(2), 70);
  w.note(cue(0), cue(2) - cue(0), ch::strings, key(D, 2), 50);
  w.note(cue(1), 1.6, ch::bells, key(A, 5), 70);
  w.note(cue(1) + 0.45, 1.6, ch::bells, key(E, 5), 62);
  // "this one is yours."
  hold(bb, cue(2), cue(3), 72);
  w.note(cue(2), 1.2, ch::bells, key(F, 5), 74);
  w.note(cue(2) + 0.5, 1.2, ch::bells, key(E, 5), 66);
  w.note(cue(2) + 1.0, 2.0, ch::bells, key(D, 5), 70);
  // The question, left open.
  hold(gm, cue(3), cue(5), 72);
  w.note(cue(3), 0.7, ch::bells, key(D, 5), 70);
  w.note(cue(3) + 0.35, 0.7, ch::bells, key(G, 5), 70);
  w.note(cue(3) + 0.7, 2.2, ch::bells, key(A, 5), 76);
  // zubbit, letter by letter, on the music box.
  w.program(cue(4) - 0.2, ch::marimba, 0, 10);
  constexpr std::array<int, 6> name{key(A, 5), key(C, 6), key(D, 6),
                                    key(D, 6), key(F, 6), key(A, 6)};
  for (std::uint32_t i = 0; i < arrangement::name_letters; ++i) {
    w.note(arrangement::name_first_letter + i * arrangement::name_letter_interval, 0.9, ch::marimba,
           name[i], 84);
  }
  // The name fades, the character turns.
  hold(f, cue(5), cue(6), 74);
  w.note(cue(5), cue(6) - cue(5), ch::strings, key(A, 2), 56);
  // Three lines, three chords, the strings rising under them.
  hold(dm, cue(6), cue(7), 76);
  w.note(cue(6), cue(7) - cue(6), ch::strings, key(D, 3), 62);
  w.note(cue(6), cue(7) - cue(6), ch::strings, key(A, 3), 56);
  w.note(cue(6), 1.6, ch::bells, key(F, 5), 64);
  hold(bb, cue(7), cue(8), 78);
  w.note(cue(7), cue(8) - cue(7), ch::strings, key(D, 3), 66);
  w.note(cue(7), cue(8) - cue(7), ch::strings, key(F, 3), 60);
  w.note(cue(7), 2.4, ch::piano, key(D, 2), 60);
  hold(c, cue(8), cue(10), 80);
  w.note(cue(8), cue(10) - cue(8), ch::strings, key(E, 3), 70);
  w.note(cue(8), cue(10) - cue(8), ch::strings, key(G, 3), 66);
  w.note(cue(8), 1.4, ch::bells, key(G, 5), 66);
  // glintmoor, letter by letter, up the glockenspiel.
  w.program(arrangement::product_first_letter - 0.5, ch::marimba, 0, 9);
  constexpr std::array<int, 9> product{key(D, 5), key(F, 5), key(A, 5), key(C, 6), key(E, 6),
                                       key(F, 6), key(A, 6), key(C, 7), key(D, 7)};
  for (std::uint32_t i = 0; i < arrangement::product_letters; ++i) {
    w.note(arrangement::product_first_letter + i * arrangement::product_letter_interval, 1.2,
           ch::marimba, product[i], 70 + static_cast<int>(i) * 3);
  }
  // The title: the whole band of pads, strings and voices on one chord.
  const double title = cue(10);
  hold(dm, title, 24.0, 84);
  for (int k : {key(D, 3), key(A, 3), key(F, 4)}) w.note(title, 24.0 - title, ch::strings, k, 80);
  for (int k : {key(D, 4), key(F, 4), key(A, 4)}) w.note(title, 24.0 - title, ch::choir, k, 74);
  w.note(title, 4.0, ch::piano, key(D, 2), 70);
  w.note(title, 3.5, ch::bells, key(D, 6), 80);
  w.cc(title, ch::choir, 11, 127);
  // The character shrinks to a walker: a reverse cymbal into the fade-in.
  hold(bb, 24.0, at(12, 2), 76);
  w.note(24.0, at(12, 2) - 24.0, ch::strings, key(F, 3), 72);
  w.reverse_cymbal(arrangement::seconds_of(arrangement::fade_in_tick), 90);
  w.program(at(12, 0), ch::marimba, 0, 12);
}

// The scene fades in: the beat's grid starts, the sweep pad opens, a roll and a rising arpeggio
// lead to the walkers' first step.
void fade_in(Writer& w) {
  const double from = arrangement::seconds_of(arrangement::fade_in_tick);
  const double to = at(14);
  const Chord a{A, false};
  for (int k : voicing(a, key(A, 2))) w.note(from, to - from, ch::pad, k, 80);
  w.note(from, to - from, ch::sweep, key(A, 3), 84);
  w.note(from, to - from, ch::sweep, key(E, 4), 76);
  w.sweep(from, to, ch::sweep, 11, 60, 127);
  w.note(from, to - from, ch::strings, key(A, 2), 74);
  w.note(from, to - from, ch::bass, key(A, 1), 70);
  const auto rising = voicing(a, key(A, 3));
  for (int i = 0; i < 12; ++i) {
    w.note(from + 0.25 * i, 0.22, ch::keys, rising[i % 4] + 12 * (i / 4), 60 + 4 * i);
  }
  w.roll(at(13), to, 40, 100);
  for (int i = 0; i < 8; ++i) w.drum(from + 0.25 * (i + 4), 42, 40 + 6 * i);
}

// One bar of the groove of a section, by its role and how far into the section it is.
void groove(Writer& w, Role role, std::size_t section, int bar, int bar_in_section,
            const Chord& chord) {
  using namespace ch;
  const int k = bar_in_section;
  switch (role) {
    case Role::Entry:
      w.kick_halves(bar, 96);
      w.bass_long(chord, bar, 96);
      w.hats(bar, 46 + 4 * k, 2);
      w.pad(pad, chord, bar, 1, 74);
      w.steps(marimba, chord, bar, 62 + 3 * k);
      break;
    case Role::Build: {
      // Each build section adds a layer to the one before.
      const int layer = static_cast<int>(section) - 3;  // 0 for "add", 4 for "sin"
      w.kick_four(bar, 100);
      w.bass_eighths(chord, bar, 96);
      w.hats(bar, 60, 2);
      w.pad(pad, chord, bar, 1, 70);
      w.steps(marimba, chord, bar, 58);
      if (layer >= 0) w.clap(bar, 70 + 6 * std::min(layer, 2));
      if (layer >= 1) w.arpeggio(keys, chord, bar, 66);
      if (layer >= 2) w.open_hats(bar, 56);
      if (layer >= 3) w.pad(strings, chord, bar, 1, 66, key(D, 3));
      if (layer >= 4) {
        w.ride(bar, 58);
        w.snare(bar, 58);
        w.hats(bar, 48, 4);
      }
      break;
    }
    case Role::Breakdown:
      w.pad(pad, chord, bar, 1, 76);
      w.pad(strings, chord, bar, 1, 60, key(D, 3));
      w.piano_broken(chord, bar, 72);
      w.arpeggio(keys, chord, bar, 52);
      w.note(at(bar), bar_seconds * 0.98, bass, tone_above(chord, 0, key(D, 2) - 1), 80);
      if (k >= 2) w.shaker(bar, 34 + 8 * (k - 2));
      break;
    case Role::Riser:
      w.kick_four(bar, 92 + 3 * k);
      w.bass_eighths(chord, bar, 90);
      w.pad(pad, chord, bar, 1, 74);
      w.pad(strings, chord, bar, 1, 66 + 4 * k, key(D, 3));
      w.arpeggio(keys, chord, bar, 60 + 5 * k);
      w.hats(bar, 50 + 5 * k, 4);
      break;
    case Role::Drop:
    case Role::Climax: {
      const int lift = role == Role::Climax ? 6 : 0;
      w.kick_four(bar, 108);
      w.clap(bar, 88);
      w.snare(bar, 60 + lift);
      w.hats(bar, 62, 4);
      w.open_hats(bar, 64);
      w.bass_pump(chord, bar, 100);
      w.pad(pad, chord, bar, 1, 76);
      w.pad(strings, chord, bar, 1, 74 + lift, key(D, 3));
      w.arpeggio(keys, chord, bar, 66 + lift);
      w.arpeggio(saw, chord, bar, 56 + lift, key(D, 3));
      if (section >= 11) w.pad(choir, chord, bar, 1, 70 + lift, key(D, 4));
      if (role == Role::Climax) w.ride(bar, 62);
      break;
    }
    case Role::Outro: {
      // The layers leave two bars at a time; the last chord rings out into silence.
      if (k < 2) {
        w.kick_four(bar, 96 - 12 * k);
        w.hats(bar, 50 - 8 * k, 2);
      }
      if (k < 4) w.bass_long(chord, bar, 86 - 6 * k);
      if (k < 4) w.arpeggio(keys, chord, bar, 58 - 5 * k);
      if (k < 5) w.pad(pad, chord, bar, 1, 72 - 4 * k);
      if (k < 5) w.pad(strings, chord, bar, 1, 62 - 4 * k, key(D, 3));
      if (k >= 2 && k < 5) w.piano_broken(chord, bar, 62 - 4 * (k - 2));
      break;
    }
    case Role::Narration:
    case Role::Lift:
      break;
  }
}

// Melodies and what marks the boundaries of each section.
void lines(Writer& w, std::size_t s) {
  using namespace ch;
  const Role role = arrangement::sections[s].role;
  const int first = first_bar_of(s);
  const int bars = bars_of(s);
  const double start = at(first);
  // A change at every boundary: a crash where the energy rises, a sweep where it falls.
  if (role != Role::Breakdown && role != Role::Outro) w.crash(start, role == Role::Entry ? 96 : 88);
  switch (s) {
    case 5:  // step: the theme enters
      w.melody(theme_a, lead, first, 0, 92);
      break;
    case 6:  // abs: the answer, strings doubling an octave down
      w.melody(theme_b, lead, first, 0, 92);
      w.melody(theme_b, strings, first, -12, 64);
      break;
    case 7:  // sin: the theme with the vibraphone's counter line
      w.melody(theme_a, lead, first, 0, 96);
      w.melody(counter, vibes, first, 0, 80);
      break;
    case 8:  // the sawtooth: the breakdown; the theme on the bells, quietly
      w.melody(theme_c, bells, first, 12, 66);
      w.cc(start, keys, 11, 90);
      break;
    case 9:  // arctan: the riser; the roll, the reverse cymbal, the toms
      w.roll(at(first + 2), at(first + 3, 2), 40, 112);
      w.toms_down(first + 3, 0.5, 96);
      w.cc(start, keys, 11, 127);
      w.sweep_cutoff(start, at(first + bars), keys, 3000, 13500);
      break;
    case 10:  // the cube: the drop; the theme an octave up, doubled by the saw
      w.melody(theme_a, lead, first, 12, 100);
      w.melody(theme_a, bells, first, 12, 70);
      break;
    case 11:  // the square root: the answer, with the voices
      w.melody(theme_b, lead, first, 12, 100);
      w.melody(counter, vibes, first, 12, 76);
      break;
    case 12:  // the climax, a tone higher: both themes
      w.melody(theme_a, lead, first, 14, 104);
      w.melody(theme_a, strings, first, 2, 76);
      w.melody(theme_a, bells, first + 4, 14, 74);
      w.melody(theme_a, lead, first + 4, 14, 106);
      w.melody(counter, vibes, first + 4, 14, 80);
      // The last bar breaks off for a breath before the outro.
      break;
    case 13:  // the outro: the theme once more on the music box, then the last chord
      w.program(start, bells, 0, 10);
      w.melody(theme_a, bells, first + 1, 14, 70);
      break;
    default:
      break;
  }
}

// The climax's last bar: everything stops but a rising roll.
bool is_break_bar(int bar) { return bar == first_bar_of(12) + bars_of(12) - 1; }

void sections(Writer& w) {
  for (std::size_t s = 2; s < arrangement::sections.size(); ++s) {
    const Role role = arrangement::sections[s].role;
    const int first = first_bar_of(s);
    for (int k = 0; k < bars_of(s); ++k) {
      const int bar = first + k;
      if (is_break_bar(bar)) {
        w.roll(at(bar), at(bar + 1), 50, 110);
        w.reverse_cymbal(at(bar + 1), 96);
        w.pad(channel::pad, chord_at(at(bar)), bar, 1, 80);
        continue;
      }
      groove(w, role, s, bar, k, chord_at(at(bar)));
    }
    lines(w, s);
  }
  // Two breaths before the big moments: the drop after the riser and the climax after the
  // second drop stop for half a bar, leaving a reverse cymbal (and the goal's accent) alone.
  for (std::size_t s : {std::size_t{9}, std::size_t{11}}) {
    const double end = at(first_bar_of(s) + bars_of(s));
    w.gap(
        end - bar_seconds / 2, end,
        {channel::drums, channel::kit, channel::bass, channel::keys, channel::saw, channel::marimba,
         channel::lead, channel::vibes, channel::strings, channel::pad, channel::choir});
    w.reverse_cymbal(end, 100);
  }
  // The last chord: E major, on everything that is left, ringing into the silence.
  const int last = first_bar_of(13) + 5;  // bar 68, after the theme's last bar
  const Chord e{E, false};
  w.pad(channel::pad, e, last, 3, 70);
  w.pad(channel::strings, e, last, 3, 58, key(D, 3));
  w.pad(channel::choir, e, last, 2, 56, key(D, 4));
  w.note(at(last), 4.0, channel::piano, key(E, 2), 70);
  w.note(at(last), 4.0, channel::bells, key(E, 6), 64);
  w.note(at(last), 4.0, channel::bass, key(E, 2), 70);
  w.sweep(at(last + 1), at(last + 3), channel::pad, 11, 127, 0);
  w.sweep(at(last + 1), at(last + 3), channel::strings, 11, 127, 0);
  w.sweep(at(last + 1), at(last + 3), channel::choir, 11, 127, 0);
}

// Each goal the walkers reach rings: a splash and a bright arpeggio of the chord of the moment.
void accents(Writer& w, const std::vector<double>& goal_times) {
  for (double t : goal_times) {
    const Chord chord = chord_at(t);
    w.drum(t, 55, 104, ch::kit);
    w.drum(t, 53, 112, ch::kit);
    const auto keys = voicing(chord, key(C, 6));
    for (std::size_t i = 0; i < 3; ++i) {
      w.note(t + 0.06 * static_cast<double>(i), 1.2, ch::chime, keys[i],
             112 - 6 * static_cast<int>(i));
    }
    w.note(t, 1.5, ch::bells, tone_above(chord, 0, key(C, 7)), 90);
  }
}

}  // namespace

Score compose_score(const std::vector<double>& goal_times) {
  Score score;
  score.accents = goal_times;
  Writer w(score);
  set_up(w);
  narration(w);
  fade_in(w);
  sections(w);
  accents(w, goal_times);
  // Nothing may sound past the track's end.
  for (Note& n : score.notes) {
    n.length = std::min(n.length, arrangement::length_seconds - 3.0 - n.start);
  }
  std::erase_if(score.notes, [](const Note& n) { return n.length <= 0.0; });
  return score;
}

std::vector<double> read_goal_times(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "make_music: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<double> times;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    unsigned long long nanos = 0;
    if (!(fields >> kind >> nanos)) {
      std::fprintf(stderr, "make_music: bad line in %s: %s\n", path.c_str(), line.c_str());
      std::exit(1);
    }
    times.push_back(static_cast<double>(nanos) / 1e9);
  }
  return times;
}

}  // namespace glint::music
