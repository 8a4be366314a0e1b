/*
 * Test helpers for drawing one intro frame offscreen. bind_positions shares one loaded set of
 * character bind positions across all callers. draw_frame copies the primitive, prepares the copy,
 * clears a new target, renders the copy into it within the clip and reads the pixels back.
 */
#include "intro_frame.hpp"

#include "character/skeleton.hpp"
#include "platform/gpu/gpu_fixture.hpp"

namespace glint::intro::testing {

const BindPositions& bind_positions() {
  // A function-local static, so it is loaded on the first call and every later call returns the
  // same object; the language makes that first initialisation run once even under concurrent
  // calls.
  static const BindPositions bind = load_character_bind_positions();
  return bind;
}

gpu::Image draw_frame(const gpu::Context& context, ui::PipelineStorage& storage,
                      const Primitive& primitive, std::uint32_t width, std::uint32_t height,
                      ui::ClipBounds clip, WGPUColor clear) {
  gpu::OffscreenTarget target =
      gpu::create_offscreen_target(context, width, height, frame_format, "Intro Test Frame");
  // Only the copy is prepared, which leaves the caller's const primitive untouched; prepare must
  // run before render, and both use the same storage.
  Primitive frame = primitive;
  frame.prepare(ui::PrepareInput{context, context.device(), context.queue(), frame_format, storage,
                                 primitive.bounds, ui::Viewport{width, height, 1.0f}});
  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context.device(), nullptr));
  // The clear runs before the render, so pixels outside `clip` keep the clear colour.
  gpu::testing::clear_pass(encoder.get(), target.view.get(), clear, "Intro Test Clear");
  frame.render(ui::RenderInput{encoder.get(), storage, target.view.get(), clip});
  gpu::submit(context, std::move(encoder));
  return gpu::read_texture(context, target.texture.get());
}

}  // namespace glint::intro::testing
