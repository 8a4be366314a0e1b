/*
 * Tests ModelBuffers on the shared context. They check the sizes and index count of the buffers it
 * makes from a model or from a vertex span with indices, and that the model is left intact. They
 * also check that the buffers draw as given, that writes to them fail with an error naming the
 * label and CopyDst, that empty indices draw nothing, and how the buffers print. Drawing uses a
 * fixture method with its own vertex-buffer pipeline, because render_offscreen binds no vertex
 * buffers.
 */
#include "platform/gpu/model_buffers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/wgsl.hpp"

namespace glint::gpu {
namespace {

// A 40-byte vertex: position, normal, RGBA colour.
struct Vertex40 {
  float position[3];
  float normal[3];
  float colour[4];
};
// Three floats, three floats and four floats with no padding give 40 bytes; the vertex layout
// below relies on offsets 0, 12 and 24 and a stride of 40.
static_assert(sizeof(Vertex40) == 40);

// A 60-byte vertex: position, normal, colour, morph position, morph normal.
struct Vertex60 {
  float position[3];
  float normal[3];
  float colour[3];
  float morph_position[3];
  float morph_normal[3];
};
// Five groups of three floats give 60 bytes, so three vertices come to 180.
static_assert(sizeof(Vertex60) == 60);

struct TestModel {
  std::vector<Vertex40> vertices;
  std::vector<uint32_t> indices;
};

// A quad over the left half of clip space, in red, as two triangles.
TestModel left_half_quad() {
  // Every vertex has depth 0.5 and opaque red colour, so each covered pixel reads exactly 255, 0,
  // 0, 255.
  auto v = [](float x, float y) { return Vertex40{{x, y, 0.5f}, {0, 0, 1}, {1, 0, 0, 1}}; };
  // The indices 0,1,2 and 0,2,3 split the quad along its diagonal. It spans clip x from -1 to 0.
  return {{v(-1, -1), v(0, -1), v(0, 1), v(-1, 1)}, {0, 1, 2, 0, 2, 3}};
}

class ModelBuffersTest : public testing::GpuTest {
 protected:
  // Draws the model's buffers the conventional way into a cleared 8×2 target.
  Image draw(const ModelBuffers& model) {
    const Context& ctx = context();
    ShaderModule module = testing::compile_or_fail(ctx, R"(
struct VertexIn {
  @location(0) position: vec3<f32>,
  @location(1) normal: vec3<f32>,
  @location(2) colour: vec4<f32>,
}
struct VertexOut { @builtin(position) clip: vec4<f32>, @location(0) colour: vec4<f32> }
@vertex fn vs_main(v: VertexIn) -> VertexOut { return VertexOut(vec4(v.position, 1.0), v.colour); }
@fragment fn fs_main(v: VertexOut) -> @location(0) vec4<f32> { return v.colour; }
)");
    WGPUVertexAttribute attributes[] = {
        {.format = WGPUVertexFormat::Float32x3, .offset = 0, .shaderLocation = 0},
        {.format = WGPUVertexFormat::Float32x3, .offset = 12, .shaderLocation = 1},
        {.format = WGPUVertexFormat::Float32x4, .offset = 24, .shaderLocation = 2}};
    WGPUVertexBufferLayout layout{.stepMode = WGPUVertexStepMode::Vertex,
                                  .arrayStride = sizeof(Vertex40),
                                  .attributeCount = 3,
                                  .attributes = attributes};
    // On an 8-wide target the pixel centres map to clip x = (x + 0.5) / 4 - 1: column 3 gives
    // -0.125 and is covered, while column 4 gives 0.125 and is not.
    OffscreenTarget target = create_offscreen_target(ctx, 8, 2);
    WGPUColorTargetState colour{.format = target.format};
    WGPUFragmentState fragment{.module = module.get(),
                               .entryPoint = to_wgpu("fs_main"),
                               .targetCount = 1,
                               .targets = &colour};
    // No layout is given and the shader declares no bindings, so no bind groups are set.
    WGPURenderPipelineDescriptor descriptor{
        .vertex = {.module = module.get(),
                   .entryPoint = to_wgpu("vs_main"),
                   .bufferCount = 1,
                   .buffers = &layout},
        .primitive = {.topology = WGPUPrimitiveTopology::TriangleList},
        .fragment = &fragment};
    RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(ctx.device(), &descriptor));
    CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(ctx.device(), nullptr));
    WGPURenderPassColorAttachment attachment{.view = target.view.get(),
                                             .loadOp = WGPULoadOp::Clear,
                                             .storeOp = WGPUStoreOp::Store,
                                             .clearValue = {0, 0, 1, 1}};
    WGPURenderPassDescriptor pass_descriptor{.colorAttachmentCount = 1,
                                             .colorAttachments = &attachment};
    RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
    wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
    // UINT64_MAX as size binds each buffer from offset 0 to its end.
    wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, model.vertex_buffer.get(), 0, UINT64_MAX);
    wgpuRenderPassEncoderSetIndexBuffer(pass.get(), model.index_buffer.get(),
                                        WGPUIndexFormat::Uint32, 0, UINT64_MAX);
    // The index count comes from the ModelBuffers, so a count of zero leaves only the clear
    // colour.
    wgpuRenderPassEncoderDrawIndexed(pass.get(), model.indices, 1, 0, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
    pass.reset();
    submit(ctx, std::move(encoder));
    return read_texture(ctx, target.texture.get());
  }
};

