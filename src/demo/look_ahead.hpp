#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/duration.hpp"
#include "nodes/editor/animated_editor.hpp"
#include "nodes/script/keyframe.hpp"
#include "scene/pipeline/scene_wgsl.hpp"
#include "scene/scene.hpp"

namespace glint::demo {

// The shaders of the graphs the script shows at its coming changes of nodes and links, worked out
// while the track plays towards them. They are listed (in Scene::upcoming_shaders and in
// `preview_programs`) for the renderer, which prepares the pipeline of a listed text, and has the
// driver compile it, in a frame before the one that shows it. One text that is
// new to the renderer is listed per frame at most, so that preparing costs each frame at most one
// compile.
struct LookAhead {
  // How far ahead, and how many changes at most.
  static constexpr std::uint32_t horizon_ticks = 48;  // 12 s
  static constexpr std::size_t most_changes = 4;

  struct Change {
    Keyframe tick;
    // The whole scene fragment shader and the preview program; null for a tick whose graph has
    // no output (it is shown with the shaders it had).
    std::shared_ptr<const std::string> scene_shader;
    std::shared_ptr<const std::string> preview_program;
    // Whether the scene shader is listed yet: it is listed in the frame after the preview.
    bool scene_shader_listed = false;
  };
  // The coming changes after the editor's tick, nearest first.
  std::vector<Change> changes;
  // Their preview programs as listed for the node view, nearest first.
  std::vector<std::shared_ptr<const std::string>> preview_programs;
};

// One frame's step while the track plays: drops the changes the editor has reached, lists the
// scene shader of the newest change if it is not listed yet, or else works out the shaders of
// the next change within the horizon and lists its preview. `interpolation` is the one the scene
// shaders are made for.
void look_ahead(LookAhead& ahead, const AnimatedEditor& editor, scene::Scene& scene,
                scene::Interpolation interpolation);

// Forgets every change worked out and empties both lists: after the script has changed, or
// playback has gone back.
void forget(LookAhead& ahead, scene::Scene& scene);

}  // namespace glint::demo
