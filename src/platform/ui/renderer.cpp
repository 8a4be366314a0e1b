/*
 * Turns a draw list into GPU work for one instanced pipeline. The constructor compiles the WGSL
 * shader, builds the bind group layout, pipeline, globals buffer and atlas sampler, then uploads
 * the atlas so that a bind group exists. Each render call first converts the list into instances
 * in physical pixels, split into segments by custom primitives (build). It then uploads atlas
 * changes, writes the globals and instances, lets every primitive prepare, and encodes one pass
 * per instance segment with primitive renders between them. Only the first pass clears the target,
 * and the batch, segment and quad vectors keep their storage from frame to frame.
 */
#include "platform/ui/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fatal.hpp"
#include "platform/gpu/wgsl.hpp"
#include "platform/ui/shaders.hpp"

namespace glint::ui {
namespace {

// True only for the two 8-bit sRGB formats; this sets the shader's srgb flag and whether the clear
// colour is decoded to linear.
bool is_srgb(WGPUTextureFormat f) {
  return f == WGPUTextureFormat::RGBA8UnormSrgb || f == WGPUTextureFormat::BGRA8UnormSrgb;
}

void put(float (&dst)[4], float a, float b, float c, float d) {
  dst[0] = a;
  dst[1] = b;
  dst[2] = c;
  dst[3] = d;
}
void put(float (&dst)[4], const Color& c) { put(dst, c.r, c.g, c.b, c.a); }

// Spans must be sorted by begin and must not overlap for upper_bound to work. It finds the last
// span starting at or before the byte. With spans [0,5) red and [8,12) blue, byte 9 gives blue,
// while byte 6 lands on [0,5), fails 6 < 5 and gives the fallback.
Color span_color(const std::vector<ColorSpan>& spans, uint32_t byte, Color fallback) {
  auto it = std::upper_bound(spans.begin(), spans.end(), byte,
                             [](uint32_t b, const ColorSpan& s) { return b < s.begin; });
  if (it == spans.begin()) return fallback;
  --it;
  return byte < it->end ? it->color : fallback;
}

// Written whole into the uniform buffer at binding 0, 16 bytes; the flags are passed as 0 or 1
// floats.
struct Globals {
  float viewport[2];
  float antialias;
  float srgb;
};

}  // namespace

Renderer::Renderer(std::shared_ptr<const gpu::Context> gpu, WGPUTextureFormat format,
                   text::TextEngine& text, bool antialiasing)
    : gpu_(std::move(gpu)),
      format_(format),
      text_(text),
      antialiasing_(antialiasing),
      srgb_target_(is_srgb(format)) {
  WGPUDevice device = gpu_->device();
  const std::span<const uint8_t> wgsl = shaders::renderer();
  auto module = gpu::compile_wgsl(
      *gpu_, std::string_view(reinterpret_cast<const char*>(wgsl.data()), wgsl.size()),
      "UI Shader");
  // A renderer is never left half built: a shader that fails to compile ends the program.
  if (!module) fatal("The UI shader does not compile: " + module.error());
  module_ = std::move(module).value();

  // upload_atlas builds its bind group against these three bindings, so both places must change
  // together.
  WGPUBindGroupLayoutEntry entries[3] = {
      {.binding = 0,
       .visibility = WGPUShaderStage::Vertex | WGPUShaderStage::Fragment,
       .buffer = {.type = WGPUBufferBindingType::Uniform}},
      {.binding = 1,
       .visibility = WGPUShaderStage::Fragment,
       .texture = {.sampleType = WGPUTextureSampleType::Float,
                   .viewDimension = WGPUTextureViewDimension::e2D}},
      {.binding = 2,
       .visibility = WGPUShaderStage::Fragment,
       .sampler = {.type = WGPUSamplerBindingType::Filtering}},
  };
  WGPUBindGroupLayoutDescriptor layout_descriptor{
      .label = gpu::to_wgpu("UI Bind Group Layout"), .entryCount = 3, .entries = entries};
  layout_ = gpu::BindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &layout_descriptor));
  WGPUBindGroupLayout layouts[1] = {layout_.get()};
  WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{
      .label = gpu::to_wgpu("UI Pipeline Layout"),
      .bindGroupLayoutCount = 1,
      .bindGroupLayouts = layouts};
  pipeline_layout_ =
      gpu::PipelineLayout(wgpuDeviceCreatePipelineLayout(device, &pipeline_layout_descriptor));

  // One Float32x4 per Instance field, in declaration order at 16-byte steps, on locations 0 to 7.
  // A new field in Instance needs one more attribute here.
  WGPUVertexAttribute attributes[8];
  for (uint32_t i = 0; i < 8; ++i) {
    attributes[i] = {
        .format = WGPUVertexFormat::Float32x4, .offset = uint64_t(i) * 16, .shaderLocation = i};
  }
  // Each instance is one whole shape; render draws it as a 4-vertex triangle strip, Draw(4,
  // count).
  WGPUVertexBufferLayout instance_layout{.stepMode = WGPUVertexStepMode::Instance,
                                         .arrayStride = sizeof(Instance),
                                         .attributeCount = 8,
                                         .attributes = attributes};
  // Premultiplied-alpha blending: the source colour is added as is, and the destination is scaled
  // by one minus the source alpha.
  const WGPUBlendComponent premultiplied{.operation = WGPUBlendOperation::Add,
                                         .srcFactor = WGPUBlendFactor::One,
                                         .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha};
  WGPUBlendState blend{.color = premultiplied, .alpha = premultiplied};
  WGPUColorTargetState target{.format = format, .blend = &blend};
  WGPUFragmentState fragment{.module = module_.get(),
                             .entryPoint = gpu::to_wgpu("fs_main"),
                             .targetCount = 1,
                             .targets = &target};
  WGPURenderPipelineDescriptor pipeline_descriptor{
      .label = gpu::to_wgpu("UI Render Pipeline"),
      .layout = pipeline_layout_.get(),
      .vertex = {.module = module_.get(),
                 .entryPoint = gpu::to_wgpu("vs_main"),
                 .bufferCount = 1,
                 .buffers = &instance_layout},
      .primitive = {.topology = WGPUPrimitiveTopology::TriangleStrip},
      .multisample = {},
      .fragment = &fragment};
  pipeline_ = gpu::RenderPipeline(wgpuDeviceCreateRenderPipeline(device, &pipeline_descriptor));

  WGPUBufferDescriptor globals_descriptor{
      .label = gpu::to_wgpu("UI Globals Buffer"),
      .usage = WGPUBufferUsage::Uniform | WGPUBufferUsage::CopyDst,
      .size = sizeof(Globals)};
  globals_ = gpu::Buffer(wgpuDeviceCreateBuffer(device, &globals_descriptor));
  WGPUSamplerDescriptor sampler_descriptor{.label = gpu::to_wgpu("UI Atlas Sampler")};
  sampler_ = gpu::Sampler(wgpuDeviceCreateSampler(device, &sampler_descriptor));
  // The bind group is made only in upload_atlas, so it is called here to exist before the first
  // render.
  upload_atlas();
}

