#pragma once

#include <cstddef>

#include "core/vec2.hpp"
#include "nodes/graph/elements/hit_region.hpp"

namespace glint {

// The three coordinate systems of the node view.
//
// Canvas units: measured from the canvas's top-left corner in half canvas heights, x to the right
// (0 … 2·width/height), y upwards (0 … −2). aspect = canvas height / canvas width.
// Normalised view coordinates: −1 … 1 across the canvas on both axes.
// Graph space: the plane of the node positions. zoom is the number of graph units from the centre
// to the left or right edge; pan shifts the view in normalised view coordinates.

// A pointer position in pixels (relative to the same origin as the canvas's top-left corner) in
// canvas units.
constexpr Vec2 canvas_units(Vec2 pointer, Vec2 canvas_top_left, float canvas_height) {
  return {2.0f * (pointer.x - canvas_top_left.x) / canvas_height,
          -2.0f * (pointer.y - canvas_top_left.y) / canvas_height};
}

constexpr float canvas_aspect(float canvas_width, float canvas_height) {
  return canvas_height / canvas_width;
}

constexpr Vec2 canvas_to_ndc(Vec2 canvas, float aspect) {
  return {aspect * canvas.x - 1.0f, canvas.y + 1.0f};
}

constexpr Vec2 ndc_to_graph(Vec2 ndc, Vec2 pan, float zoom, float aspect) {
  return {zoom * (ndc.x - pan.x), zoom * aspect * (ndc.y - pan.y)};
}

constexpr Vec2 graph_to_ndc(Vec2 graph, Vec2 pan, float zoom, float aspect) {
  return {graph.x / zoom + pan.x, graph.y / (zoom * aspect) + pan.y};
}

constexpr Vec2 canvas_to_graph(Vec2 canvas, Vec2 pan, float zoom, float aspect) {
  return ndc_to_graph(canvas_to_ndc(canvas, aspect), pan, zoom, aspect);
}

// The node menu runs up the left edge of the canvas; a pointer left of 1 / zoom (canvas units) is
// over its strip.
constexpr bool over_menu_strip(Vec2 canvas, float zoom) { return canvas.x < 1.0f / zoom; }

// Centre in graph space of menu slot `slot` (counted from the bottom): 0.2 graph units right of
// the canvas's left edge and slot + 0.5 graph units above its bottom edge.
constexpr Vec2 menu_slot_centre(std::size_t slot, Vec2 pan, float zoom, float aspect) {
  return {0.2f - zoom * (1.0f + pan.x),
          static_cast<float>(slot) + 0.5f - aspect * zoom * (1.0f + pan.y)};
}

// Whether a graph point lies on the menu entry drawn at the slot centre: the node body's box or its
// disc.
constexpr bool menu_entry_hit(Vec2 point, Vec2 slot_centre) {
  return in_body_box_or_disc(point - slot_centre);
}

}  // namespace glint
