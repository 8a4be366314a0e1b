// Renders the node view's pictures for the documentation through the real pipeline, offscreen:
//   node_view_screens <directory>
// writes node-view.png (every kind, links, a selected node, an open preview, a menu of three
// entries, background on) and node-view-over-scene.png (background off, over a coloured frame).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "node_view/graph_program.hpp"
#include "node_view_frames.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/headless_environment.hpp"

using namespace glint;
using namespace glint::nodes;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  gpu::testing::prepare_headless_environment();
  const std::shared_ptr<const gpu::Context> shared_context = gpu::create_headless_context();
  const gpu::Context& context = *shared_context;

  EditorGraph graph = testing::every_kind();
  auto preview = testing::compiled_preview(context, graph, std::chrono::steady_clock::now());
  NodeEditor editor = testing::test_editor(std::move(graph), preview);
  editor.zoom = 14.0f;
  editor.pan = {0.0f, 0.0f};
  editor.selection = {6};
  editor.menu = {ShaderFunction::Add, ShaderFunction::Sin, ShaderFunction::InputX};
  editor.pointer_graph = {-4.0f, 2.5f};

  const ui::Rectangle bounds{0, 0, 1280, 720};
  testing::Frame frame{.frame_size = {1280, 720}, .bounds = bounds};
  ui::PipelineStorage storage;

  GraphPrimitive primitive = draw_graph(editor, bounds, std::chrono::steady_clock::now());
  primitive.background_enabled = true;
  const gpu::Image with_background = testing::render_frame(context, storage, primitive, frame);
  if (!gpu::write_png(directory / "node-view.png", with_background)) return 1;

  primitive = draw_graph(editor, bounds, std::chrono::steady_clock::now());
  frame.fill = {0.05, 0.18, 0.32, 1.0};
  const gpu::Image over_scene = testing::render_frame(context, storage, primitive, frame);
  if (!gpu::write_png(directory / "node-view-over-scene.png", over_scene)) return 1;
  std::printf("wrote %s and %s\n", (directory / "node-view.png").c_str(),
              (directory / "node-view-over-scene.png").c_str());
  return 0;
}
