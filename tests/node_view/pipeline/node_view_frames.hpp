#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "core/vec2.hpp"
#include "node_view/pipeline/graph_primitive.hpp"
#include "nodes/editor/node_editor.hpp"
#include "platform/gpu/context.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/ui/shader_primitive.hpp"

namespace glint::nodes::testing {

// A node of a test graph: its kind, place and whether its preview is on.
struct TestNode {
  ShaderFunction kind;
  Vec2 position;
  bool preview = false;
};
// A link of a test graph: node indices (in the order the nodes are given) and the target's socket.
struct TestLink {
  NodeIndex from;
  NodeIndex to;
  std::uint32_t socket;
};

// An editor graph of the given nodes and links whose nodes appeared long ago (every preview
// animation has finished). The first `Output` node is the output.
EditorGraph test_graph(std::initializer_list<TestNode> nodes,
                       std::initializer_list<TestLink> links);

// The worked example of the compiler: Output, InputX and Sin, linked InputX → Sin → Output, in
// a row, the Sin node's preview open.
EditorGraph worked_example();
// One node of every kind in a grid, a few links, and one open preview (on the InputX node).
EditorGraph every_kind();

// The preview program of the graph compiled on the context's device, as made at boot.
std::shared_ptr<const PreviewShader> compiled_preview(const gpu::Context& context,
                                                      const EditorGraph& graph,
                                                      std::chrono::steady_clock::time_point id);

// An editor of the graph that starts with `preview` (none compiled when absent) and whose
// rebuilds compile nothing, at zoom 10 and no pan.
NodeEditor test_editor(EditorGraph graph, std::shared_ptr<const PreviewShader> preview = nullptr);

// Runs the primitive's two toolkit hooks into a frame of `frame_size` physical pixels that
// holds `fill` everywhere, for a widget of `bounds` logical pixels at `scale`, blitted into
// `clip` (physical pixels; the whole frame when empty), and reads the frame back.
struct Frame {
  std::array<std::uint32_t, 2> frame_size{320, 180};
  ui::Rectangle bounds{0, 0, 320, 180};
  float scale = 1.0f;
  ui::ClipBounds clip{};
  WGPUColor fill{0, 0, 0, 0};
  // The window's surfaces are sRGB where the device offers it, and so is the frame here.
  WGPUTextureFormat format = WGPUTextureFormat::RGBA8UnormSrgb;
};
gpu::Image render_frame(const gpu::Context& context, ui::PipelineStorage& storage,
                        GraphPrimitive& primitive, const Frame& frame);

// The pixel at which a graph point is drawn in a widget of `bounds` (logical pixels) at `scale`.
std::array<int, 2> pixel_of(const NodeEditor& editor, Vec2 point, ui::Rectangle bounds,
                            float scale = 1.0f);

}  // namespace glint::nodes::testing
