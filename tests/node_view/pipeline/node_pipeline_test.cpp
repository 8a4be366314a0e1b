/*
 * Runs NodePipeline against a real device from GpuTest and checks what it asks the device for. The
 * tests cover target and buffer creation, capping and growth of instance lists, resizing with the
 * widget, the blur passes over the mip chain, caching of hover preview pipelines, and a steady
 * frame that creates nothing. Most tests reset the interposed GpuCalls record just before the step
 * under test and compare the recorded labels, counts and write sizes. The expected label lists
 * therefore follow the exact order in which NodePipeline creates objects. Logged captures spdlog
 * output so warnings can be counted.
 */
#include "node_view/pipeline/node_pipeline.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gpu_calls.hpp"
#include "node_view/graph_program.hpp"
#include "node_view/pipeline/graph_primitive.hpp"
#include "node_view/pipeline/node_shaders.hpp"
#include "node_view/pipeline/preview_compiler.hpp"
#include "node_view_frames.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/wgsl.hpp"

namespace glint::nodes {
namespace {

using testing::gpu_calls;
using testing::GpuCalls;
using testing::reset_gpu_calls;

// The pipeline and the offscreen targets it renders into share this one format, so the two agree.
constexpr WGPUTextureFormat format = WGPUTextureFormat::RGBA8UnormSrgb;
// A single time point is used for draw_graph and compiled_preview, so every test draws the same
// moment.
const auto now = std::chrono::steady_clock::now();

class NodePipelineTest : public gpu::testing::GpuTest {
 protected:
  NodePipeline make() { return NodePipeline::create(context(), format); }

  // The primitive of the worked example in a widget of the given size.
  GraphPrimitive example(ui::Rectangle bounds = {0, 0, 64, 32}) {
    // The example is drawn at `bounds`, which can differ from the bounds later given to prepare.
    const NodeEditor editor = testing::test_editor(testing::worked_example());
    return draw_graph(editor, bounds, now);
  }

  void prepare(NodePipeline& pipeline, const GraphPrimitive& primitive, ui::Rectangle bounds,
               float scale = 1.0f) {
    // The scale multiplies the logical bounds into the physical target size. For example, 800 ×
    // 1.25 gives a width of 1000 in the resize test.
    pipeline.prepare(primitive, context(), bounds, ui::Viewport{2000, 2000, scale});
  }

  gpu::OffscreenTarget frame() { return gpu::create_offscreen_target(context(), 16, 16, format); }

  // Records the frame's passes into `target` and submits them.
  void render(const NodePipeline& pipeline, const gpu::OffscreenTarget& target) {
    gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context().device(), nullptr));
    // The render area is fixed at 16 × 16 to match frame().
    EXPECT_TRUE(pipeline.render(target.view.get(), encoder.get(), {0, 0, 16, 16}));
    gpu::submit(context(), std::move(encoder));
  }
  void render(const NodePipeline& pipeline) { render(pipeline, frame()); }
  // Frames of the primitive until nothing is left to draw ahead.
  void warm_up(NodePipeline& pipeline, const GraphPrimitive& primitive, ui::Rectangle bounds) {
    // The loop is capped at 64 frames, so a pipeline that never stops drawing ahead fails the test
    // instead of hanging.
    for (int i = 0; i < 64; ++i) {
      prepare(pipeline, primitive, bounds);
      // The check comes after prepare, so the caller receives a pipeline that has just been
      // prepared and has nothing left to warm.
      if (pipeline.warming() == nullptr) return;
      render(pipeline);
    }
    ADD_FAILURE() << "still drawing ahead after 64 frames";
  }
};

// The passes recorded since the last reset but the draws ahead.
std::vector<GpuCalls::Pass> frame_passes() {
  std::vector<GpuCalls::Pass> passes;
  for (const GpuCalls::Pass& pass : gpu_calls().passes) {
    // Warm-up passes are dropped, so pass counts do not depend on how much warming is left.
    if (pass.label != "Warm-up Pass") passes.push_back(pass);
  }
  return passes;
}

