/*
 * Reads the committed script, sound track and goal reach times from the source tree, once each,
 * into function-local statics. A file that is missing or does not parse is reported as a gtest
 * failure and gives an empty result instead of throwing. script() builds on script_text(), and
 * decoded_soundtrack() builds on soundtrack(), so every file passes through read().
 * soundtrack_length alone opens a new decoder on every call.
 */
#include "production_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/script/script_reader.hpp"
#include "platform/audio/mp3_decoder.hpp"

namespace glint::test {
namespace {

std::string read(const std::string& relative) {
  const std::string path = std::string(GLINT_SOURCE_DIR) + "/" + relative;
  std::ifstream in(path, std::ios::binary);
  // A missing file records a failure and returns empty text, so the tests after it fail on the
  // content instead of crashing.
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

const std::string& script_text() {
  static const std::string text = read("assets/animation.ron");
  return text;
}

const AnimatedGraph& script() {
  static const AnimatedGraph parsed = [] {
    auto result = parse_animation(script_text());
    if (!result) {
      ADD_FAILURE() << "the committed script does not read: " << result.error().to_string();
      return AnimatedGraph{};
    }
    return std::move(*result);
  }();
  return parsed;
}

const std::vector<std::uint8_t>& soundtrack() {
  static const std::vector<std::uint8_t> bytes = [] {
    const std::string text = read("assets/soundtrack.mp3");
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }();
  return bytes;
}

const DecodedSoundtrack& decoded_soundtrack() {
  static const DecodedSoundtrack decoded = [] {
    DecodedSoundtrack d;
    auto decoder = sound::Mp3Decoder::open(soundtrack());
    if (!decoder) {
      ADD_FAILURE() << "the committed sound track does not open: " << decoder.error();
      return d;
    }
    const sound::StreamFormat format = (*decoder)->format();
    d.rate = format.sample_rate;
    d.channels = format.channels;
    d.length = (*decoder)->total_duration();
    d.total_frames = (*decoder)->total_frames();
    // The buffer holds 8192 frames of interleaved samples. The channel count is raised to at least
    // one, so a format with no channels still gets a buffer of nonzero size.
    std::vector<float> buffer(8192 * std::max<std::uint32_t>(1, format.channels));
    // n counts samples, not frames, since it is used directly as the number of floats copied. A
    // return of zero ends the loop.
    while (const std::size_t n = (*decoder)->read(buffer)) {
      d.samples.insert(d.samples.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
    }
    return d;
  }();
  return decoded;
}

std::optional<Duration> soundtrack_length() {
  auto decoder = sound::Mp3Decoder::open(soundtrack());
  if (!decoder) return std::nullopt;
  return (*decoder)->total_duration();
}

const std::vector<GoalReachTime>& goal_reach_times() {
  static const std::vector<GoalReachTime> times = [] {
    std::vector<GoalReachTime> out;
    std::istringstream in(read("tools/arrangement/goal_reach_times.txt"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string name;
      std::uint64_t nanos = 0;
      fields >> name >> nanos;
      // Each line holds a script name and a time in nanoseconds. The name is matched against
      // node_kinds, whose index is the ShaderFunction value, and a line whose name matches nothing
      // adds no entry.
      for (std::size_t k = 0; k < node_kinds.size(); ++k) {
        if (node_kinds[k].script_name == name) {
          out.push_back({static_cast<ShaderFunction>(k), Duration::from_nanos(nanos)});
        }
      }
    }
    return out;
  }();
  return times;
}

}  // namespace glint::test
