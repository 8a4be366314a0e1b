#pragma once

#include <chrono>

#include "core/duration.hpp"
#include "core/result.hpp"
#include "nodes/graph/editor_graph.hpp"
#include "nodes/graph/graph_error.hpp"
#include "nodes/script/animated_graph.hpp"
#include "nodes/script/keyframe.hpp"

namespace glint {

// The nodes and links of the editor graph that the script shows at tick k and playback time t,
// as a stable graph not yet checked for cycles and without an output (graph_at makes the editor
// graph of it): every node visible at k at its script index (position and literals sampled at t,
// created as if it had appeared at its start tick with playback at t corresponding to `now`),
// every link visible at k whose two ends are present. All other slots up to the last occupied
// one are vacant.
StableNodeGraph editor_graph_at(
    const AnimatedGraph& animation, Keyframe k, Duration t,
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The editor graph at playback time t with the script's output node, or why there is none: the
// output node is not visible at t (NodeDoesNotExist) or the visible links form a cycle (Cycle).
Result<EditorGraph, GraphError> try_graph_at(
    const AnimatedGraph& animation, Duration t,
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The same, aborting when there is no editor graph at t.
EditorGraph graph_at(const AnimatedGraph& animation, Duration t,
                     std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
// The same into `graph`, whatever it held, in the storage it has: an editor graph made again for
// every frame allocates nothing once its lists have grown to the script's.
void graph_at(const AnimatedGraph& animation, Duration t, EditorGraph& graph,
              std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace glint
