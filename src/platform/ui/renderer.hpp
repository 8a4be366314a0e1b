#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/context.hpp"
#include "platform/text/text_engine.hpp"
#include "platform/ui/draw_list.hpp"
#include "platform/ui/shader_primitive.hpp"

namespace glint::ui {

// The 2D batch renderer: rounded rectangles (solid or gradient fill, inner border), circles and
// glyph quads from the text atlas, all in one instanced pipeline whose fragment shader computes
// the coverage of each shape analytically (antialiased edges without multisampling). A draw list
// is drawn in order; each shader primitive splits it, so that its own passes land between the
// items below and above it. GPU buffers and the atlas texture grow when needed and are reused
// afterwards.
class Renderer {
 public:
  Renderer(std::shared_ptr<const gpu::Context> gpu, WGPUTextureFormat format,
           text::TextEngine& text, bool antialiasing = true);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears the target to `clear` and draws the list into it. The target is width × height
  // physical pixels; the list is in logical pixels, scale_factor physical pixels each.
  void render(const DrawList& list, WGPUTextureView target, uint32_t width, uint32_t height,
              float scale_factor, Color clear);

  WGPUTextureFormat format() const { return format_; }
  PipelineStorage& storage() { return storage_; }
  // How many times the instance buffer and the atlas texture were (re)created, for checking
  // that steady frames allocate nothing.
  uint32_t gpu_allocations() const { return allocations_; }

  struct Instance {
    float rect[4];       // x, y, width, height, physical pixels
    float clip[4];       // left, top, right, bottom, physical pixels
    float color[4];      // fill (the gradient's start) or glyph colour
    float color_end[4];  // the gradient's end colour
    float gradient[4];   // start x, y, end x, y, physical pixels
    float border[4];     // border colour
    float params[4];     // radius, border width, kind (0 shape, 1 glyph), unused
    float texels[4];     // glyph: atlas x, y, width, height in texels
  };

 private:
  struct Segment {
    uint32_t first = 0;
    uint32_t count = 0;
    const CustomItem* custom = nullptr;  // set: this segment is a primitive, not instances
  };
  void build(const DrawList& list, float scale);
  void upload_atlas();
  void ensure_instance_capacity(std::size_t count);

  std::shared_ptr<const gpu::Context> gpu_;
  WGPUTextureFormat format_;
  text::TextEngine& text_;
  bool antialiasing_;
  bool srgb_target_;
  gpu::ShaderModule module_;
  gpu::BindGroupLayout layout_;
  gpu::PipelineLayout pipeline_layout_;
  gpu::RenderPipeline pipeline_;
  gpu::Buffer globals_;
  gpu::Sampler sampler_;
  gpu::Texture atlas_texture_;
  gpu::TextureView atlas_view_;
  gpu::BindGroup bind_group_;
  uint64_t atlas_generation_ = ~uint64_t(0);
  gpu::Buffer instances_;
  std::size_t instance_capacity_ = 0;
  uint32_t allocations_ = 0;
  PipelineStorage storage_;

  std::vector<Instance> batch_;
  std::vector<Segment> segments_;
  std::vector<text::GlyphQuad> quads_;
};

}  // namespace glint::ui