Renderer::~Renderer() = default;

void Renderer::upload_atlas() {
  text::GlyphAtlas& atlas = text_.atlas();
  WGPUQueue queue = gpu_->queue();
  // atlas_generation_ starts at all ones, so the first call always takes this branch. A new
  // generation means a new texture, and the bind group must be rebuilt because it holds the old
  // view.
  if (atlas.generation() != atlas_generation_ || !atlas_texture_) {
    WGPUTextureDescriptor descriptor{
        .label = gpu::to_wgpu("UI Glyph Atlas"),
        .usage = WGPUTextureUsage::TextureBinding | WGPUTextureUsage::CopyDst,
        .size = {atlas.width(), atlas.height(), 1},
        .format = WGPUTextureFormat::R8Unorm};
    atlas_texture_ = gpu::Texture(wgpuDeviceCreateTexture(gpu_->device(), &descriptor));
    atlas_view_ = gpu::TextureView(wgpuTextureCreateView(atlas_texture_.get(), nullptr));
    WGPUBindGroupEntry entries[3] = {
        {.binding = 0, .buffer = globals_.get(), .size = sizeof(Globals)},
        {.binding = 1, .textureView = atlas_view_.get()},
        {.binding = 2, .sampler = sampler_.get()},
    };
    WGPUBindGroupDescriptor group{.label = gpu::to_wgpu("UI Bind Group"),
                                  .layout = layout_.get(),
                                  .entryCount = 3,
                                  .entries = entries};
    bind_group_ = gpu::BindGroup(wgpuDeviceCreateBindGroup(gpu_->device(), &group));
    atlas_generation_ = atlas.generation();
    ++allocations_;
    // The dirty rectangle is dropped because the full upload below already covers it.
    atlas.take_dirty();
    WGPUTexelCopyTextureInfo destination{.texture = atlas_texture_.get()};
    // R8Unorm is one byte per texel, so one row of the pixel array is exactly width bytes.
    WGPUTexelCopyBufferLayout layout{.bytesPerRow = atlas.width(), .rowsPerImage = atlas.height()};
    WGPUExtent3D extent{atlas.width(), atlas.height(), 1};
    wgpuQueueWriteTexture(queue, &destination, atlas.pixels().data(), atlas.pixels().size(),
                          &layout, &extent);
    return;
  }
  if (auto dirty = atlas.take_dirty()) {
    WGPUTexelCopyTextureInfo destination{.texture = atlas_texture_.get(),
                                         .origin = {dirty->x, dirty->y, 0}};
    // For a dirty rectangle at x=10, y=3 in a 512-wide atlas, the offset is 3*512+10 = 1546.
    // bytesPerRow stays the full atlas width, so each copied row skips the rest of the atlas row.
    const std::size_t offset = std::size_t(dirty->y) * atlas.width() + dirty->x;
    WGPUTexelCopyBufferLayout layout{.bytesPerRow = atlas.width(), .rowsPerImage = dirty->height};
    WGPUExtent3D extent{dirty->width, dirty->height, 1};
    wgpuQueueWriteTexture(queue, &destination, atlas.pixels().data() + offset,
                          atlas.pixels().size() - offset, &layout, &extent);
  }
}

