#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/duration.hpp"
#include "nodes/graph/elements/shader_function.hpp"
#include "nodes/script/animated_graph.hpp"

namespace glint::test {

// The committed files, read once.
const std::string& script_text();
const AnimatedGraph& script();
const std::vector<std::uint8_t>& soundtrack();

// The committed sound track decoded to its end by the player's decoder: its format, its length
// as the decoder reports it before decoding (the song length the application uses), and every
// frame it gave.
struct DecodedSoundtrack {
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
  std::optional<Duration> length;
  std::optional<std::uint64_t> total_frames;
  std::vector<float> samples;  // interleaved
  std::size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};
const DecodedSoundtrack& decoded_soundtrack();
// The song length alone, from the decoder's reading of the headers.
std::optional<Duration> soundtrack_length();

// The goal reach times that make_script wrote for make_music: kind and time, in goal order.
struct GoalReachTime {
  ShaderFunction kind;
  Duration reached;
};
const std::vector<GoalReachTime>& goal_reach_times();

}  // namespace glint::test
