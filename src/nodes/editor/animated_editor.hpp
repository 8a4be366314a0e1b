#pragma once

#include <optional>
#include <vector>

#include "core/duration.hpp"
#include "nodes/editor/node_editor.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/animated_graph.hpp"
#include "nodes/script/keyframe.hpp"
#include "nodes/script/timed_text.hpp"

namespace glint {

// The animation script, the editor state built from it for the current playback time, and the
// runtime form of the script's texts.
struct AnimatedEditor {
  AnimatedGraph animation;
  NodeEditor editor;
  std::vector<TimedText> timed_texts;
  // The playback time for which the editor graph was last built.
  Duration playback_time;
};

// The tick of a playback time taken upwards: ceil(t / 250 ms), truncated to 32 bits.
constexpr Keyframe tick_ceil(Duration t) {
  const std::uint64_t n = t.as_nanos();
  return Keyframe{static_cast<std::uint32_t>(n / nanos_per_tick + (n % nanos_per_tick != 0))};
}

// Whether any node or link of the script begins, or ends, at a tick in [from, to).
bool visible_set_changes(const AnimatedGraph& animation, Keyframe from, Keyframe to);

// The first tick after `after` and not after `last` at which a node or link of the script begins
// or ends; nothing when there is none.
std::optional<Keyframe> next_visible_set_change(const AnimatedGraph& animation, Keyframe after,
                                                Keyframe last);

// Rebuilds the editor graph at the playback time from the script, then the preview shader.
void sync_editor(AnimatedEditor& animated);

// Moves the editor to playback time t: pan and zoom follow their histories, positions and
// literals are re-sampled. Returns the new output program when nodes or links came or went
// (always when going backwards), else nothing; only then is the preview shader rebuilt.
std::optional<CompiledGraph> advance_to(AnimatedEditor& animated, Duration t);

// Writes one editor change into the script as keyframes and interval ends at the tick of the
// playback time. After an added node or link the editor shows the script's graph; its preview,
// which the edit built, is built again only if that graph gives another preview program.
void record_edit(AnimatedEditor& animated, const EditorChange& change);

}  // namespace glint
