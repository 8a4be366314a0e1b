/*
 * Checks the node view's pipeline records and small helpers without a GPU device. It covers the
 * to_string forms of the instance and buffer records, the pairing of kinds with symbol models, the
 * ring mesh, logical-to-physical pixel rounding, the blur pass chain, and which WGSL program
 * sources interpolate per sample. Each test calls one helper directly and compares the result with
 * values written out by hand. A change to a record's field order, a rounding rule or a pass order
 * therefore shows up here first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/model_loading.hpp"
#include "node_view/pipeline/instance_buffer.hpp"
#include "node_view/pipeline/instances.hpp"
#include "node_view/pipeline/node_pipeline.hpp"
#include "node_view/pipeline/node_shaders.hpp"
#include "node_view/pipeline/symbol_meshes.hpp"
#include "node_view/pipeline/vertex_data.hpp"

namespace glint::nodes {
namespace {

// Floats print in their shortest form (1, 0.25, 0.05), vectors in brackets, and fields in
// declaration order, so reordering a record's fields breaks these strings. The error type has no
// fields and prints its bare name.
TEST(InstanceRecords, PrintTheirNameAndFieldsInLayoutOrder) {
  EXPECT_EQ(to_string(NodeInstance{{1, 2}, 1, 0, 0.5f, {1, 0, 0.25f}, {0, 0.5f, 1}}),
            "NodeInstance { position: [1, 2], selected: 1, menu: 0, open: 0.5, colour_main: "
            "[1, 0, 0.25], colour_body: [0, 0.5, 1] }");
  EXPECT_EQ(to_string(SymbolInstance{{-1, 0.5f}, 0, 1}),
            "SymbolInstance { position: [-1, 0.5], selected: 0, menu: 1 }");
  EXPECT_EQ(to_string(LinkInstance{{0.5f, 0.25f, 0}, {0, 1}, {2, 3}, {1, 0}, {0, -1}, 0.05f}),
            "LinkInstance { colour: [0.5, 0.25, 0], start_position: [0, 1], end_position: "
            "[2, 3], start_direction: [1, 0], end_direction: [0, -1], radius: 0.05 }");
  EXPECT_EQ(to_string(SocketInstance{{3, 4}, 0.5f}),
            "SocketInstance { position: [3, 4], selected: 0.5 }");
  EXPECT_EQ(to_string(PreviewInstance{{1, 1}, 7, 0.75f}),
            "PreviewInstance { position: [1, 1], node: 7, visibility: 0.75 }");
  EXPECT_EQ(to_string(TooManyInstancesError{}), "TooManyInstancesError");
}

// A default-constructed gpu::Buffer holds no handle and prints as Buffer(0x0). A default
// DrawBuffers shows that nested records print through their own to_string, with zero lengths and
// an empty model.
TEST(InstanceRecords, BuffersPrintTheirFields) {
  const InstanceBuffer empty{gpu::Buffer(), 3, 256};
  EXPECT_EQ(to_string(empty), "InstanceBuffer { buffer: Buffer(0x0), length: 3, max_length: 256 }");
  const DrawBuffers draw{};
  EXPECT_EQ(to_string(draw),
            "DrawBuffers { instance_buffer: InstanceBuffer { buffer: Buffer(0x0), length: 0, "
            "max_length: 0 }, model_buffers: ModelBuffers { vertex_buffer: Buffer(0x0), "
            "index_buffer: Buffer(0x0), indices: 0 } }");
}

// The node view pairs each kind with the embedded symbol model of its number.
TEST(SymbolModels, EachKindHasTheModelOfItsNumber) {
  // Two models count as equal when their indices, vertex count and each vertex's position and
  // colour match; any other vertex field is ignored.
  const auto same = [](const model::ModelData<model::ModelVertex>& a,
                       const model::ModelData<model::ModelVertex>& b) {
    return a.indices == b.indices && a.vertices.size() == b.vertices.size() &&
           std::equal(a.vertices.begin(), a.vertices.end(), b.vertices.begin(),
                      [](const model::ModelVertex& x, const model::ModelVertex& y) {
                        return x.position == y.position && x.colour == y.colour;
                      });
  };
  EXPECT_TRUE(same(symbol_model(ShaderFunction::InputT), model::load_symbol_model(12)));
  EXPECT_TRUE(same(symbol_model(ShaderFunction::Add), model::load_symbol_model(0)));
  // This negative case shows the comparison can tell two models apart, so the two positive checks
  // are not vacuous.
  EXPECT_FALSE(same(symbol_model(ShaderFunction::Cube), model::load_symbol_model(0)));
}

TEST(VertexData, TheRingIsAnEightSidedTubeFromZeroToOne) {
  const auto ring = ring_vertices();
  // Nine steps, k = 0 to 8, give 18 vertices: a bottom one at z = 0 and a top one at z = 1 for
  // each angle. 216 bytes over 18 vertices is 12 bytes, three floats, per vertex.
  EXPECT_EQ(sizeof ring, 216u);
  for (std::size_t k = 0; k <= 8; ++k) {
    // 0.785398163 is a quarter of pi, so eight sides bring the angle to two pi at k = 8.
    const float angle = static_cast<float>(k) * 0.785398163f;
    EXPECT_FLOAT_EQ(ring[2 * k].position[0], std::cos(angle));
    EXPECT_FLOAT_EQ(ring[2 * k].position[1], std::sin(angle));
    EXPECT_EQ(ring[2 * k].position[2], 0.0f);
    EXPECT_EQ(ring[2 * k + 1].position[0], ring[2 * k].position[0]);
    EXPECT_EQ(ring[2 * k + 1].position[1], ring[2 * k].position[1]);
    EXPECT_EQ(ring[2 * k + 1].position[2], 1.0f);
  }
  // Vertex 16 repeats vertex 0 up to the rounding of sin(2π), so the tube closes without a seam.
  EXPECT_NEAR(ring[16].position[1], ring[0].position[1], 1e-6f);
}

TEST(PhysicalPixels, RoundHalvesAwayFromZeroAndSaturate) {
  // Worked cases: 450 × 1.25 = 562.5 rounds away from zero to 563, and 0.4 rounds down to 0.
  // Negatives and NaN give 0. 1e12 and infinity saturate at the largest uint32 instead of
  // wrapping.
  struct Case {
    float logical, scale;
    std::uint32_t pixels;
  } cases[] = {
      {800, 1.25f, 1000},
      {450, 1.25f, 563},
      {0.4f, 1, 0},
      {-5, 1, 0},
      {std::nanf(""), 1, 0},
      {1e12f, 1, std::numeric_limits<std::uint32_t>::max()},
      {std::numeric_limits<float>::infinity(), 1, std::numeric_limits<std::uint32_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(physical_pixels(c.logical, c.scale), c.pixels) << c.logical << " " << c.scale;
  }
}

TEST(BlurPasses, DownTheChainAndBackUp) {
  // Fewer than two levels give no pass. For n levels the chain goes down n − 1 times, each from
  // level i to i + 1, then back up through the same pairs reversed to level 0: 2(n − 1) passes in
  // all.
  EXPECT_TRUE(blur_passes(1).empty());
  EXPECT_TRUE(blur_passes(0).empty());
  const auto two = blur_passes(2);
  EXPECT_EQ(std::vector<BlurPass>(two.begin(), two.end()),
            (std::vector<BlurPass>{{BlurPass::Down, 0, 1}, {BlurPass::Up, 1, 0}}));
  const auto three = blur_passes(3);
  EXPECT_EQ(std::vector<BlurPass>(three.begin(), three.end()),
            (std::vector<BlurPass>{{BlurPass::Down, 0, 1},
                                   {BlurPass::Down, 1, 2},
                                   {BlurPass::Up, 2, 1},
                                   {BlurPass::Up, 1, 0}}));
}

TEST(NodePrograms, OnlyTheBackgroundAndTheBlitAreShadedPerSampleWhereTheDeviceCan) {
  const std::string_view per_sample = "@interpolate(perspective, sample)";
  // Each program is checked in both interpolation modes. With PerSample only Background and Blit
  // carry the per-sample attribute; with Centre none does.
  for (std::size_t i = 0; i < node_program_count; ++i) {
    const auto program = static_cast<NodeProgram>(i);
    const bool sampled = program == NodeProgram::Background || program == NodeProgram::Blit;
    EXPECT_EQ(node_program_source(program, scene::Interpolation::PerSample).find(per_sample) !=
                  std::string::npos,
              sampled)
        << label(program);
    EXPECT_EQ(node_program_source(program, scene::Interpolation::Centre).find(per_sample),
              std::string::npos)
        << label(program);
  }
}

}  // namespace
}  // namespace glint::nodes