TEST_F(NodePipelineTest, EveryProgramCompilesOnTheDevice) {
  // The interpolation is queried from the device, so each source is compiled for what this device
  // supports.
  const scene::Interpolation interpolation = scene::varying_interpolation(context());
  for (std::size_t i = 0; i < node_program_count; ++i) {
    const auto program = static_cast<NodeProgram>(i);
    auto module = gpu::compile_wgsl(context(), node_program_source(program, interpolation));
    EXPECT_TRUE(module) << label(program) << ":\n" << module.error();
  }
}

TEST_F(NodePipelineTest, StartsWithOnePixelTargetsAndEmptyInstanceBuffers) {
  // The reset comes before make, so the record holds exactly the calls made during creation.
  reset_gpu_calls();
  const NodePipeline pipeline = make();
  EXPECT_EQ(pipeline.width(), 1u);
  EXPECT_EQ(pipeline.height(), 1u);
  EXPECT_EQ(wgpuTextureGetMipLevelCount(pipeline.resolve_texture()), 1u);
  EXPECT_EQ(wgpuTextureGetSampleCount(pipeline.msaa_texture()), 4u);
  EXPECT_EQ(wgpuTextureGetSampleCount(pipeline.depth_texture()), 4u);
  EXPECT_EQ(wgpuTextureGetFormat(pipeline.depth_texture()), WGPUTextureFormat::Depth32Float);
  EXPECT_TRUE(pipeline.mip_views().empty());
  EXPECT_EQ(pipeline.blur_bind_group_count(), 1u);
  EXPECT_FALSE(pipeline.blur_enabled());
  EXPECT_TRUE(pipeline.background_enabled());
  for (const DrawBuffers& symbol : pipeline.symbols()) {
    EXPECT_EQ(symbol.instance_buffer.length, 0u);
    // Each symbol list starts with room for 256 instances, while its model buffers already hold
    // indices.
    EXPECT_EQ(symbol.instance_buffer.max_length, 256u);
    EXPECT_GT(symbol.model_buffers.indices, 0u);
  }
  EXPECT_EQ(pipeline.node_bodies().instance_buffer.max_length, 4096u);
  EXPECT_EQ(pipeline.links().max_length, 32768u);
  EXPECT_EQ(pipeline.sockets().max_length, 1024u);
  EXPECT_EQ(pipeline.previews().max_length, 256u);
  EXPECT_EQ(pipeline.preview_version().generation, 0u);

  const GpuCalls& calls = gpu_calls();
  // The symbol instance buffers in kind order, "Add" first and "Cube" last.
  std::vector<std::string> symbol_buffers;
  for (const std::string& label : calls.buffers) {
    if (label.ends_with(" Node Instance Buffer")) symbol_buffers.push_back(label);
  }
  // This is an ASSERT so that the loop below cannot index past the filtered list. There are 16
  // node kinds, and each instance buffer is named after the kind's script_name in kind order.
  ASSERT_EQ(symbol_buffers.size(), 16u);
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_EQ(symbol_buffers[k], std::string(node_kinds[k].script_name) + " Node Instance Buffer");
  }
  for (const char* label :
       {"Node & Link Node Uniform buffer", "Node Editor Literals Buffer", "Link Instance Buffer",
        "Socket Instance Buffer", "Node body instance buffer",
        "Node Editor Preview Instance Buffer", "Noodle vertex buffer", "BG Vertex Buffer",
        "Add Vertex Buffer", "Cube Index Buffer", "Node Body Vertex Buffer",
        "Node Preview Tray Index Buffer"}) {
    // Each of these shared buffers must be created exactly once.
    EXPECT_EQ(GpuCalls::count(calls.buffers, label), 1u) << label;
  }
  // The warm-up colour target appears twice in the expected list.
  EXPECT_EQ(calls.textures,
            (std::vector<std::string>{"Node Depth Texture", "Node MSAA texture",
                                      "Node resolve texture", "Warm-up Colour Target",
                                      "Warm-up Depth Target", "Warm-up Colour Target"}));
  // At creation the blit bind group comes before the one blur bind group of a 1 × 1 target.
  EXPECT_EQ(calls.bind_groups,
            (std::vector<std::string>{"Node & Link Uniform Bind Group", "Node Blit Bind Group",
                                      "Node Blur Bind Group"}));
  // Exactly one shader module is made per node program, and none more.
  EXPECT_EQ(calls.shader_modules.size(), node_program_count);
  EXPECT_EQ(calls.render_pipelines,
            (std::vector<std::string>{
                "Node BG Render Pipeline", "Node Render Pipeline", "Symbol Render Pipeline",
                "Node Outline Render Pipeline", "Node Render Pipeline", "Link Render Pipeline",
                "Socket Render Pipeline", "Node BG Render Pipeline", "Node BG Render Pipeline",
                "Node BG Render Pipeline", "Node Preview Render Pipeline"}));
}