// Capacity starts at 256 and doubles, so 1000 instances give 256, 512, 1024. It never shrinks, and
// a new buffer starts empty, which is fine because render writes the batch right after this call.
void Renderer::ensure_instance_capacity(std::size_t count) {
  if (count <= instance_capacity_ && instances_) return;
  std::size_t capacity = std::max<std::size_t>(instance_capacity_, 256);
  while (capacity < count) capacity *= 2;
  WGPUBufferDescriptor descriptor{.label = gpu::to_wgpu("UI Instance Buffer"),
                                  .usage = WGPUBufferUsage::Vertex | WGPUBufferUsage::CopyDst,
                                  .size = capacity * sizeof(Instance)};
  instances_ = gpu::Buffer(wgpuDeviceCreateBuffer(gpu_->device(), &descriptor));
  instance_capacity_ = capacity;
  ++allocations_;
}

// segments_ always begins with one instance segment. A custom item adds its own segment and then a
// fresh empty instance segment, so later items draw above it. Quad, custom, quad gives {0,1},
// {1,0,c} and {1,1}.
void Renderer::build(const DrawList& list, float s) {
  batch_.clear();
  segments_.clear();
  segments_.push_back({});
  auto instance_clip = [&](Instance& inst, const Rectangle& clip) {
    put(inst.clip, clip.x * s, clip.y * s, (clip.x + clip.width) * s, (clip.y + clip.height) * s);
  };
  for (const DrawItem& item : list.items()) {
    if (auto* q = std::get_if<QuadItem>(&item)) {
      // Empty clips or boxes would cover no pixel and are dropped before taking a slot.
      if (q->clip.width <= 0 || q->clip.height <= 0) continue;
      if (q->bounds.width <= 0 || q->bounds.height <= 0) continue;
      Instance inst{};
      put(inst.rect, q->bounds.x * s, q->bounds.y * s, q->bounds.width * s, q->bounds.height * s);
      instance_clip(inst, q->clip);
      if (auto* c = std::get_if<Color>(&q->fill)) {
        put(inst.color, *c);
        put(inst.color_end, *c);
      } else {
        const auto& g = std::get<LinearGradient>(q->fill);
        put(inst.color, g.from);
        put(inst.color_end, g.to);
        put(inst.gradient, g.start.x * s, g.start.y * s, g.end.x * s, g.end.y * s);
      }
      put(inst.border, q->border_color);
      // The third param, 0, marks a shape; glyphs set it to 1.
      put(inst.params, q->radius * s, q->border_width * s, 0, 0);
      batch_.push_back(inst);
      ++segments_.back().count;
    } else if (auto* t = std::get_if<TextItem>(&item)) {
      if (t->content.empty() || t->clip.width <= 0 || t->clip.height <= 0) continue;
      if (!(t->scale > 0) || !std::isfinite(t->scale)) continue;
      // A scaled text is laid out at its own size, in its own pixels (the window's divided by its
      // scale), and rasterised and snapped at the physical pixels those stand for.
      const float k = t->scale;
      const float ps = s * k;
      quads_.clear();
      // The text engine returns quads in the text's own pixels. With s=2, k=1.5 and anchor x 30,
      // layout runs at 20 with ps=3, and 20*3 = 60 physical pixels, which matches 30 logical
      // pixels at scale 2.
      text_.append_quads(t->content, t->style, t->anchor.x / k, t->anchor.y / k, ps, quads_);
      for (const text::GlyphQuad& g : quads_) {
        Instance inst{};
        put(inst.rect, g.screen.x * ps, g.screen.y * ps, g.screen.width * ps, g.screen.height * ps);
        instance_clip(inst, t->clip);
        // g.cluster is a byte offset into the content, looked up against the byte ranges of the
        // spans.
        put(inst.color, span_color(t->spans, g.cluster, t->color));
        put(inst.params, 0, 0, 1, 0);
        put(inst.texels, g.texels.x, g.texels.y, g.texels.width, g.texels.height);
        batch_.push_back(inst);
        ++segments_.back().count;
      }
    } else if (auto* c = std::get_if<CustomItem>(&item)) {
      // The primitive's segment records how many instances come before it but holds none of its
      // own.
      segments_.push_back({uint32_t(batch_.size()), 0, c});
      segments_.push_back({uint32_t(batch_.size()), 0, nullptr});
    }
  }
}

