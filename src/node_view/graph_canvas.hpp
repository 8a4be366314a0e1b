#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/vec2.hpp"
#include "nodes/editor/animated_editor.hpp"
#include "nodes/editor/editor_interaction.hpp"
#include "nodes/editor/node_editor.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "platform/ui/widgets/canvas.hpp"

namespace glint::nodes {

// What the canvas reports: an editor event, or one of the commands of its own keys. The
// application it is placed in maps them into its own messages.
namespace canvas {
// Key "t": a text at this position (pixels from the canvas's top-left corner).
struct AddText {
  Vec2 position;
};
// Key "g": a goal at this offset (canvas heights, y up from the canvas's bottom edge).
struct CreateGoal {
  Vec2 offset;
};
}  // namespace canvas
using CanvasMessage = std::variant<EditorEvent, canvas::AddText, canvas::CreateGoal>;

// How the literal label of one socket is drawn while the pointer works on that socket.
enum class LabelTreatment : std::uint8_t {
  Emphasised,  // bold: its bubble is hovered or dragged
  Hidden,      // a link is being dragged onto or out of the socket
};

struct LabelTarget {
  NodeIndex node = no_index;
  std::size_t socket = 0;
  LabelTreatment treatment = LabelTreatment::Emphasised;
  bool operator==(const LabelTarget&) const = default;
};

// The socket whose label the interaction singles out, if any.
std::optional<LabelTarget> label_target(const InteractionState& interaction);

// A literal as its label shows it: exactly two decimals ("1.00", "-0.50").
std::string format_literal(float value);

// The literal labels of the unlinked input sockets of every live node (node index order, then
// socket order), each right-aligned and vertically centred just left of its socket, on a canvas
// frame of `frame_size` pixels.
std::vector<ui::CanvasText> node_labels(const NodeEditor& editor, ui::Size frame_size,
                                        std::optional<LabelTarget> target);

// A kind's name and description in a dark box that hangs to the right of `anchor` (frame pixels):
// the name stands on the anchor's line, the description hangs below it. The box is 500 pixels
// wide, narrowing down to 300 near the frame's right edge; it never crosses the frame's edges:
// where it does not fit right of the anchor it hangs left of it, and near the top or bottom edge
// it moves down or up, its texts with it.
void help_box(ui::Frame& frame, Vec2 anchor, ShaderFunction kind);

// The flat overlay of the node view and its input: draws the literal labels, the help of the
// hovered node or menu entry, the menu strip while a node is dragged, the selection rectangle,
// the editor's error and the timed texts; turns pointer and keys over the canvas into messages;
// picks the cursor from the editor's interaction. It reads the editor, which must outlive it (the
// view is rebuilt from the application state for every frame), and keeps nothing of its own.
class GraphCanvas final : public ui::CanvasProgram<CanvasMessage> {
 public:
  explicit GraphCanvas(const AnimatedEditor& editor) : editor_(&editor) {}

  std::vector<ui::Geometry> draw(ui::Context& ctx, ui::Rectangle bounds,
                                 ui::Cursor cursor) const override;
  void paint(ui::Frame& frame, ui::Rectangle bounds, ui::Cursor cursor) const override;
  std::optional<CanvasMessage> update(const ui::Event& event, ui::Rectangle bounds,
                                      ui::Cursor cursor) override;
  ui::CursorShape mouse_interaction(ui::Rectangle bounds, ui::Cursor cursor) const override;

 private:
  const AnimatedEditor* editor_;
};

}  // namespace glint::nodes