// Lists of the given lengths; `kind` gets the symbols.
struct Lengths {
  std::size_t symbols, nodes, links, sockets, previews;
};
// Elements are default-constructed. Only the symbol list of `kind` is filled, and every other kind
// stays empty.
GraphPrimitive with_lengths(const Lengths& n, std::size_t kind = 5) {
  GraphPrimitive p;
  p.symbol_variants[kind].resize(n.symbols);
  p.nodes.resize(n.nodes);
  p.links.resize(n.links);
  p.sockets.resize(n.sockets);
  p.previews.resize(n.previews);
  return p;
}

// This goes straight to update_node_buffers and skips prepare, so no buffer grows and an over-long
// list produces the error.
Result<Ok, TooManyInstancesError> upload(NodePipeline& pipeline, WGPUQueue queue,
                                         const GraphPrimitive& p) {
  return pipeline.update_node_buffers(queue, p.symbol_variants, p.nodes, p.links, p.sockets,
                                      p.previews);
}

TEST_F(NodePipelineTest, EveryListFitsExactlyAtItsCapacityAndOfOneMoreWhatFitsIsWritten) {
  NodePipeline pipeline = make();
  // These lengths equal the initial capacities checked in the creation test, so every list is
  // exactly full.
  const Lengths full{256, 4096, 32768, 1024, 256};
  ASSERT_TRUE(upload(pipeline, context().queue(), with_lengths(full)));
  EXPECT_EQ(pipeline.symbols()[5].instance_buffer.length, 256u);
  EXPECT_EQ(pipeline.node_bodies().instance_buffer.length, 4096u);
  EXPECT_EQ(pipeline.links().length, 32768u);
  EXPECT_EQ(pipeline.sockets().length, 1024u);
  EXPECT_EQ(pipeline.previews().length, 256u);

  const Lengths over[] = {{257, 1, 1, 1, 1},
                          {1, 4097, 1, 1, 1},
                          {1, 1, 32769, 1, 1},
                          {1, 1, 1, 1025, 1},
                          {1, 1, 1, 1, 257}};
  // Kinds 0 and 15 are the first and last symbol lists, so overflow is checked at both ends of the
  // array.
  for (std::size_t kind : {0u, 15u}) {
    for (const Lengths& lengths : over) {
      reset_gpu_calls();
      const auto result = upload(pipeline, context().queue(), with_lengths(lengths, kind));
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), TooManyInstancesError{});
      // Every list is written, the one over its capacity up to the capacity, and the outlines.
      EXPECT_EQ(gpu_calls().writes.size(), 21u);
      EXPECT_EQ(pipeline.symbols()[kind].instance_buffer.length,
                std::min<std::size_t>(lengths.symbols, 256));
      EXPECT_EQ(pipeline.node_bodies().instance_buffer.length,
                std::min<std::size_t>(lengths.nodes, 4096));
      EXPECT_EQ(pipeline.links().length, std::min<std::size_t>(lengths.links, 32768));
      EXPECT_EQ(pipeline.sockets().length, std::min<std::size_t>(lengths.sockets, 1024));
      EXPECT_EQ(pipeline.previews().length, std::min<std::size_t>(lengths.previews, 256));
      // No single write goes beyond this byte bound, even for a list that was cut down to its
      // capacity.
      for (const auto& write : gpu_calls().writes) EXPECT_LE(write.size, 1572864u);
    }
  }
}

