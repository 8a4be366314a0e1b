/*
 * Builds a real preview on a GPU device from a graph that links input x to the output. It then
 * hovers the input node and deletes it through handle_event. The removal must compile a new device
 * shader with version count 1 and leave no error.
 */
#include "nodes/editor/preview_builder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "nodes/editor/editor_interaction.hpp"
#include "nodes/editor/view_coordinates.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/gpu_fixture.hpp"

namespace glint {
namespace {

using gpu::testing::GpuTest;

struct PreviewBuilderTest : GpuTest {};

TEST_F(PreviewBuilderTest, StructuralEditsRebuildThePreviewOnTheDevice) {
  EditorGraph graph;
  graph.output = graph.add_node(ShaderFunction::Output, 0.0f, 0.0f);
  const NodeIndex x = graph.add_node(ShaderFunction::InputX, -4.0f, 0.0f);
  ASSERT_TRUE(graph.connect(x, graph.output, 0));
  const auto boot = std::chrono::steady_clock::now();
  auto initial = initial_preview_shader(context(), graph, boot);
  ASSERT_TRUE(initial->shader);
  // The editor uses the GPU preview builder, so each structural edit compiles on the device.
  NodeEditor editor(std::move(graph), initial, gpu_preview_builder(context()));
  editor.zoom = 4.0f;

  // Hover the input node and delete it: the preview follows.
  const float aspect = 0.5f;
  // At zoom 4 with no pan, graph (-4, 0) gives ndc (-1, 0), which is canvas (0, -1).
  const Vec2 ndc = graph_to_ndc({-4.0f, 0.0f}, editor.pan, editor.zoom, aspect);
  handle_event(editor, PointerMoved{true, {(ndc.x + 1.0f) / aspect, ndc.y - 1.0f}, aspect});
  ASSERT_EQ(handle_event(editor, DeletePressed{}), EditorChange(RemoveNode{x}));
  EXPECT_NE(editor.preview_shader, initial);
  // The first rebuild after boot carries count 1.
  EXPECT_EQ(editor.preview_shader->version, (ShaderVersion{boot, 1}));
  EXPECT_TRUE(editor.preview_shader->shader);
  EXPECT_EQ(editor.error, std::nullopt);
}

}  // namespace
}  // namespace glint
