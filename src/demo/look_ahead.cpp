/*
 * Keeps a short queue of coming graph changes with their compiled shaders and republishes it to
 * the scene every frame. look_ahead drops the changes already reached. It then either lists the
 * newest change's scene shader or, when that adds no new text, works out one more change within
 * the horizon. list rebuilds both published lists from the queue, and forget empties the queue.
 */
#include "demo/look_ahead.hpp"

#include <algorithm>
#include <utility>

#include "nodes/graph/graph_compiler.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "nodes/script/graph_at.hpp"
#include "scene/scene_shader.hpp"

namespace glint::demo {
namespace {

// Both lists are rebuilt from scratch on every call, so they always mirror `changes`. A scene
// shader is held back until its listed flag is set, which lets the preview go first.
void list(LookAhead& ahead, scene::Scene& scene) {
  ahead.preview_programs.clear();
  scene.upcoming_shaders.clear();
  for (const LookAhead::Change& change : ahead.changes) {
    if (change.preview_program) ahead.preview_programs.push_back(change.preview_program);
    if (change.scene_shader && change.scene_shader_listed) {
      scene.upcoming_shaders.push_back(change.scene_shader);
    }
  }
}

// Whether the text is one the renderer has been given already: the scene's own, or the one
// listed before it.
bool known(const std::shared_ptr<const std::string>& text,
           const std::shared_ptr<const std::string>& before) {
  // Null counts as known because a change with no output brings no text. Contents are compared
  // rather than pointers, so identical shaders built separately still match.
  return text == nullptr || (before && *before == *text);
}

}  // namespace

void look_ahead(LookAhead& ahead, const AnimatedEditor& editor, scene::Scene& scene,
                scene::Interpolation interpolation) {
  const Keyframe now = tick_of(editor.playback_time);
  std::erase_if(ahead.changes, [&](const LookAhead::Change& change) { return change.tick <= now; });

  bool listed_new = false;
  if (!ahead.changes.empty() && !ahead.changes.back().scene_shader_listed) {
    LookAhead::Change& newest = ahead.changes.back();
    // The text before the newest change is the previous change's shader, or the scene's current
    // shader when the newest is the only change.
    const auto& before = ahead.changes.size() > 1
                             ? ahead.changes[ahead.changes.size() - 2].scene_shader
                             : scene.frag_shader.text;
    newest.scene_shader_listed = true;
    // A shader like the one before costs the renderer nothing: the same string is listed again.
    if (known(newest.scene_shader, before)) {
      if (newest.scene_shader) newest.scene_shader = before;
    } else {
      listed_new = true;
    }
  }

  // A new text listed this frame blocks working out a further change, so each frame brings at most
  // one new compile.
  if (!listed_new && ahead.changes.size() < LookAhead::most_changes) {
    // The search for the next change starts after the newest queued tick, or at the editor's tick
    // when the queue is empty.
    const Keyframe after = ahead.changes.empty() ? now : ahead.changes.back().tick;
    const Keyframe last{now.tick + LookAhead::horizon_ticks};
    if (const auto tick = next_visible_set_change(editor.animation, after, last)) {
      LookAhead::Change change{*tick, nullptr, nullptr, false};
      // A tick whose graph cannot be built keeps both shaders null.
      if (auto graph = try_graph_at(editor.animation, time_of(*tick))) {
        change.scene_shader = std::make_shared<const std::string>(
            scene::scene_shader_text(interpolation, compile_graph(graph.value()).shader));
        change.preview_program =
            std::make_shared<const std::string>(preview_program(graph.value()));
      }
      ahead.changes.push_back(std::move(change));
    }
  }
  list(ahead, scene);
}

void forget(LookAhead& ahead, scene::Scene& scene) {
  ahead.changes.clear();
  list(ahead, scene);
}

}  // namespace glint::demo