TEST_F(NodePipelineTest, EmptyListsAreWrittenAsEmptyWrites) {
  NodePipeline pipeline = make();
  // Non-empty lists go in first, so the empty upload that follows is a real change.
  ASSERT_TRUE(upload(pipeline, context().queue(), with_lengths({3, 3, 3, 3, 3})));
  reset_gpu_calls();
  ASSERT_TRUE(upload(pipeline, context().queue(), with_lengths({0, 0, 0, 0, 0})));
  ASSERT_EQ(gpu_calls().writes.size(), 21u);
  // Empty lists still produce a write, of size zero, so the count stays at 21.
  for (const auto& write : gpu_calls().writes) EXPECT_EQ(write.size, 0u);
  EXPECT_EQ(pipeline.symbols()[5].instance_buffer.length, 0u);
  EXPECT_EQ(pipeline.node_bodies().instance_buffer.length, 0u);
}

TEST_F(NodePipelineTest, TheOutlinesAreTheBodiesDrawnThatAreSelectedOrInTheMenu) {
  NodePipeline pipeline = make();
  // 4100 nodes exceed the 4096 bodies, so the upload fails but still writes the part that fits.
  GraphPrimitive p = with_lengths({0, 4100, 0, 0, 0});
  p.nodes[1].selected = 0.5f;
  p.nodes[2].menu = 1.0f;
  p.nodes[4095].selected = 1.0f;
  p.nodes[4096].selected = 1.0f;  // beyond the body buffer: neither body nor outline is drawn
  ASSERT_FALSE(upload(pipeline, context().queue(), p));
  EXPECT_EQ(pipeline.node_bodies().instance_buffer.length, 4096u);
  // Node 1 counts with a partial selection of 0.5, node 2 counts through the menu, and node 4095
  // is the last body. That gives 3 outlines.
  EXPECT_EQ(pipeline.outlines().length, 3u);
  // The outline list is the last write of an upload.
  EXPECT_EQ(gpu_calls().writes.back().size, 3 * sizeof(NodeInstance));

  // prepare grows the outline buffer with the bodies' for a list of outlines only.
  for (NodeInstance& node : p.nodes) node.selected = 1.0f;
  // Unlike upload, prepare grows the buffers, so all 4100 bodies and outlines now fit.
  prepare(pipeline, p, {0, 0, 64, 32});
  EXPECT_EQ(pipeline.node_bodies().instance_buffer.length, 4100u);
  EXPECT_EQ(pipeline.outlines().length, 4100u);
}

// What the pipeline logs while the block lives.
class Logged {
 public:
  // The sink is appended to the default logger, and the destructor removes the last sink. Logged
  // objects must therefore end in reverse order of creation.
  Logged() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(text_)) {
    spdlog::default_logger()->sinks().push_back(sink_);
  }
  ~Logged() { spdlog::default_logger()->sinks().pop_back(); }
  std::string text() const { return text_.str(); }

 private:
  // text_ is declared before sink_, so it is built before the sink that writes into it and
  // outlives that sink.
  std::ostringstream text_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes one character after each match, so overlapping matches are counted too.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each buffer too small for its list is replaced, once, by one of its size doubled until the
