#pragma once

// The sound track as data: notes and controller moves on sixteen General MIDI channels, written
// section by section to the arrangement, with an accent at each time the walkers reach a goal.

#include <cstdint>
#include <string>
#include <vector>

namespace glint::music {

struct Note {
  double start = 0;   // seconds from the start of the track
  double length = 0;  // seconds until the key is released
  int channel = 0;
  int key = 60;
  int velocity = 100;
};

// A controller change, a program change (with its bank), or a filter cutoff in cents on a
// channel.
struct Control {
  enum class Kind : std::uint8_t { Controller, Program, Cutoff };
  double at = 0;
  int channel = 0;
  Kind kind = Kind::Controller;
  int number = 0;  // controller number, or program number
  int value = 0;   // controller value, bank, or cutoff in cents
};

struct Score {
  std::vector<Note> notes;
  std::vector<Control> controls;
  // Seconds at which the walkers reach the goals, which the score accents.
  std::vector<double> accents;
};

// The channels and what plays on them.
namespace channel {
inline constexpr int pad = 0, strings = 1, bass = 2, keys = 3, lead = 4, bells = 5, choir = 6,
                     cymbal_fx = 7, piano = 8, drums = 9, kit = 10, saw = 11, marimba = 12,
                     vibes = 13, sweep = 14, chime = 15;
}

// The whole piece. `goal_times` are the seconds at which the walkers reach the goals.
Score compose_score(const std::vector<double>& goal_times);

// Reads the goal reach times that make_script writes: lines "<kind> <nanoseconds>", '#' comments.
std::vector<double> read_goal_times(const std::string& path);

}  // namespace glint::music
