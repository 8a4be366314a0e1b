/*
 * Builds the demo's widget tree from the Demo state. Before the demo has started, view shows a
 * centred title screen. After that, a Responsive widget passes the window size to
 * letterboxed_view. It picks the intro layout while the playback position is under intro_length
 * and the editor layout from then on. It then scales that stack from production_frame into a
 * letterboxed area centred on black. Both layouts are stacks of shader and canvas widgets, and
 * canvas_message turns the graph canvas's messages into DemoMessage.
 */
#include <string>
#include <utility>

#include "core/overloaded.hpp"
#include "demo/demo.hpp"
#include "demo/settings.hpp"
#include "intro/intro_program.hpp"
#include "intro/narration_canvas.hpp"
#include "node_view/graph_canvas.hpp"
#include "node_view/graph_program.hpp"
#include "platform/ui/widgets/button.hpp"
#include "platform/ui/widgets/canvas.hpp"
#include "platform/ui/widgets/container.hpp"
#include "platform/ui/widgets/flex.hpp"
#include "platform/ui/widgets/responsive.hpp"
#include "platform/ui/widgets/scaled.hpp"
#include "platform/ui/widgets/shader.hpp"
#include "platform/ui/widgets/space.hpp"
#include "platform/ui/widgets/stack.hpp"
#include "platform/ui/widgets/text.hpp"
#include "scene/scene_program.hpp"