// list fits; the frame is then written whole.
TEST_F(NodePipelineTest, BuffersGrowWithTheGraphAndAreMadeAgainOnlyWhenTheyGrow) {
  NodePipeline pipeline = make();
  // Doubling from each capacity: 256 → 512 symbols, 4096 → 8192 bodies, 32768 → 65536 → 131072
  // links, 1024 → 2048 sockets and 256 → 512 previews. Only kind 15 carries symbols.
  const GraphPrimitive big = with_lengths({300, 5000, 70000, 1200, 257}, 15);
  const Logged log;
  reset_gpu_calls();
  prepare(pipeline, big, {0, 0, 8, 8});
  // The recreated buffers are listed in creation order, with the body buffer last. Buffers that
  // already fit, such as kind 14's, are not remade.
  EXPECT_EQ(gpu_calls().buffers,
            (std::vector<std::string>{
                "Cube Node Instance Buffer", "Link Instance Buffer", "Socket Instance Buffer",
                "Node Editor Preview Instance Buffer", "Node body instance buffer"}));
  EXPECT_EQ(pipeline.symbols()[15].instance_buffer.max_length, 512u);
  EXPECT_EQ(pipeline.symbols()[14].instance_buffer.max_length, 256u);
  EXPECT_EQ(pipeline.node_bodies().instance_buffer.max_length, 8192u);
  EXPECT_EQ(pipeline.links().max_length, 131072u);
  EXPECT_EQ(pipeline.sockets().max_length, 2048u);
  EXPECT_EQ(pipeline.previews().max_length, 512u);
  EXPECT_EQ(pipeline.symbols()[15].instance_buffer.length, 300u);
  EXPECT_EQ(pipeline.node_bodies().instance_buffer.length, 5000u);
  EXPECT_EQ(pipeline.links().length, 70000u);
  EXPECT_EQ(pipeline.sockets().length, 1200u);
  EXPECT_EQ(pipeline.previews().length, 257u);
  render(pipeline);

  // The same frame again, then a smaller one: nothing is made, nothing shrinks.
  reset_gpu_calls();
  prepare(pipeline, big, {0, 0, 8, 8});
  // A smaller frame lowers the lengths but keeps the grown capacities.
  prepare(pipeline, with_lengths({1, 1, 1, 1, 1}), {0, 0, 8, 8});
  render(pipeline);
  EXPECT_TRUE(gpu_calls().buffers.empty());
  EXPECT_EQ(pipeline.links().max_length, 131072u);
  EXPECT_EQ(pipeline.links().length, 1u);
  // Every list fit after growing, so nothing was logged as too many.
  EXPECT_EQ(log.text().find("Too many"), std::string::npos) << log.text();
  EXPECT_EQ(context().uncaptured_error_count(), 0u);
}

// With buffers of at most 2,000,000 bytes (41,666 link segments, 166,666 sockets), a frame beyond
// them draws what fits and says so once, with the frame's real counts.
TEST_F(NodePipelineTest, AFrameBeyondTheLargestBufferDrawsWhatFitsAndWarnsOnceWithItsCounts) {
  // The third argument caps each buffer at 2,000,000 bytes, which limits how far the lists can
  // grow.
  NodePipeline pipeline = NodePipeline::create(context(), format, 2'000'000);
  const GraphPrimitive over = with_lengths({1, 1, 50000, 1100, 1});
  const Logged log;
  // Three frames are run over the cap, yet the warning must appear only once.
  for (int frame = 0; frame < 3; ++frame) {
    prepare(pipeline, over, {0, 0, 8, 8});
    render(pipeline);
  }
  EXPECT_EQ(pipeline.links().max_length, 41666u);
  EXPECT_EQ(pipeline.links().length, 41666u);
  EXPECT_EQ(pipeline.sockets().length, 1100u);
  EXPECT_EQ(occurrences(log.text(), "Too many nodes or link segments"), 1u) << log.text();
  // The counts read as drawn of requested. Links are cut to 41666 of 50000, while all 1100 sockets
  // fit.
  EXPECT_NE(log.text().find("link segments 41666 of 50000, sockets 1100 of 1100"),
            std::string::npos)
      << log.text();
  EXPECT_NE(log.text().find("at most 2000000 bytes"), std::string::npos) << log.text();
  // A frame that fits, then one over again: said again.
  prepare(pipeline, with_lengths({1, 1, 1, 1, 1}), {0, 0, 8, 8});
  prepare(pipeline, over, {0, 0, 8, 8});
  EXPECT_EQ(occurrences(log.text(), "Too many nodes or link segments"), 2u) << log.text();
  // Segments the link list had no room for count too.
  prepare(pipeline, with_lengths({1, 1, 1, 1, 1}), {0, 0, 8, 8});
  GraphPrimitive cut = with_lengths({1, 1, 10, 1, 1});
  // Dropped segments are added to the requested count: 10 drawn + 3 dropped gives "10 of 13".
  cut.dropped_link_segments = 3;
  prepare(pipeline, cut, {0, 0, 8, 8});
  EXPECT_NE(log.text().find("link segments 10 of 13"), std::string::npos) << log.text();
  EXPECT_EQ(context().uncaptured_error_count(), 0u);
}

