/*
 * Runs the whole precomputation from step zero with nothing reused. Each step it builds the
 * script's graph at that step's time, compiles it, and advances every walker whose start step has
 * come, while the camera and goals follow all the walkers.
 */
#include "simulation/support/reference_precomputation.hpp"

#include "nodes/graph/cpu_program.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "simulation/camera_and_goals.hpp"

namespace glint {

Precomputation precompute_timeline_reference(PrecomputeInput input) {
  const std::uint64_t count = step_count(input.total, input.step);
  Precomputation out;
  out.goals = initial_goals(input.animation);
  out.camera_path.reserve(count);
  for (Walker& w : input.walkers) {
    // Guard against unsigned underflow when a walker starts at or after the last step, so the
    // reserve counts only the steps it will record.
    if (count > w.start_step) {
      w.character.steps.reserve(w.character.steps.size() + (count - w.start_step));
    }
  }
  CameraAndGoals follow(input, out.goals, out.camera_path);
  for (std::uint64_t i = 0; i < count; ++i) {
    const Duration t = step_time(input.step, i);
    const float ts = t.as_secs_f32();
    // The graph is rebuilt and recompiled every step, so each step reads the script as it stands
    // at its own time.
    const EditorGraph graph = graph_at(input.animation, t);
    std::vector<float> literals = collect_literals(graph);
    CompiledGraph compiled = compile_graph(graph);
    CpuProgram program{std::move(compiled.instructions), std::move(compiled.stack),
                       std::move(literals)};
    for (Walker& w : input.walkers) {
      if (i >= w.start_step) {
        const Vec2 centre = grid_centre(w.character, input.scale);
        const auto grid = sample_grid_3x3(program, centre.x, centre.y, ts, input.scale);
        const AutomatonStep result = automaton_step(w.automaton, grid);
        // The recorded time is counted from the walker's own start step, not from step zero.
        record_step(w.character, result, step_time(input.step, i - w.start_step), input.scale);
      }
      // Every walker is reported to the camera each step, including one that has not started yet.
      follow.add_walker(grid_centre(w.character, input.scale), t);
    }
    follow.finish_step(i, input.walkers.size());
  }
  out.walkers = std::move(input.walkers);
  return out;
}

}  // namespace glint
