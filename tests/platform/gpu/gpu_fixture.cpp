/*
 * Test support for the GPU platform code, built around one headless context per test binary. That
 * context is made lazily on the pinned back end, or on the first back end that works, and every
 * fixture and helper here shares it. GpuTest compares the context's uncaptured-error count before
 * and after each test. The helpers compile WGSL, build padded uniform buffers with matching bind
 * group and pipeline layouts, and draw one pipeline into an offscreen target that is read back as
 * an Image. A test typically chains them in that order: module, buffers, layout, then groups made
 * inside a BindGroupMaker, then render_offscreen.
 */
#include "platform/gpu/gpu_fixture.hpp"

#include <cstdlib>
#include <cstring>

#include "core/fatal.hpp"
#include "platform/gpu/wgsl.hpp"

namespace glint::gpu::testing {

// Names match whole and case-sensitively, so "Vulkan" or "opengl " is an error, and "opengl"
// cannot pick the "opengles" entry because the comparison is equality, not prefix. An empty value
// gives a successful result holding an empty optional, meaning no pin rather than a failure.
Result<std::optional<WGPUBackendType>, std::string> parse_backend_pin(std::string_view value) {
  struct Name {
    std::string_view name;
    WGPUBackendType backend;
  };
  constexpr Name kNames[] = {{"vulkan", WGPUBackendType::Vulkan},
                             {"opengles", WGPUBackendType::OpenGLES},
                             {"opengl", WGPUBackendType::OpenGL}};
  if (value.empty()) return std::optional<WGPUBackendType>();
  for (const Name& n : kNames) {
    if (n.name == value) return std::optional<WGPUBackendType>(n.backend);
  }
  // For example, GLINT_GPU_BACKEND=metal gives "GLINT_GPU_BACKEND=metal names no back end (vulkan,
  // opengles or opengl)".
  return Err(std::string(kBackendVariable) + "=" + std::string(value) +
             " names no back end (vulkan, opengles or opengl)");
}

std::optional<WGPUBackendType> backend_pin() {
  const char* value = std::getenv(kBackendVariable);
  // An unset variable is treated exactly like an empty one, so both leave the back end unpinned.
  auto pin = parse_backend_pin(value != nullptr ? value : "");
  // A bad value ends the program here instead of letting the tests run on some other back end.
  if (!pin) fatal(pin.error());
  return *pin;
}

namespace {
const std::shared_ptr<const Context>& made_context() {
  // The function-local static is initialised once, on the first call, and that initialisation is
  // thread-safe by the language rules. The environment variables are set before the context is
  // created, so creation sees them.
  static const std::shared_ptr<const Context> context = [] {
    prepare_headless_environment();
    return create_headless_context(backend_pin());
  }();
  return context;
}
}  // namespace

// The copy shares ownership with the static, so a holder may keep the context alive however long
// it needs.
std::shared_ptr<const Context> shared_context_ptr() { return made_context(); }

const Context& shared_context() { return *made_context(); }

// The starting count is recorded because earlier tests in the same binary share this context, and
// errors they left must not fail this test.
void GpuTest::SetUp() { errors_before_ = context().uncaptured_error_count(); }

void GpuTest::TearDown() {
  const std::size_t count = context().uncaptured_error_count();
  std::string text;
  for (const UncapturedError& e : context().uncaptured_errors()) {
    // Only entries whose last is at least the starting count go into the message. With a start of
    // 3 and entries whose last is 2, 3 and 4, the entries with 3 and 4 are listed.
    if (e.last >= errors_before_) text += e.message + "\n";
  }
  // EXPECT rather than ASSERT, so teardown runs to its end. The text only explains the failure;
  // the verdict rests on the count.
  EXPECT_EQ(count, errors_before_) << "uncaptured GPU errors:\n" << text;
}

Image render_offscreen(const Context& context, WGPUShaderModule module, uint32_t width,
                       uint32_t height, const BindGroupMaker& make_groups,
                       WGPUPipelineLayout layout, uint32_t vertex_count, WGPUColor clear) {
  OffscreenTarget target = create_offscreen_target(context, width, height);
  // The colour target takes its format from the offscreen target, and with no blend state the
  // fragment output replaces the cleared colour.
  WGPUColorTargetState color{.format = target.format};
  WGPUFragmentState fragment{
      .module = module, .entryPoint = to_wgpu("fs_main"), .targetCount = 1, .targets = &color};
  WGPURenderPipelineDescriptor descriptor{
      .label = to_wgpu("Test Render Pipeline"),
      .layout = layout,
      .vertex = {.module = module, .entryPoint = to_wgpu("vs_main")},
      .primitive = {.topology = WGPUPrimitiveTopology::TriangleList},
      .multisample = {},
      .fragment = &fragment};
  RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(context.device(), &descriptor));
  std::vector<BindGroup> groups;
  // Groups are made only after the pipeline exists, because with an automatic layout their layouts
  // come from that pipeline.
  if (make_groups) groups = make_groups(pipeline.get());

  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context.device(), nullptr));
  WGPURenderPassColorAttachment attachment{.view = target.view.get(),
                                           .loadOp = WGPULoadOp::Clear,
                                           .storeOp = WGPUStoreOp::Store,
                                           .clearValue = clear};
  WGPURenderPassDescriptor pass_descriptor{.label = to_wgpu("Test Render Pass"),
                                           .colorAttachmentCount = 1,
                                           .colorAttachments = &attachment};
  RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
  wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // The group index is the position in the vector, and no dynamic offsets are passed.
    wgpuRenderPassEncoderSetBindGroup(pass.get(), uint32_t(i), groups[i].get(), 0, nullptr);
  }
  wgpuRenderPassEncoderDraw(pass.get(), vertex_count, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
  // The ended pass handle is released before the command encoder is moved into submit.
  pass.reset();
  submit(context, std::move(encoder));
  // The texture is read only after the submit, so the image holds the drawn frame over the clear
  // colour.
  return read_texture(context, target.texture.get());
}