TEST_F(NodePipelineTest, TheTargetsFollowThePhysicalSizeOfTheWidget) {
  NodePipeline pipeline = make();
  const GraphPrimitive p = example();
  // 800 × 1.25 = 1000 and 450 × 1.25 = 562.5, which becomes 563.
  prepare(pipeline, p, {0, 0, 800, 450}, 1.25f);
  EXPECT_EQ(pipeline.width(), 1000u);
  EXPECT_EQ(pipeline.height(), 563u);  // 562.5 rounds up
  EXPECT_EQ(wgpuTextureGetWidth(pipeline.resolve_texture()), 1000u);
  EXPECT_EQ(wgpuTextureGetHeight(pipeline.depth_texture()), 563u);
  // mip_views holds one view per level above the base, giving 2 for 3 levels. There is one blur
  // bind group per level.
  EXPECT_EQ(wgpuTextureGetMipLevelCount(pipeline.resolve_texture()), 3u);
  EXPECT_EQ(pipeline.mip_views().size(), 2u);
  EXPECT_EQ(pipeline.blur_bind_group_count(), 3u);

  // The same size again recreates nothing.
  reset_gpu_calls();
  prepare(pipeline, p, {0, 0, 800, 450}, 1.25f);
  EXPECT_TRUE(gpu_calls().textures.empty());
  EXPECT_EQ(gpu_calls().texture_views, 0u);
  EXPECT_TRUE(gpu_calls().bind_groups.empty());

  // A change of the width alone recreates the three targets, their views and every bind group
  // that reads them.
  prepare(pipeline, p, {0, 0, 801, 450}, 1.25f);
  EXPECT_EQ(gpu_calls().textures,
            (std::vector<std::string>{"Node Depth Texture", "Node MSAA Texture",
                                      "Node Resolve Texture"}));
  // The 5 new views are one for each of the three targets plus the two mip views.
  EXPECT_EQ(gpu_calls().texture_views, 3u + 2u);
  // On resize, the blur bind groups are made before the blit one, which is the opposite of the
  // order at creation.
  EXPECT_EQ(gpu_calls().bind_groups,
            (std::vector<std::string>{"Node Blur Bind Group", "Node Blur Bind Group",
                                      "Node Blur Bind Group", "Node Blit Bind Group"}));
  EXPECT_EQ(pipeline.width(), 1001u);
}

TEST_F(NodePipelineTest, ACollapsedWidgetGetsOnePixelTargets) {
  NodePipeline pipeline = make();
  // A width of 0.2 reports a width of 0, but the texture is still made 1 wide. Rendering must then
  // succeed.
  prepare(pipeline, example({0, 0, 10, 10}), {0, 0, 0.2f, 30});
  EXPECT_EQ(pipeline.width(), 0u);
  EXPECT_EQ(pipeline.height(), 30u);
  EXPECT_EQ(wgpuTextureGetWidth(pipeline.msaa_texture()), 1u);
  EXPECT_EQ(wgpuTextureGetHeight(pipeline.msaa_texture()), 30u);
  render(pipeline);
}

