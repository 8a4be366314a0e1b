#pragma once

#include "core/vec2.hpp"
#include "nodes/editor/node_editor.hpp"

namespace glint::nodes {

// The pixel at which a graph point appears on a canvas of `canvas_size` pixels whose centre is at
// pixel `canvas_centre`: the exact inverse of the editor's mapping from pointer pixels to graph
// space (y up in the graph is up on the screen).
constexpr Vec2 animated_view_pixel(Vec2 pan, float zoom, Vec2 point, Vec2 canvas_size,
                                   Vec2 canvas_centre) {
  return {canvas_centre.x + canvas_size.x / 2.0f * (point.x / zoom + pan.x),
          canvas_centre.y - canvas_size.y / 2.0f * pan.y - canvas_size.x / 2.0f * point.y / zoom};
}

inline Vec2 animated_view_pixel(const NodeEditor& editor, Vec2 point, Vec2 canvas_size,
                                Vec2 canvas_centre) {
  return animated_view_pixel(editor.pan, editor.zoom, point, canvas_size, canvas_centre);
}

}  // namespace glint::nodes