void clear_pass(WGPUCommandEncoder encoder, WGPUTextureView view, WGPUColor colour,
                std::string_view label) {
  const WGPURenderPassColorAttachment attachment{.view = view,
                                                 .loadOp = WGPULoadOp::Clear,
                                                 .storeOp = WGPUStoreOp::Store,
                                                 .clearValue = colour};
  const WGPURenderPassDescriptor descriptor{
      .label = to_wgpu(label), .colorAttachmentCount = 1, .colorAttachments = &attachment};
  // Nothing is recorded between begin and end: the Clear load op and Store op alone write the
  // colour.
  RenderPassEncoder pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
  wgpuRenderPassEncoderEnd(pass.get());
}

ShaderModule compile_or_fail(const Context& context, std::string_view wgsl) {
  auto module = compile_wgsl(context, wgsl);
  if (!module) {
    ADD_FAILURE() << "WGSL did not compile: " << module.error();
    // The test is marked failed but goes on with a default-constructed module, so the compiler
    // text is reported once, here.
    return {};
  }
  return std::move(module).value();
}

Buffer uniform_buffer(const Context& context, const void* data, std::size_t size,
                      std::string_view label) {
  // The size is rounded up to a multiple of 16, and the tail stays zero from the vector's
  // value-initialisation. For example, 20 bytes become 32 with bytes 20 to 31 zero; 16 stays 16.
  std::vector<std::byte> bytes((size + 15) / 16 * 16);
  std::memcpy(bytes.data(), data, size);
  return create_buffer_with_data(context.device(), label,
                                 WGPUBufferUsage::Uniform | WGPUBufferUsage::CopyDst, bytes.data(),
                                 bytes.size());
}

UniformLayout uniform_layout(const Context& context, uint32_t count) {
  std::vector<WGPUBindGroupLayoutEntry> entries(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Binding numbers equal entry indices, which is the numbering uniform_group uses.
    entries[i] = {.binding = i,
                  .visibility = WGPUShaderStage::Vertex | WGPUShaderStage::Fragment,
                  .buffer = {.type = WGPUBufferBindingType::Uniform}};
  }
  WGPUBindGroupLayoutDescriptor group_descriptor{.label = to_wgpu("Test Uniform Layout"),
                                                 .entryCount = entries.size(),
                                                 .entries = entries.data()};
  // The group layout is returned alongside the pipeline layout because uniform_group needs it to
  // make matching groups. The raw handle is taken after reset, so it is the one layout.group owns.
  UniformLayout layout;
  layout.group.reset(wgpuDeviceCreateBindGroupLayout(context.device(), &group_descriptor));
  WGPUBindGroupLayout group = layout.group.get();
  WGPUPipelineLayoutDescriptor pipeline_descriptor{.label = to_wgpu("Test Pipeline Layout"),
                                                   .bindGroupLayoutCount = 1,
                                                   .bindGroupLayouts = &group};
  layout.pipeline.reset(wgpuDeviceCreatePipelineLayout(context.device(), &pipeline_descriptor));
  return layout;
}

BindGroup uniform_group(const Context& context, WGPUBindGroupLayout layout,
                        std::span<const WGPUBuffer> buffers) {
  std::vector<WGPUBindGroupEntry> entries(buffers.size());
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    // Binding i gets buffers[i], so the span's length should equal the count given to
    // uniform_layout.
    entries[i] = {.binding = uint32_t(i), .buffer = buffers[i]};
  }
  WGPUBindGroupDescriptor descriptor{.label = to_wgpu("Test Uniform Group"),
                                     .layout = layout,
                                     .entryCount = entries.size(),
                                     .entries = entries.data()};
  return BindGroup(wgpuDeviceCreateBindGroup(context.device(), &descriptor));
}

}  // namespace glint::gpu::testing
