/*
 * Draws the node editor's overlay and turns window events into editor messages. paint reads the
 * shared editor state and the active interaction variant, then draws on top of the graph the
 * literal labels, a hovered node's help circle and box, the menu strip during a node drag, the
 * selection rectangle, the editor's error and the timed texts. Graph points become pixels through
 * Pixels, which uses the editor's animated view, so the overlay follows pans and zooms. update
 * maps keys, pointer moves, buttons and the wheel to editor events in a graph space scaled by the
 * canvas height, and mouse_interaction picks the cursor from the same interaction state.
 */
#include "node_view/graph_canvas.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <variant>

#include "core/overloaded.hpp"
#include "node_view/port_positions.hpp"
#include "node_view/view_mapping.hpp"
#include "nodes/graph/elements/hit_region.hpp"
#include "scene/timed_text_overlay.hpp"

namespace glint::nodes {
namespace {

using text::HorizontalAlign;
using text::VerticalAlign;

// Shared by every text drawn here through text_at.
constexpr float line_height = 1.2f;
constexpr ui::Color white = ui::Color::white();
constexpr ui::Color black = ui::Color::black();

// Literal labels: left of their socket, in graph units, at a size that follows the zoom.
constexpr Vec2 label_offset{-0.2f, 0.0f};
// Divided by the zoom when used; at zoom 1.5 labels are 120 units high.
constexpr float label_size = 180.0f;
// Socket names under help: a little above the literal label.
constexpr Vec2 socket_name_offset{-0.2f, 0.25f};
constexpr float socket_name_size = 20.0f;
// The help circle on a node and its "?", sized by the zoom.
constexpr float help_radius = 55.0f;
constexpr float help_stroke = 15.0f;
constexpr float help_mark_size = 120.0f;
// The help box.
constexpr float help_text_size = 20.0f;
constexpr float help_min_width = 300.0f;
constexpr float help_max_width = 500.0f;
// The gap between the anchor and the box, and between the box and its texts.
constexpr float help_gap = 15.0f;
constexpr float help_margin = 10.0f;
constexpr ui::Color help_fill{0.0f, 0.0f, 0.0f, 0.8f};
// The menu strip while a node is dragged, stronger when the node would be dropped on it.
constexpr ui::Color strip_over_menu{1.0f, 0.0f, 0.0f, 0.1f};
constexpr ui::Color strip_left{1.0f, 0.0f, 0.0f, 0.05f};
constexpr ui::Color strip_right{1.0f, 0.0f, 0.0f, 0.02f};
// The selection rectangle.
constexpr ui::Color selection_fill{1.0f, 1.0f, 1.0f, 0.02f};
constexpr ui::Stroke selection_outline{3.0f, {1.0f, 1.0f, 1.0f, 0.2f}};
// The editor's error, in the bottom-right corner.
constexpr float error_size = 20.0f;
constexpr ui::Color error_colour{1.0f, 0.7f, 0.65f, 1.0f};
// Timed texts wrap this far from the canvas's right edge.
constexpr float timed_text_margin = 100.0f;

ui::Point point(Vec2 v) { return {v.x, v.y}; }

// Graph points to frame pixels for a frame of the given size centred on its middle.
struct Pixels {
  // A reference, so a Pixels value must not outlive the editor it was built from.
  const NodeEditor& editor;
  Vec2 size;
  ui::Point operator()(Vec2 p) const {
    // Passing half the size as the origin maps the view centre to the frame centre.
    return point(animated_view_pixel(editor, p, size, size / 2.0f));
  }
};

ui::CanvasText text_at(std::string content, ui::Point at, const ui::Font& font, float size,
                       ui::Color color, HorizontalAlign x, VerticalAlign y,
                       float max_width = text::kUnbounded) {
  return ui::CanvasText{.content = std::move(content),
                        .position = at,
                        .color = color,
                        .font = font,
                        .size = size,
                        .line_height = line_height,
                        .max_width = max_width,
                        .align_x = x,
                        .align_y = y};
}

// Returns null for a node that no longer exists; callers check before using it.
const EditorNode* live_node(const NodeEditor& editor, NodeIndex n) { return editor.graph.node(n); }

// The help circle of a hovered node, and with the pointer on it the node's help and socket names.
void draw_node_help(ui::Frame& frame, const NodeEditor& editor, const OverNode& over,
                    const Pixels& px) {
  // Circle and mark sizes shrink as the zoom grows: at zoom 2 the radius is 27.5.
  const float zoom = editor.zoom;
  const ui::Point q = px(over.position + help_button_centre);
  const float r = help_radius / zoom;
  const bool on_button = over.region == HitRegion::HelpButton;
  if (on_button) {
    frame.fill_circle(q, r, white);
  } else {
    frame.stroke_circle(q, r, ui::Stroke{help_stroke / zoom, white});
  }
  frame.fill_text(text_at("?", q, scene::bold_font(), help_mark_size / zoom,
                          on_button ? black : white, HorizontalAlign::Center,
                          VerticalAlign::Center));
  // The outline and "?" show for any hovered node; help and socket names only with the pointer on
  // the circle.
  if (!on_button) return;
  const EditorNode* node = live_node(editor, over.node);
  if (node == nullptr) return;
  help_box(frame, {q.x, q.y}, node->function);
  // Sockets without a label are skipped, and the names keep a fixed size whatever the zoom.
  for (std::uint32_t i = 0; i < node->sockets.size(); ++i) {
    const auto& label = node->sockets[i].label;
    if (!label) continue;
    frame.fill_text(text_at(std::string(*label),
                            px(port_positions::input(*node, i) + socket_name_offset),
                            scene::light_font(), socket_name_size, white, HorizontalAlign::Right,
                            VerticalAlign::Center));
  }
}

void draw_menu_strip(ui::Frame& frame, const NodeEditor& editor, const MovingNode& moving) {
  const float h = frame.height();
  // Example: an 800-pixel-high frame at zoom 1 gives a strip 400 pixels wide.
  const ui::Size strip{h / (2.0f * editor.zoom), h};
  if (moving.over_menu) {
    frame.fill_rectangle({0, 0}, strip, strip_over_menu);
  } else {
    frame.fill_rectangle({0, 0}, strip,
                         ui::LinearGradient{{0, 0}, {strip.width, 0}, strip_left, strip_right});
  }
}

void draw_selection(ui::Frame& frame, const NodeEditor& editor, const SelectingArea& selecting,
                    const Pixels& px) {
  // The rectangle spans the drag's start corner and the current pointer, in either direction.
  const ui::Point a = px(selecting.corner);
  const ui::Point b = px(editor.pointer_graph);
  // fmin keeps the coordinate that is a number when the other is not.
  const ui::Point top_left{std::fmin(a.x, b.x), std::fmin(a.y, b.y)};
  const ui::Size size{std::abs(a.x - b.x), std::abs(a.y - b.y)};
  frame.fill_rectangle(top_left, size, selection_fill);
  frame.stroke_rectangle(top_left, size, selection_outline);
}

CanvasMessage editor_message(EditorEvent event) { return CanvasMessage(std::move(event)); }

ScrollUnit scroll_unit(ui::ScrollUnit unit) {
  // Every unit other than lines is passed on as pixels.
  return unit == ui::ScrollUnit::Lines ? ScrollUnit::Lines : ScrollUnit::Pixels;
}

}  // namespace

// Emphasised labels are drawn bold, hidden ones are skipped by for_each_node_label; every other
// interaction leaves all labels plain.
std::optional<LabelTarget> label_target(const InteractionState& interaction) {
  using T = LabelTreatment;
  return std::visit(Overloaded{
                        [](const OverNode& o) -> std::optional<LabelTarget> {
                          if (o.region != HitRegion::LiteralBubble) return std::nullopt;
                          return LabelTarget{o.node, o.socket, T::Emphasised};
                        },
                        [](const EditingLiteral& e) -> std::optional<LabelTarget> {
                          return LabelTarget{e.node, e.socket, T::Emphasised};
                        },
                        [](const MovingLinkEnd& m) -> std::optional<LabelTarget> {
                          // While the dragged end is over no socket there is nothing to hide.
                          if (!m.target) return std::nullopt;
                          return LabelTarget{m.target->node, m.target->socket, T::Hidden};
                        },
                        [](const LinkingFromOutput& l) -> std::optional<LabelTarget> {
                          if (!l.target) return std::nullopt;
                          return LabelTarget{l.target->node, l.target->socket, T::Hidden};
                        },
                        [](const LinkingFromInput& l) -> std::optional<LabelTarget> {
                          return LabelTarget{l.node, l.socket, T::Hidden};
                        },
                        [](const auto&) -> std::optional<LabelTarget> { return std::nullopt; },
                    },
                    interaction);
}

// Fixed notation with two decimals: 3.14159 gives "3.14" and -0.001 gives "-0.00". If to_chars
// fails the result is empty.
std::string format_literal(float value) {
  // A NaN's sign means nothing; show it as the one word.
  if (std::isnan(value)) return "NaN";
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  return std::string(buffer, error == std::errc{} ? end : buffer);
}

namespace {

// Calls `f` with each literal label of node_labels, in its order.
template <class F>
void for_each_node_label(const NodeEditor& editor, ui::Size frame_size,
                         std::optional<LabelTarget> target, F&& f) {
  // Labels are built in pixels of the given frame size, so node_labels and paint agree only for
  // the same size.
  const Pixels px{editor, {frame_size.width, frame_size.height}};
  const float size = label_size / editor.zoom;
  const auto& graph = editor.graph.stable_graph();
  // Node indices can have holes after removals; empty slots return null and are skipped.
  for (NodeIndex n = 0; n < graph.node_bound(); ++n) {
    const EditorNode* node = graph.node_weight(n);
    if (node == nullptr) continue;
    for (std::uint32_t i = 0; i < node->sockets.size(); ++i) {
      // Sockets fed by a link show no literal, since their value comes from the link.
      if (editor.graph.incoming_link(n, i)) continue;
      const bool targeted = target && target->node == n && target->socket == i;
      if (targeted && target->treatment == LabelTreatment::Hidden) continue;
      f(text_at(format_literal(node->sockets[i].literal),
                px(port_positions::input(*node, i) + label_offset),
                targeted ? scene::bold_font() : scene::light_font(), size, white,
                HorizontalAlign::Right, VerticalAlign::Center));
    }
  }
}

}  // namespace

std::vector<ui::CanvasText> node_labels(const NodeEditor& editor, ui::Size frame_size,
                                        std::optional<LabelTarget> target) {
  std::vector<ui::CanvasText> labels;
  // Reserves two labels per node; nodes with more unlinked sockets just grow the vector.
  labels.reserve(editor.graph.stable_graph().node_count() * 2);
  for_each_node_label(editor, frame_size, target,
                      [&](ui::CanvasText&& label) { labels.push_back(std::move(label)); });
  return labels;
}

// The anchor is in frame pixels; the box is sized to its texts and kept inside the frame.
void help_box(ui::Frame& frame, Vec2 anchor, ShaderFunction kind) {
  const float frame_width = frame.width(), frame_height = frame.height();
  // Width is the space right of the anchor, clamped to 300..500. Example: frame 1000 wide, anchor
  // x 800: 185 is raised to 300.
  const float width =
      std::min(help_max_width, std::max(help_min_width, frame_width - anchor.x - help_gap));
  const float text_width = width - 2.0f * help_margin;
  const std::string_view name = display_name(kind);
  const std::string_view about = description(kind);
  const float name_height =
      scene::measure_text_height(frame, name, scene::title_font(), help_text_size, text_width);
  const float about_height =
      scene::measure_text_height(frame, about, scene::light_font(), help_text_size, text_width);
  const float height = name_height + about_height + 2.0f * help_margin;
  // Right of the anchor where the box fits there, else left of it; moved up or down into the
  // frame where it would cross the top or bottom edge (the left and top edges win in a frame
  // too small for it).
  float left = anchor.x + help_gap;
  // Continuing the example: 815 + 300 passes 1000, so the box moves to 800 - 15 - 300 = 485.
  if (left + width > frame_width) left = anchor.x - help_gap - width;
  left = std::max(0.0f, std::min(left, frame_width - width));
  // Unclamped, the title's bottom edge ends level with the anchor, with the description below it.
  const float top =
      std::max(0.0f, std::min(anchor.y - help_margin - name_height, frame_height - height));
  frame.fill_rectangle({left, top}, {width, height}, help_fill);
  // Both texts share this point: the description hangs below it and the title sits above it.
  const ui::Point at{left + help_gap, top + help_margin + name_height};
  frame.fill_text(text_at(std::string(about), at, scene::light_font(), help_text_size, white,
                          HorizontalAlign::Left, VerticalAlign::Top, text_width));
  frame.fill_text(text_at(std::string(name), at, scene::title_font(), help_text_size, white,
                          HorizontalAlign::Left, VerticalAlign::Bottom, text_width));
}

std::vector<ui::Geometry> GraphCanvas::draw(ui::Context& ctx, ui::Rectangle bounds,
                                            ui::Cursor cursor) const {
  // The whole overlay goes into one frame, returned as the single geometry.
  ui::Frame frame(ctx, bounds.size());
  paint(frame, bounds, cursor);
  std::vector<ui::Geometry> frames;
  frames.push_back(frame.into_geometry());
  return frames;
}

// Items are drawn in this order, so the error and timed texts come after labels, help and
// selection.
void GraphCanvas::paint(ui::Frame& frame, ui::Rectangle, ui::Cursor) const {
  const NodeEditor& editor = editor_->editor;
  const Pixels px{editor, {frame.width(), frame.height()}};

  for_each_node_label(editor, frame.size(), label_target(editor.interaction),
                      [&](ui::CanvasText&& label) { frame.fill_text(std::move(label)); });
  if (const auto* over = std::get_if<OverNode>(&editor.interaction))
    draw_node_help(frame, editor, *over, px);
  if (const auto* entry = std::get_if<OverMenuEntry>(&editor.interaction)) {
    const ui::Point q = px(entry->slot + help_button_centre);
    help_box(frame, {q.x, q.y}, entry->function);
  }
  if (const auto* moving = std::get_if<MovingNode>(&editor.interaction))
    draw_menu_strip(frame, editor, *moving);
  if (const auto* selecting = std::get_if<SelectingArea>(&editor.interaction))
    draw_selection(frame, editor, *selecting, px);
  if (editor.error) {
    // Anchored at the frame's bottom-right corner through right and bottom alignment.
    frame.fill_text(text_at(std::string(message(*editor.error)), {frame.width(), frame.height()},
                            scene::light_font(), error_size, error_colour, HorizontalAlign::Right,
                            VerticalAlign::Bottom));
  }
  for (const TimedText& text : editor_->timed_texts) {
    scene::draw_timed_text(frame, editor_->playback_time, text, frame.width(), timed_text_margin,
                           text.title_font);
  }
}

std::optional<CanvasMessage> GraphCanvas::update(const ui::Event& event, ui::Rectangle bounds,
                                                 ui::Cursor cursor) {
  using Message = std::optional<CanvasMessage>;
  const NodeEditor& editor = editor_->editor;
  // Height over width, passed with pointer, press, release and scroll events.
  const float aspect = bounds.height / bounds.width;
  const bool pointer_inside = editor.pointer_inside;
  return std::visit(
      Overloaded{
          [&](const ui::KeyPressed& k) -> Message {
            // "x" deletes wherever the pointer is, the Delete key only with it inside the canvas.
            if (k.key.is_character("x")) return editor_message(DeletePressed{});
            if (k.key.is(ui::NamedKey::Delete)) {
              if (pointer_inside) return editor_message(DeletePressed{});
              return std::nullopt;
            }
            const bool t = k.key.is_character("t");
            if (!t && !k.key.is_character("g")) return std::nullopt;
            // Text and goal creation need the cursor inside the bounds; otherwise the key is
            // ignored.
            const auto p = cursor.position_in(bounds);
            if (!p) return std::nullopt;
            const Vec2 from_corner{p->x - bounds.x, p->y - bounds.y};
            if (t) return canvas::AddText{from_corner};
            // Scaled by height with y turned upward: 300, 150 from the corner of a 600-high canvas
            // gives (0.5, 0.75).
            return canvas::CreateGoal{
                {from_corner.x / bounds.height, 1.0f - from_corner.y / bounds.height}};
          },
          [&](const ui::CursorMoved& m) -> Message {
            const float x = m.position.x - bounds.x;
            const float y = m.position.y - bounds.y;
            // Sent even when the pointer leaves, carrying whether it is inside. Graph space is
            // twice the height across: 300, 150 in a 600-high canvas gives (1, -0.5).
            return editor_message(
                PointerMoved{bounds.contains(m.position),
                             {2.0f * x / bounds.height, -2.0f * y / bounds.height},
                             aspect});
          },
          [&](const ui::ButtonPressed& b) -> Message {
            // Presses count only inside the canvas, while releases below are handled anywhere so a
            // drag ending outside still finishes.
            if (!pointer_inside) return std::nullopt;
            switch (b.button) {
              case ui::MouseButton::Left:
                return editor_message(PrimaryPressed{});
              case ui::MouseButton::Right:
                return editor_message(SecondaryPressed{});
              case ui::MouseButton::Middle:
                return editor_message(MiddlePressed{aspect});
              case ui::MouseButton::Other:
                break;
            }
            return std::nullopt;
          },
          [&](const ui::ButtonReleased& b) -> Message {
            if (b.button == ui::MouseButton::Left) return editor_message(PrimaryReleased{aspect});
            if (b.button == ui::MouseButton::Middle) return editor_message(MiddleReleased{});
            return std::nullopt;
          },
          [&](const ui::WheelScrolled& w) -> Message {
            if (!pointer_inside) return std::nullopt;
            return editor_message(Scrolled{aspect, scroll_unit(w.unit), {w.delta.x, w.delta.y}});
          },
          [](const auto&) -> Message { return std::nullopt; },
      },
      event);
}

ui::CursorShape GraphCanvas::mouse_interaction(ui::Rectangle bounds, ui::Cursor cursor) const {
  const InteractionState& interaction = editor_->editor.interaction;
  // A dragged node keeps the grabbing cursor even outside the bounds.
  if (std::holds_alternative<MovingNode>(interaction)) return ui::CursorShape::Grabbing;
  if (!cursor.is_over(bounds)) return ui::CursorShape::Default;
  // A literal bubble is dragged sideways to change its value, so it gets the horizontal resize
  // cursor.
  if (const auto* over = std::get_if<OverNode>(&interaction)) {
    return over->region == HitRegion::LiteralBubble ? ui::CursorShape::ResizeHorizontal
                                                    : ui::CursorShape::Grab;
  }
  if (std::holds_alternative<OverMenuEntry>(interaction)) return ui::CursorShape::Grab;
  if (std::holds_alternative<EditingLiteral>(interaction)) return ui::CursorShape::ResizeHorizontal;
  return ui::CursorShape::Crosshair;
}

}  // namespace glint::nodes
