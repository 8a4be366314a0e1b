#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "automaton/automaton.hpp"
#include "character/character.hpp"
#include "core/duration.hpp"
#include "core/vec2.hpp"
#include "nodes/graph/elements/shader_function.hpp"
#include "nodes/script/animated_graph.hpp"

namespace glint {

// One walker: its motion and history, where and from which simulation step it starts, and its
// rule parameters.
struct Walker {
  Character character;
  Vec2 position;  // start position, scene units
  std::uint64_t start_step = 0;
  AutomatonState automaton;

  bool operator==(const Walker&) const = default;
};

struct PrecomputeInput {
  std::vector<Walker> walkers;
  AnimatedGraph animation;
  Duration step;     // one simulation step
  Vec2 hold_camera;  // the camera during the first hold_steps steps
  std::uint64_t hold_steps = 0;
  float scale = 1080.0f;  // grid cells per scene unit
  Duration total;         // length of the track to simulate
};

struct GoalState {
  ShaderFunction unlocks = ShaderFunction::Add;
  std::optional<Duration> reached;  // the first step time a walker came near
  Vec2 position;

  bool operator==(const GoalState&) const = default;
};

struct Precomputation {
  std::vector<Walker> walkers;
  std::vector<Vec2> camera_path;  // one per simulation step
  std::vector<GoalState> goals;   // one per goal of the script, in its order

  bool operator==(const Precomputation&) const = default;
};

// Fresh copies of the walkers for a new run: start position, start step, invert and threshold
// kept, facing reset, a character standing at the start position with no history.
std::vector<Walker> reset_walkers(const std::vector<Walker>& walkers);

// What a precomputation throws when it is stopped (its stop token was requested) before it has
// finished: it ends within a few steps of the request, on every thread, and has no result.
struct PrecomputationStopped : std::exception {
  const char* what() const noexcept override { return "the precomputation was stopped"; }
};

// Simulates the whole track: the walkers over the script's program at every step, the goals they
// reach and the camera that follows them. With more than one thread the work is shared out over
// that many threads (the calling one included): the programs are built and prepared for every
// step side by side over the steps, then the walkers are moved side by side (walkers on one cell
// move together on one thread, sharing their cell evaluations, and walkers that part are handed
// to other threads); the result is the same. A request on `stop` ends it early with
// PrecomputationStopped; an exception on any of its threads ends it once all of them have left
// the work, and reaches the caller.
Precomputation precompute_timeline(PrecomputeInput input, std::size_t threads = 1,
                                   std::stop_token stop = {});

// What a finished precomputation leaves for the next one: the walkers as they started, the
// script and the settings it ran on, the programs it compiled, every move of every walker and
// its facing at the end. Immutable once made; shared by whoever holds it.
class PrecomputeHistory;

struct ResumablePrecomputation {
  Precomputation result;
  std::shared_ptr<const PrecomputeHistory> history;  // of this run
};

// The precomputation of precompute_timeline, bit for bit, that takes over from an earlier run
// (its history, or none) the records and states of the walkers up to the first step at which
// they would read anything else: the walkers themselves, the step, the scale and the track
// length, the program, or a literal value the program reads. The records before that step are
// made again from the earlier run's moves, and the walkers simulated from it on; the goals and
// the camera are worked out anew over the whole track. The scripts are compared, not the edits: a
// key can change the values before its own tick. Without an earlier run, or after one of another
// script, the whole track is simulated.
// It stops and throws as precompute_timeline does.
ResumablePrecomputation precompute_timeline_resuming(
    PrecomputeInput input, std::shared_ptr<const PrecomputeHistory> earlier,
    std::size_t threads = 1, std::stop_token stop = {});

// The step from which the run that left `history` simulated its walkers: 0 for the whole track,
// the step count when it took everything over.
std::uint64_t first_simulated_step(const PrecomputeHistory& history);

}  // namespace glint