TEST_F(NodePipelineTest, TheBlurRunsDownTheMipChainAndBackUp) {
  NodePipeline pipeline = make();
  GraphPrimitive p = example();
  p.blur_enabled = true;
  struct Case {
    ui::Rectangle bounds;
    // Level 0 is the resolve view, and level n is mip_views()[n - 1].
    std::vector<std::uint32_t> levels;  // attachment of each blur pass
  } cases[] = {
      {{0, 0, 1, 1}, {}},
      {{0, 0, 2, 2}, {1, 0}},
      {{0, 0, 64, 32}, {1, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    prepare(pipeline, p, c.bounds);
    reset_gpu_calls();
    render(pipeline);
    const auto passes = frame_passes();
    // The extra 2 are the node render pass first and the final blit last.
    ASSERT_EQ(passes.size(), c.levels.size() + 2) << c.bounds.width;
    EXPECT_EQ(passes.front().label, "Node render pass");
    EXPECT_EQ(passes.front().resolve_target, pipeline.resolve_view());
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      const std::uint32_t level = c.levels[i];
      EXPECT_EQ(passes[i + 1].label, "Node Blit Render Pass");
      // For 64 × 32 the blur goes down to levels 1 and 2, then back up to 1 and 0. A 1 × 1 target
      // has no level to blur into.
      EXPECT_EQ(passes[i + 1].colour_view,
                level == 0 ? pipeline.resolve_view() : pipeline.mip_views()[level - 1].get())
          << c.bounds.width << " pass " << i;
    }
    EXPECT_EQ(passes.back().label, "Node Blit Render Pass");
  }
  // Switched off, only the node pass and the final blit are recorded.
  p.blur_enabled = false;
  prepare(pipeline, p, {0, 0, 64, 32});
  reset_gpu_calls();
  render(pipeline);
  EXPECT_EQ(frame_passes().size(), 2u);
}

TEST_F(NodePipelineTest, TheHoverPreviewPipelineIsRebuiltOnlyForANewVersion) {
  NodePipeline pipeline = make();
  const EditorGraph graph = testing::worked_example();
  GraphPrimitive p = example();
  // Only preview pipelines count here. Because the record is not reset before every prepare, an
  // unchanged count means nothing was made.
  const auto count = [] {
    return GpuCalls::count(gpu_calls().render_pipelines, "Node Preview Render Pipeline");
  };

  // No compiled program yet: the pipeline made at creation stays.
  p.preview_shader = std::make_shared<const PreviewShader>();
  reset_gpu_calls();
  prepare(pipeline, p, {0, 0, 64, 32});
  EXPECT_EQ(count(), 0u);

  const auto first = testing::compiled_preview(context(), graph, now);
  ASSERT_TRUE(first->shader);
  p.preview_shader = first;
  reset_gpu_calls();
  prepare(pipeline, p, {0, 0, 64, 32});
  EXPECT_EQ(count(), 1u);
  // The pipeline takes its version from the shader it was built from.
  EXPECT_EQ(pipeline.preview_version(), first->version);
  // A module of the pipeline's own, made from the compiled program.
  EXPECT_EQ(gpu_calls().shader_modules,
            std::vector<std::string>{"Node Hover Preview Fragment Shader"});
  // Preparing the same version again without a reset leaves the count at 1, so nothing was
  // rebuilt.
  prepare(pipeline, p, {0, 0, 64, 32});
  EXPECT_EQ(count(), 1u);

  // A new version of another program makes a pipeline; one of a program met before takes the
  // pipeline kept for it.
  const WGPURenderPipeline made_first = pipeline.preview_pipeline();
  // Builds a shader with first's id and the given generation from a freshly compiled preview
  // program of `g`.
  auto version_of = [&](const EditorGraph& g, std::uint32_t generation) {
    const std::string program = preview_program(g);
    auto module = gpu::compile_wgsl(context(), program);
    EXPECT_TRUE(module);
    return std::make_shared<const PreviewShader>(PreviewShader{
        {first->version.id, generation},
        std::make_shared<const PreviewModule>(PreviewModule{std::move(*module), program})});
  };
  // every_kind yields a different program, so a new pipeline and module are made.
  p.preview_shader = version_of(testing::every_kind(), first->version.generation + 1);
  reset_gpu_calls();
  prepare(pipeline, p, {0, 0, 64, 32});
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(pipeline.preview_version().generation, 1u);
  EXPECT_NE(pipeline.preview_pipeline(), made_first);
  render(pipeline);

  // The worked example's program was seen before, so its cached pipeline is reused with no new
  // module. Only the version's generation moves on.
  p.preview_shader = version_of(graph, first->version.generation + 2);
  reset_gpu_calls();
  prepare(pipeline, p, {0, 0, 64, 32});
  EXPECT_EQ(count(), 0u);
  EXPECT_TRUE(gpu_calls().shader_modules.empty());
  EXPECT_EQ(pipeline.preview_version().generation, 2u);
  EXPECT_EQ(pipeline.preview_pipeline(), made_first);
  render(pipeline);
}

TEST_F(NodePipelineTest, ASteadyFrameCreatesNothing) {
  NodePipeline pipeline = make();
  GraphPrimitive p = example();
  // A compiled preview and the blur are both on, so the steady frame covers their objects too.
  p.preview_shader = testing::compiled_preview(context(), testing::worked_example(), now);
  p.blur_enabled = true;
  const gpu::OffscreenTarget target = frame();
  // Warming up first keeps warm-up draws and their targets out of the frame being measured.
  warm_up(pipeline, p, {0, 0, 64, 32});
  render(pipeline, target);
  reset_gpu_calls();
  prepare(pipeline, p, {0, 0, 64, 32});
  render(pipeline, target);
  EXPECT_TRUE(gpu_calls().buffers.empty());
  EXPECT_TRUE(gpu_calls().textures.empty());
  EXPECT_EQ(gpu_calls().texture_views, 0u);
  EXPECT_TRUE(gpu_calls().bind_groups.empty());
  EXPECT_TRUE(gpu_calls().render_pipelines.empty());
  EXPECT_TRUE(gpu_calls().shader_modules.empty());
  // These are the node pass and the final blit, plus the four blur passes of a 64 × 32 target. No
  // warm-up pass remains.
  EXPECT_EQ(gpu_calls().passes.size(), 2u + 4u);
}

TEST_F(NodePipelineTest, UploadsTheUniformsAndAtMostTheLiteralsTheProgramsRead) {
  NodePipeline pipeline = make();
  GraphPrimitive p = example();
  // 600 literals is more than the 512 that get uploaded.
  p.literals.assign(600, 0.5f);
  reset_gpu_calls();
  prepare(pipeline, p, {0, 0, 64, 32});
  // 20 instance lists and the outlines, then the uniform block and the first 512 literals.
  ASSERT_EQ(gpu_calls().writes.size(), 23u);
  EXPECT_EQ(gpu_calls().writes[21].size, 44u);
  // 512 floats × 4 bytes = 2048.
  EXPECT_EQ(gpu_calls().writes[22].size, 2048u);
  p.literals.assign(3, 1.0f);
  reset_gpu_calls();
  prepare(pipeline, p, {0, 0, 64, 32});
  // 3 literals × 4 bytes = 12, so only the literals present are written.
  EXPECT_EQ(gpu_calls().writes.back().size, 12u);
  p.blur_enabled = true;
  p.background_enabled = false;
  // prepare copies both flags from the primitive on every call, not only when they change.
  prepare(pipeline, p, {0, 0, 64, 32});
  EXPECT_TRUE(pipeline.blur_enabled());
  EXPECT_FALSE(pipeline.background_enabled());
}

}  // namespace
}  // namespace glint::nodes