void Renderer::render(const DrawList& list, WGPUTextureView target, uint32_t width, uint32_t height,
                      float scale_factor, Color clear) {
  // A zero-sized target returns before any build, upload or GPU call.
  if (width == 0 || height == 0) return;
  // Glyph quads refer to atlas places; when the atlas was cleared while they were made, they are
  // made again against the new contents.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint64_t generation = text_.atlas().generation();
    build(list, scale_factor);
    // The loop runs at most two builds and stops as soon as the generation held still during one.
    if (text_.atlas().generation() == generation) break;
  }
  // This runs after build, so glyphs rasterised while making the quads reach the texture before
  // the draw.
  upload_atlas();
  text_.end_frame();

  WGPUQueue queue = gpu_->queue();
  Globals globals{
      {float(width), float(height)}, antialiasing_ ? 1.0f : 0.0f, srgb_target_ ? 1.0f : 0.0f};
  wgpuQueueWriteBuffer(queue, globals_.get(), 0, &globals, sizeof globals);
  // With no instances the buffer may not exist, but every pass then has count 0 and never binds
  // it.
  if (!batch_.empty()) {
    ensure_instance_capacity(batch_.size());
    wgpuQueueWriteBuffer(queue, instances_.get(), 0, batch_.data(),
                         batch_.size() * sizeof(Instance));
  }

  const Viewport viewport{width, height, scale_factor};
  // Rounds the visible part of the primitive to whole physical pixels, clamped to the target. With
  // x 10.3, width 20 and scale 2, the edges are round(20.6)=21 and round(60.6)=61, so the width is
  // 40. An edge pair that collapses or inverts gives width 0.
  auto physical_clip = [&](const CustomItem& c) {
    Rectangle r = c.clip.intersection(c.bounds);
    auto edge = [&](float v, uint32_t limit) {
      return uint32_t(std::clamp(std::round(v * scale_factor), 0.0f, float(limit)));
    };
    uint32_t x0 = edge(r.x, width), y0 = edge(r.y, height);
    uint32_t x1 = edge(r.x + r.width, width), y1 = edge(r.y + r.height, height);
    return ClipBounds{x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  };
  // Every primitive prepares before the encoder exists, so its queue writes come before the single
  // submit.
  for (const Segment& seg : segments_) {
    if (seg.custom == nullptr) continue;
    seg.custom->primitive->prepare(PrepareInput{*gpu_, gpu_->device(), queue, format_, storage_,
                                                seg.custom->bounds, viewport});
  }

  gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu_->device(), nullptr));
  bool cleared = false;
  auto instance_pass = [&](const Segment& seg) {
    WGPURenderPassColorAttachment attachment{
        .view = target,
        .loadOp = cleared ? WGPULoadOp::Load : WGPULoadOp::Clear,
        .storeOp = WGPUStoreOp::Store,
        .clearValue = {clear.r, clear.g, clear.b, clear.a}};
    // The target encodes on store, so the clear colour is decoded to linear first and comes out as
    // the requested colour. For example 0.5 becomes about 0.214; alpha stays linear.
    if (srgb_target_ && !cleared) {
      auto decode = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      };
      attachment.clearValue = {decode(clear.r), decode(clear.g), decode(clear.b), clear.a};
    }
    WGPURenderPassDescriptor descriptor{.label = gpu::to_wgpu("UI Render Pass"),
                                        .colorAttachmentCount = 1,
                                        .colorAttachments = &attachment};
    gpu::RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &descriptor));
    // A pass with no instances still runs, because it may be the one that clears.
    if (seg.count > 0) {
      wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline_.get());
      wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, bind_group_.get(), 0, nullptr);
      // The buffer is bound from the segment's first instance, so the draw starts at instance 0.
      wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, instances_.get(),
                                           uint64_t(seg.first) * sizeof(Instance),
                                           uint64_t(seg.count) * sizeof(Instance));
      wgpuRenderPassEncoderDraw(pass.get(), 4, seg.count, 0, 0);
    }
    wgpuRenderPassEncoderEnd(pass.get());
    cleared = true;
  };
  for (const Segment& seg : segments_) {
    if (seg.custom != nullptr) {
      // A primitive must draw onto a cleared target, so an empty clearing pass runs first when
      // needed.
      if (!cleared) instance_pass(Segment{});
      ClipBounds clip = physical_clip(*seg.custom);
      // A primitive clipped to nothing is skipped here, though it was already prepared.
      if (clip.width == 0 || clip.height == 0) continue;
      seg.custom->primitive->render(RenderInput{encoder.get(), storage_, target, clip});
    } else if (seg.count > 0 || !cleared) {
      instance_pass(seg);
    }
  }
  // All passes and primitive renders go out in one submission.
  gpu::submit(*gpu_, std::move(encoder));
}

}  // namespace glint::ui
