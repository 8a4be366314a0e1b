/*
 * Helpers for scene tests: they compile a graph holding only an output node, draw one primitive
 * offscreen through a scene pipeline and read the pixels back, and compare pixels with the
 * background colour.
 */
#include "scene_frame.hpp"

#include <cstdlib>

#include "nodes/graph/graph_compiler.hpp"
#include "platform/gpu/gpu_fixture.hpp"

namespace glint::scene::testing {

std::string constant_code() {
  EditorGraph g;
  g.output = g.add_node(ShaderFunction::Output, 0, 0);
  return compile_graph(g).shader;
}

gpu::Image draw_frame(const gpu::Context& context, ScenePipeline& pipeline,
                      const Primitive& primitive, std::uint32_t width, std::uint32_t height,
                      ui::Rectangle bounds, ui::ClipBounds clip, WGPUColor clear) {
  gpu::OffscreenTarget target =
      gpu::create_offscreen_target(context, width, height, frame_format, "Scene Test Frame");
  // The pipeline is prepared for this primitive and bounds before any commands are recorded. The
  // clear pass is encoded before render so the primitive draws over the cleared target.
  pipeline.prepare(primitive, context, bounds);
  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context.device(), nullptr));
  gpu::testing::clear_pass(encoder.get(), target.view.get(), clear, "Scene Test Clear");
  pipeline.render(encoder.get(), target.view.get(), clip);
  gpu::submit(context, std::move(encoder));
  // Reading back only after submission means the texture holds the finished frame.
  return gpu::read_texture(context, target.texture.get());
}

gpu::Image draw_frame(const gpu::Context& context, ScenePipeline& pipeline,
                      const Primitive& primitive, std::uint32_t width, std::uint32_t height) {
  // Bounds span the target in floats, the clip covers the same area in whole pixels, and the clear
  // colour keeps its opaque black default.
  return draw_frame(context, pipeline, primitive, width, height,
                    ui::Rectangle{0, 0, float(width), float(height)},
                    ui::ClipBounds{0, 0, width, height});
}

bool inked(const Rgba& pixel, int tolerance) {
  // Alpha is never compared. With the default tolerance 2, {10, 7, 13} differs by 3 in red and
  // counts as inked.
  for (int k = 0; k < 3; ++k)
    if (std::abs(int(pixel[k]) - int(background_rgba[k])) > tolerance) return true;
  return false;
}

}  // namespace glint::scene::testing
