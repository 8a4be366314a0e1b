#pragma once

// The production's one timeline, read by both asset programs: make_script places the graph's
// changes, the pan and zoom keys, the texts and the goals on it, and make_music writes the sound
// track to it. Change it here and remake both assets (tools/README.md).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "nodes/graph/elements/shader_function.hpp"

namespace glint::arrangement {

// Ticks of 250 ms, as in the script.
inline constexpr double seconds_per_tick = 0.25;
constexpr double seconds_of(std::uint32_t tick) { return tick * seconds_per_tick; }

// 120 beats a minute in four: a beat is two ticks, a bar eight. The bars begin half a second
// into the track so that the walkers start (28.5 s) on the first beat of bar 14.
inline constexpr double tempo_bpm = 120.0;
inline constexpr std::uint32_t ticks_per_beat = 2;
inline constexpr std::uint32_t beats_per_bar = 4;
inline constexpr std::uint32_t ticks_per_bar = ticks_per_beat * beats_per_bar;
inline constexpr std::uint32_t first_bar_tick = 2;

// The tick at which bar b (from 0) begins, and beat `beat` (from 0) within it.
constexpr std::uint32_t bar_tick(std::uint32_t b, std::uint32_t beat = 0) {
  return first_bar_tick + b * ticks_per_bar + beat * ticks_per_beat;
}

// The whole track: 144.5 s, bar 72 ending it. The sound track decodes to exactly this length.
inline constexpr std::uint32_t length_ticks = bar_tick(72);
inline constexpr double length_seconds = seconds_of(length_ticks);

// Facts of the application that the timeline is built around.
inline constexpr std::uint32_t fade_in_tick = 102;        // the scene fades in after the intro
inline constexpr std::uint32_t walkers_start_tick = 114;  // step 4104, just under 28.5 s
inline constexpr std::uint32_t dimming_tick = length_ticks - 72;  // the last 18 s dim

// What a section is for the music; the picture follows the same boundaries.
enum class Role : std::uint8_t {
  Narration,  // sparse and atmospheric under the intro's narration
  Lift,       // the scene fades in
  Entry,      // the beat enters with the walkers
  Build,      // the groove grows, one layer a section
  Breakdown,  // the drums drop away
  Riser,      // tension towards the drop
  Drop,       // everything at once
  Climax,     // the biggest part, a tone higher
  Outro,      // settles under the dimming and ends in silence
};

struct Section {
  std::string_view name;
  std::uint32_t start_tick;
  Role role;
  // The goal that the walkers reach at the end of the section, if any: on the last beat of its
  // last bar, half a second before the next section brings the kind it unlocks into the graph.
  std::optional<ShaderFunction> goal;
};

using F = ShaderFunction;

inline constexpr std::array<Section, 14> sections{{
    {"narration", 0, Role::Narration, std::nullopt},
    {"fade-in", fade_in_tick, Role::Lift, std::nullopt},
    {"first steps", bar_tick(14), Role::Entry, F::Add},
    {"add", bar_tick(18), Role::Build, F::Multiply},
    {"multiply", bar_tick(22), Role::Build, F::Step},
    {"step", bar_tick(26), Role::Build, F::Abs},
    {"abs", bar_tick(30), Role::Build, F::Sin},
    {"sin", bar_tick(34), Role::Build, F::Modulo},
    {"modulo", bar_tick(38), Role::Breakdown, F::Atan2},
    {"atan2", bar_tick(42), Role::Riser, F::Cube},
    {"cube", bar_tick(46), Role::Drop, F::Sqrt},
    {"sqrt", bar_tick(50), Role::Drop, std::nullopt},
    {"climax", bar_tick(54), Role::Climax, std::nullopt},
    {"outro", dimming_tick, Role::Outro, std::nullopt},
}};

// The tick at which section s ends (the next one's start, or the track's end).
constexpr std::uint32_t section_end(std::size_t s) {
  return s + 1 < sections.size() ? sections[s + 1].start_tick : length_ticks;
}

// When the arrangement wants the goal of section s reached: the last beat of the section.
constexpr std::uint32_t goal_target_tick(std::size_t s) { return section_end(s) - ticks_per_beat; }

// The instants of the intro's narration (the application draws it; the music answers it), in
// milliseconds from the start of the track.
struct NarrationCue {
  std::string_view what;
  std::uint32_t at_ms;
};

inline constexpr std::array<NarrationCue, 12> narration{{
    {"first line appears", 200},
    {"second line appears", 2100},
    {"third line appears", 6000},
    {"the question appears", 8500},
    {"the name starts to be typed", 9714},
    {"the question and the name fade", 12500},
    {"fourth line appears", 15000},
    {"fifth line appears", 16500},
    {"sixth line appears", 17700},
    {"the product name starts to be typed", 19150},
    {"the title appears", 20200},
    {"the character shrinks to a walker", 24000},
}};

// The letters of the two typed names: the first of "zubbit" shows 1 s + 0.2142857 s after the
// question, then one every 0.2142857 s; the first of "glintmoor" at 19.15 s, then one every 0.15 s.
inline constexpr std::uint32_t name_letters = 6;
inline constexpr double name_first_letter = 9.7142857;
inline constexpr double name_letter_interval = 0.2142857;
inline constexpr std::uint32_t product_letters = 9;
inline constexpr double product_first_letter = 19.15;
inline constexpr double product_letter_interval = 0.15;

}  // namespace glint::arrangement