constexpr std::array<uint8_t, 4> kRed{255, 0, 0, 255};
constexpr std::array<uint8_t, 4> kBlue{0, 0, 255, 255};

TEST_F(ModelBuffersTest, DrawsTheVerticesAndIndicesAsGiven) {
  TestModel model = left_half_quad();
  ModelBuffers buffers = ModelBuffers::create(model, context().device(), "Quad");
  EXPECT_EQ(buffers.indices, 6u);
  // 4 vertices × 40 bytes = 160, and 6 indices × 4 bytes = 24.
  EXPECT_EQ(wgpuBufferGetSize(buffers.vertex_buffer.get()), 4 * sizeof(Vertex40));
  EXPECT_EQ(wgpuBufferGetSize(buffers.index_buffer.get()), 6 * sizeof(uint32_t));
  // The model is only read.
  EXPECT_EQ(model.vertices.size(), 4u);
  EXPECT_EQ(model.indices.size(), 6u);

  Image image = draw(buffers);
  for (uint32_t x = 0; x < 8; ++x) {
    // Row 1 is checked: columns 0 to 3 are red and 4 to 7 are the blue clear colour.
    EXPECT_EQ(image.pixel(x, 1), x < 4 ? kRed : kBlue) << x;
  }
}

TEST_F(ModelBuffersTest, BuffersAreLabelledAndNeverWritable) {
  const Context& ctx = context();
  TestModel model = left_half_quad();
  ModelBuffers buffers = ModelBuffers::create(model, ctx.device(), "Node Body");
  struct Case {
    WGPUBuffer buffer;
    std::string_view label;
  };
  // The expected labels are the given name plus " Vertex Buffer" or " Index Buffer", quoted as
  // they appear in the error text.
  for (const Case& c : {Case{buffers.vertex_buffer.get(), "\"Node Body Vertex Buffer\""},
                        Case{buffers.index_buffer.get(), "\"Node Body Index Buffer\""}}) {
    uint32_t word = 0;
    push_error_scope(ctx);
    // A queue write needs CopyDst usage. The error scope captures the resulting validation error,
    // so it is not left uncaptured for TearDown to count.
    wgpuQueueWriteBuffer(ctx.queue(), c.buffer, 0, &word, sizeof(word));
    std::optional<std::string> error = pop_error_scope(ctx);
    ASSERT_TRUE(error.has_value()) << c.label;
    EXPECT_NE(error->find(c.label), std::string::npos) << *error;
    EXPECT_NE(error->find("CopyDst"), std::string::npos) << *error;
  }
}

TEST_F(ModelBuffersTest, SixtyByteVerticesKeepTheirLayout) {
  std::vector<Vertex60> vertices(3);
  // Only the last float of each vertex is set, and only the sizes are checked.
  for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i].morph_normal[2] = float(i);
  std::vector<uint32_t> indices{2, 1, 0};
  ModelBuffers buffers = ModelBuffers::create(
      context().device(), std::span<const Vertex60>(vertices), indices, "Node Preview Tray");
  EXPECT_EQ(buffers.indices, 3u);
  // 3 × 60 = 180 bytes: the span's own 60-byte stride is kept as it is.
  EXPECT_EQ(wgpuBufferGetSize(buffers.vertex_buffer.get()), 180u);
}

TEST_F(ModelBuffersTest, NoIndicesDrawsNothing) {
  TestModel model = left_half_quad();
  model.indices.clear();
  ModelBuffers buffers = ModelBuffers::create(model, context().device(), "Empty");
  EXPECT_EQ(buffers.indices, 0u);
  Image image = draw(buffers);
  // Row 0 is entirely the clear colour.
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(image.pixel(x, 0), kBlue) << x;
}

TEST_F(ModelBuffersTest, PrintsItsNameAndFieldsInOrder) {
  TestModel model = left_half_quad();
  ModelBuffers buffers = ModelBuffers::create(model, context().device(), "Quad");
  std::ostringstream out;
  out << buffers;
  // Handle values differ from run to run, so the regex accepts any lowercase hexadecimal pointer.
  EXPECT_THAT(out.str(),
              ::testing::MatchesRegex(R"(ModelBuffers \{ vertex_buffer: Buffer\(0x[0-9a-f]+\), )"
                                      R"(index_buffer: Buffer\(0x[0-9a-f]+\), indices: 6 \})"));
}

}  // namespace
}  // namespace glint::gpu