namespace glint::demo {
namespace {

using ui::Length;
using Text = ui::Text<DemoMessage>;
using Button = ui::Button<DemoMessage>;
using Column = ui::Column<DemoMessage>;
using Row = ui::Row<DemoMessage>;
using Stack = ui::Stack<DemoMessage>;
using Space = ui::Space<DemoMessage>;
using Container = ui::Container<DemoMessage>;

constexpr float small_text_size = 19.2f;

// What the node graph canvas reports, as the application's messages.
DemoMessage canvas_message(nodes::CanvasMessage m) {
  // std::visit runs the lambda for whichever alternative the canvas message holds: editor events
  // pass through whole, while AddText and CreateGoal keep only their position or offset.
  return std::visit(
      Overloaded{
          [](EditorEvent&& e) -> DemoMessage { return message::EditorEvent{std::move(e)}; },
          [](nodes::canvas::AddText&& t) -> DemoMessage { return message::AddText{t.position}; },
          [](nodes::canvas::CreateGoal&& g) -> DemoMessage {
            return message::CreateGoal{g.offset};
          },
      },
      std::move(m));
}

Element title_screen(const Demo& demo) {
  Column column;
  column.align_items(ui::Alignment::Center);
  column.push(Text("glintmoor").font(title_font()).size(72));
  column.push(Text("zubbit's journey").font(title_font()).size(48));
  column.push(Text("quarvel 2026 edition"));
  // Until demo.ready is set, the button has no on_press handler, so pressing it sends nothing. The
  // Space takes the place the ready caption would hold.
  if (demo.ready) {
    column.push(Button("begin").style(ui::ButtonStyle::Success).on_press(message::Begin{}));
    column.push(Text("ferrets are ready to go!").size(small_text_size));
  } else {
    column.push(Button("simulating ferrets...").style(ui::ButtonStyle::Success));
    column.push(Space());
  }
  // The label names the mode a press switches to, read from demo.fullscreen.
  column.push(Button(demo.fullscreen ? "switch to windowed" : "switch to fullscreen")
                  .style(ui::ButtonStyle::Secondary)
                  .on_press(message::ToggleFullscreen{}));
  column.push(Text("recommended 1080p").size(small_text_size));
  column.push(Button("steam page for glintmoor")
                  .style(ui::ButtonStyle::Primary)
                  .on_press(message::OpenStorePage{}));
  column.push(Button("quit").style(ui::ButtonStyle::Danger).on_press(message::Quit{}));
  return Container(std::move(column))
      .width(Length::fill())
      .height(Length::fill())
      .center()
      .style(ui::ContainerStyle::dark());
}

// How long before the scene the renderer prepares the scene and the node view.
constexpr Duration scene_preparation = Duration::from_secs(6);

Stack intro_layout(const Demo& demo, Duration t) {
  Stack stack;
  // In the intro's last seconds the scene and the node graph are there without being shown:
  // their pipelines are made and drawn ahead one by one, frame after frame, instead of all in the
  // scene's first frame.
  if (t + scene_preparation >= intro_length) {
    stack.push(ui::shader<DemoMessage>(scene::SceneProgram<DemoMessage>(demo.scene, false)));
    stack.push(ui::shader<DemoMessage>(nodes::GraphProgram<DemoMessage>(
        demo.animated_editor, &demo.look_ahead.preview_programs, false)));
  }
  stack.push(ui::shader<DemoMessage>(intro::IntroProgram<DemoMessage>(t, demo.bind_positions)));
  stack.push(ui::canvas<DemoMessage>(intro::NarrationCanvas<DemoMessage>(t)));
  return stack;
}

Stack editor_layout(const Demo& demo) {
  const AnimatedEditor& editor = demo.animated_editor;
  // The visibility history is sampled at the editor's playback time and scaled by 0.2, so a
  // visibility of 1 gives an alpha of 0.2. The same alpha sets the highlight and the text colour
  // in editor_style.
  const float alpha =
      editor.animation.shader_visibility_history.visibility_at(editor.playback_time) * 0.2f;
  Row text_column;
  // This space takes two shares of the row's width against the editor's one, which leaves the
  // editor the right-hand third.
  text_column.push(Space(Length::fill_portion(2), Length::fill()));
  text_column.push(ui::TextEditor<DemoMessage>(demo.shader_text)
                       .id("editor")
                       .line_height(1.3f)
                       .padding(ui::Padding::all(5))
                       .width(Length::fill())
                       .height(Length::fill())
                       .highlight("wgsl", ui::HighlightTheme::Base16OceanDark, alpha)
                       .style([alpha](const ui::Theme& theme, ui::EditorStatus status) {
                         return editor_style(theme, status, alpha);
                       }));
  // The stack holds the scene, the text editor, the node graph shader and then the graph canvas,
  // whose messages pass through canvas_message.
  Stack stack;
  stack.push(ui::shader<DemoMessage>(scene::SceneProgram<DemoMessage>(demo.scene)));
  stack.push(std::move(text_column).width(Length::fill()).height(Length::fill()));
  stack.push(ui::shader<DemoMessage>(
      nodes::GraphProgram<DemoMessage>(editor, &demo.look_ahead.preview_programs)));
  stack.push(
      ui::canvas<DemoMessage, nodes::CanvasMessage>(nodes::GraphCanvas(editor), canvas_message));
  return stack;
}

}  // namespace

Element Demo::view() const {
  // Before the start there is no letterbox, and the title screen fills the whole window.
  if (!started) return title_screen(*this);
  return ui::Responsive<DemoMessage>(
      [this](ui::Size size) { return letterboxed_view(*this, size); });
}

Element letterboxed_view(const Demo& demo, ui::Size size) {
  const ui::Size area = letterbox(size.width, size.height);
  const Duration t = demo.position;
  // The test is strict, so at exactly intro_length the editor layout is already shown.
  Stack production = t < intro_length ? intro_layout(demo, t) : editor_layout(demo);
  // The production is laid out at production_frame and scaled to the fixed area that letterbox
  // derives from the window size.
  return Container(ui::Scaled<DemoMessage>(std::move(production), production_frame)
                       .width(Length::fixed(area.width))
                       .height(Length::fixed(area.height)))
      .width(Length::fill())
      .height(Length::fill())
      .center()
      .style(ui::ContainerStyle::filled(ui::Color{0, 0, 0, 1}));
}

// The status is ignored: in every status the editor has no background or border, so the layers
// beneath show through, and alpha changes only the text colour.
ui::EditorStyle editor_style(const ui::Theme& theme, ui::EditorStatus, float alpha) {
  return ui::EditorStyle{.background = ui::Color::transparent(),
                         .border_width = 0,
                         .border_color = ui::Color::transparent(),
                         .border_radius = 0,
                         .text = ui::Color{1, 1, 1, alpha},
                         .selection = theme.palette.primary.weak};
}

}  // namespace glint::demo
