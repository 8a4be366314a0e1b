/*
 * Builds the fixtures for the node-view pixel tests: small editor graphs, editors around them,
 * compiled previews, offscreen frames and the graph-to-pixel mapping. A test makes a graph with
 * test_graph or one of its two fixed layouts, wraps it in an editor with test_editor (optionally
 * starting from a compiled_preview), draws the editor's primitive with render_frame and locates
 * graph points with pixel_of. render_frame clears the target to the fill, then runs the
 * primitive's prepare and render hooks, so the node image is composited over that fill.
 */
#include "node_view_frames.hpp"

#include <cmath>
#include <memory>

#include "node_view/pipeline/preview_compiler.hpp"
#include "node_view/view_mapping.hpp"
#include "nodes/support/preview_fixtures.hpp"
#include "platform/gpu/gpu_fixture.hpp"

namespace glint::nodes::testing {

EditorGraph test_graph(std::initializer_list<TestNode> nodes,
                       std::initializer_list<TestLink> links) {
  EditorGraph graph;
  for (const TestNode& given : nodes) {
    const NodeIndex n = graph.add_node(given.kind, given.position.x, given.position.y);
    EditorNode& node = *graph.node(n);
    node.created = {};
    node.preview = given.preview;
    // Only the first Output node becomes the output; a later Output node leaves graph.output as it
    // is.
    if (given.kind == ShaderFunction::Output && graph.output == no_index) graph.output = n;
  }
  for (const TestLink& link : links) {
    // A link that connect refuses ends the test run at once instead of yielding a partial graph.
    if (!graph.connect(link.from, link.to, link.socket)) std::abort();
  }
  return graph;
}

EditorGraph worked_example() {
  using F = ShaderFunction;
  // Links name nodes by their place in the list: {1, 2, 0} feeds InputX into Sin's socket 0, and
  // {2, 0, 0} feeds Sin into Output.
  return test_graph({{F::Output, {4, 0}}, {F::InputX, {-4, 0}}, {F::Sin, {0, 0}, true}},
                    {{1, 2, 0}, {2, 0, 0}});
}

EditorGraph every_kind() {
  using F = ShaderFunction;
  return test_graph(
      {
          {F::Add, {-12, 6}},
          {F::Multiply, {-6, 6}},
          {F::Divide, {0, 6}},
          {F::Subtract, {6, 6}},
          {F::Step, {12, 6}},
          {F::Modulo, {-12, 1.5f}},
          {F::Abs, {-6, 1.5f}},
          {F::Sqrt, {0, 1.5f}},
          {F::Sin, {6, 1.5f}},
          {F::Atan2, {12, 1.5f}},
          {F::InputX, {-12, -3}, true},
          {F::InputY, {-6, -3}},
          {F::InputT, {0, -3}},
          {F::Output, {12, -3}},
          {F::LineStep, {6, -3}},
          {F::Cube, {-3, -6.5f}},
      },
      {{10, 0, 0},
       {11, 0, 1},
       {0, 6, 0},
       {6, 8, 0},
       {8, 13, 0},
       {12, 14, 1},
       {10, 15, 0},
       {1, 2, 0},
       {3, 4, 1}});
}

std::shared_ptr<const PreviewShader> compiled_preview(const gpu::Context& context,
                                                      const EditorGraph& graph,
                                                      std::chrono::steady_clock::time_point id) {
  // The test's context outlives every preview; the compiler's pointer owns nothing.
  const auto compiler =
      gpu_preview_compiler(std::shared_ptr<const gpu::Context>(std::shared_ptr<void>(), &context));
  return std::make_shared<const PreviewShader>(initial_preview_shader(*compiler, graph, id));
}

NodeEditor test_editor(EditorGraph graph, std::shared_ptr<const PreviewShader> preview) {
  // With no preview given, the editor starts from an empty PreviewShader.
  return NodeEditor(std::move(graph), preview ? *preview : PreviewShader{},
                    std::make_shared<glint::testing::CountingPreviewCompiler>());
}

gpu::Image render_frame(const gpu::Context& context, ui::PipelineStorage& storage,
                        GraphPrimitive& primitive, const Frame& frame) {
  const auto [width, height] = frame.frame_size;
  gpu::OffscreenTarget target = gpu::create_offscreen_target(context, width, height, frame.format);
  ui::ClipBounds clip = frame.clip;
  // A clip with zero width or height means the whole frame: a default Frame of 320 by 180 is
  // blitted into {0, 0, 320, 180}.
  if (clip.width == 0 || clip.height == 0) clip = {0, 0, width, height};

  // Both hooks get the same storage, so render and the tests can find the pipeline that prepare
  // set up there.
  primitive.prepare(ui::PrepareInput{context, context.device(), context.queue(), target.format,
                                     storage, frame.bounds,
                                     ui::Viewport{width, height, frame.scale}});
  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context.device(), nullptr));
  // The clear is recorded before the primitive's render on the same encoder, so every pixel the
  // primitive leaves alone keeps the fill.
  gpu::testing::clear_pass(encoder.get(), target.view.get(), frame.fill, "Test Fill Pass");
  primitive.render(ui::RenderInput{encoder.get(), storage, target.view.get(), clip});
  gpu::submit(context, std::move(encoder));
  return gpu::read_texture(context, target.texture.get());
}

std::array<int, 2> pixel_of(const NodeEditor& editor, Vec2 point, ui::Rectangle bounds,
                            float scale) {
  const Vec2 size{bounds.width * scale, bounds.height * scale};
  // For bounds {40, 20, 160, 90} at scale 1 the centre is (120, 65), where the graph's origin
  // lands.
  const Vec2 centre{(bounds.x + bounds.width / 2) * scale, (bounds.y + bounds.height / 2) * scale};
  const Vec2 p = animated_view_pixel(editor, point, size, centre);
  // Flooring rather than truncating maps points just left of or above the frame to -1, which at()
  // reads as off the image.
  return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
}

}  // namespace glint::nodes::testing
