#include <gtest/gtest.h>

#include <cmath>

#include "nodes/graph/elements/node_expression.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "nodes/support/preview_fixtures.hpp"
#include "platform/gpu/gpu_fixture.hpp"

namespace glint {
namespace {

using F = ShaderFunction;
using gpu::testing::GpuTest;
using testing::sine_graph;

// The node uniform block as the header declares it (44 bytes, padded to the struct's 48).
struct PreviewUniforms {
  float scale = 1.0f;
  float aspect_ratio = 1.0f;
  float offset[2] = {0, 0};
  float mouse_position[2] = {0, 0};
  float inspector_uvs_strong[2] = {-10, -10};
  float inspector_uvs_soft[2] = {-10, -10};
  float time = 0.0f;
  float padding = 0.0f;
};
static_assert(sizeof(PreviewUniforms) == 48);

// A full-screen triangle whose `xy` runs from 0 at the left (top) edge to 1 at the right
// (bottom) edge of the target and which shows node `node`.
std::string test_vertex_shader(std::uint32_t node) {
  return R"(
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> VertexOutput {
    let uv = vec2<f32>(f32(i & 1u) * 2.0, f32(i >> 1u) * 2.0);
    var out: VertexOutput;
    out.clip_position = vec4<f32>(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
    out.xy = uv;
    out.node = )" +
         std::to_string(node) +
         R"(u;
    out.opacity = 1.0;
    return out;
}
)";
}

class PreviewShaderTest : public GpuTest {
 protected:
  // Renders `wgsl` (which starts with the preview header) with the given uniforms and literals.
  gpu::Image render(const std::string& wgsl, const PreviewUniforms& uniforms, std::uint32_t width,
                    std::uint32_t height, const std::vector<float>& literal_values = {}) {
    const gpu::Context& ctx = context();
    gpu::ShaderModule module = gpu::testing::compile_or_fail(ctx, wgsl);
    if (!module) return {};
    std::vector<float> literals(512, 0.0f);
    std::copy(literal_values.begin(), literal_values.end(), literals.begin());
    gpu::Buffer uniform_buffer = gpu::testing::uniform_buffer(ctx, &uniforms, sizeof(uniforms));
    gpu::Buffer literal_buffer = gpu::testing::uniform_buffer(
        ctx, literals.data(), literals.size() * sizeof(float), "Test Literal Buffer");
    gpu::testing::UniformLayout layout = gpu::testing::uniform_layout(ctx, 2);
    const WGPUBuffer buffers[] = {uniform_buffer.get(), literal_buffer.get()};
    return gpu::testing::render_offscreen(
        ctx, module.get(), width, height,
        [&](WGPURenderPipeline) {
          std::vector<gpu::BindGroup> groups;
          groups.push_back(gpu::testing::uniform_group(ctx, layout.group.get(), buffers));
          return groups;
        },
        layout.pipeline.get());
  }
};

// The inspector code written the plain way: every node's value stored in an array, and the
// element of the quad's node read at the end.
std::string array_inspector_shader(const EditorGraph& graph) {
  const auto order = graph.graph.topological_order();
  const std::vector<std::uint32_t> slots = literal_slots(graph);
  std::vector<std::uint32_t> element(slots.size(), 0);
  for (std::uint32_t k = 0; k < order.size(); ++k) element[order[k]] = k;
  std::string out = "@fragment\nfn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {\n";
  out += "    var nodes = array<f32, " + std::to_string(order.size()) + ">();\n";
  out += "    let aspect_ratio = 1.0;";
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    const EditorNode& node = *graph.node(order[k]);
    std::vector<std::string> inputs;
    for (std::uint32_t socket = 0; socket < node.sockets.size(); ++socket) {
      std::string& text = inputs.emplace_back();
      if (auto link = graph.incoming_link(order[k], socket)) {
        text = "nodes[" + std::to_string(element[link->source]) + "]";
      } else {
        append_literal_read(slots[order[k]] + socket, text);
      }
    }
    out += "\n    nodes[" + std::to_string(k) + "] = ";
    node_expression(node.function, inputs, out);
    out += ';';
  }
  out += "\n    let mix_weights = inspector_lines(in.xy);\n";
  out += "    return vec4(mix(vec3(nodes[in.node]), vec3(0.0,0.0,1.0),mix_weights),in.opacity);\n}";
  return out;
}

// A node of every kind: the three inputs, each kind with a choice of them and of earlier nodes on
// its sockets (the rest read literals), all feeding the output through one sum.
EditorGraph every_kind_graph() {
  EditorGraph g;
  g.output = g.add_node(F::Output, 0.0f, 0.0f);
  const NodeIndex x = g.add_node(F::InputX, -9.0f, 0.0f);
  const NodeIndex y = g.add_node(F::InputY, -9.0f, 3.0f);
  const NodeIndex t = g.add_node(F::InputT, -9.0f, 6.0f);
  const NodeIndex sum = g.add_node(F::Add, -2.0f, 0.0f);
  std::vector<NodeIndex> made{x, y, t};
  for (std::size_t i = 0; i < shader_function_count; ++i) {
    const auto kind = static_cast<F>(i);
    if (kind == F::Output || kind == F::InputX || kind == F::InputY || kind == F::InputT) continue;
    const NodeIndex n = g.add_node(kind, -6.0f, float(i));
    const auto sockets = static_cast<std::uint32_t>(g.node(n)->sockets.size());
    for (std::uint32_t s = 0; s < sockets; ++s) {
      g.set_literal(n, s, 0.3f + 0.7f * float(s) - 0.05f * float(i));
      if ((s + i) % 3 != 2) g.connect(made[(i * 5 + s * 3) % made.size()], n, s).value();
    }
    made.push_back(n);
    g.connect(n, sum, 0).value();
  }
  g.connect(sum, g.output, 0).value();
  return g;
}

// The program picks each node's value up as it is computed; what it shows is exactly what the
// array formulation shows, for every node of every kind, at a time when the cube turns.
TEST_F(PreviewShaderTest, EveryNodeShowsWhatTheArrayFormulationShows) {
  const EditorGraph g = every_kind_graph();
  const std::string head = std::string(preview_header_wgsl) + std::string(raytrace_cube_wgsl);
  const std::string program = preview_program(g);
  const std::string reference = head + array_inspector_shader(g);
  ASSERT_EQ(program.find("var nodes"), std::string::npos) << program;
  PreviewUniforms uniforms;
  uniforms.time = 1.7f;
  uniforms.inspector_uvs_strong[0] = 0.25f;
  uniforms.inspector_uvs_soft[1] = 0.75f;
  const std::uint32_t size = 24;
  const std::size_t nodes = g.graph.topological_order().size();
  ASSERT_EQ(nodes, shader_function_count + 1);
  for (std::uint32_t k = 0; k < nodes; ++k) {
    const gpu::Image shown =
        render(program + test_vertex_shader(k), uniforms, size, size, collect_literals(g));
    const gpu::Image expected =
        render(reference + test_vertex_shader(k), uniforms, size, size, collect_literals(g));
    ASSERT_EQ(shown.width, size);
    ASSERT_EQ(expected.width, size);
    EXPECT_EQ(shown.rgba, expected.rgba) << "node " << k;
  }
  // A number past the last node shows the last node, as the array's clamped read does.
  EXPECT_EQ(
      render(program + test_vertex_shader(nodes + 3), uniforms, size, size, collect_literals(g))
          .rgba,
      render(reference + test_vertex_shader(nodes - 1), uniforms, size, size, collect_literals(g))
          .rgba);
}

TEST_F(PreviewShaderTest, PreviewOfTheInputNodeRisesFromLeftToRight) {
  EditorGraph g = sine_graph();
  const std::string program = preview_program(g);
  ASSERT_EQ(program.rfind(std::string(preview_header_wgsl) + std::string(raytrace_cube_wgsl), 0),
            0u);

  const std::uint32_t width = 16;
  gpu::Image x_image = render(program + test_vertex_shader(0), {}, width, 2);
  ASSERT_EQ(x_image.width, width);
  gpu::Image sin_image = render(program + test_vertex_shader(1), {}, width, 2);
  for (std::uint32_t px = 0; px < width; ++px) {
    const float x = (px + 0.5f) / width;
    const auto pixel = x_image.pixel(px, 1);
    EXPECT_NEAR(pixel[0], x * 255.0f, 1.0f) << px;
    EXPECT_EQ(pixel[0], pixel[1]);
    EXPECT_EQ(pixel[0], pixel[2]);
    EXPECT_EQ(pixel[3], 255);
    if (px > 0) {
      EXPECT_GT(pixel[0], x_image.pixel(px - 1, 1)[0]);
    }
    EXPECT_NEAR(sin_image.pixel(px, 1)[0], std::sin(x) * 255.0f, 1.0f) << px;
  }
}

TEST_F(PreviewShaderTest, UnlinkedSocketsReadTheirLiteralSlots) {
  EditorGraph g = sine_graph();
  const NodeIndex loose_sin = g.add_node(F::Sin, 3.0f, 0.0f);  // slot 2, element 3
  g.set_literal(loose_sin, 0, 1.0f);
  gpu::Image image =
      render(preview_program(g) + test_vertex_shader(3), {}, 4, 1, collect_literals(g));
  ASSERT_EQ(image.width, 4u);
  for (std::uint32_t px = 0; px < 4; ++px) {
    EXPECT_NEAR(image.pixel(px, 0)[0], std::sin(1.0f) * 255.0f, 1.0f) << px;
  }
}

TEST_F(PreviewShaderTest, InspectorLinesPullTheStrongAndSoftBandsTowardsBlue) {
  EditorGraph g = sine_graph();
  PreviewUniforms uniforms;
  uniforms.scale = 1.0f;                    // half-width 0.05
  uniforms.inspector_uvs_strong[0] = 0.5f;  // vertical band around x = 0.5
  uniforms.inspector_uvs_strong[1] = 0.5f;  // horizontal band around y = 0.5
  uniforms.inspector_uvs_soft[0] = 0.1f;
  uniforms.inspector_uvs_soft[1] = -10.0f;
  const std::uint32_t size = 20;  // pixel centres at 0.025, 0.075, ...
  gpu::Image image = render(preview_program(g) + test_vertex_shader(0), uniforms, size, size);
  auto expect_mix = [&](std::uint32_t px, std::uint32_t py, float weight) {
    const float grey = (px + 0.5f) / size;
    const auto pixel = image.pixel(px, py);
    EXPECT_NEAR(pixel[0], grey * (1 - weight) * 255.0f, 1.0f) << px << "," << py;
    EXPECT_NEAR(pixel[2], (grey * (1 - weight) + weight) * 255.0f, 1.0f) << px << "," << py;
  };
  expect_mix(14, 3, 0.0f);   // far from every band
  expect_mix(10, 3, 0.3f);   // inside the strong vertical band only
  expect_mix(15, 10, 0.3f);  // inside the strong horizontal band only
  expect_mix(10, 10, 0.0f);  // where the two strong bands cross
  expect_mix(2, 3, 0.1f);    // inside the soft vertical band
  expect_mix(2, 10, 0.4f);   // soft vertical band and strong horizontal band
}

TEST_F(PreviewShaderTest, RaytraceCubeGivesTheFaceBrightnessOnTheGpu) {
  PreviewUniforms uniforms;
  uniforms.time = 1.0f;
  const std::string program = std::string(preview_header_wgsl) + std::string(raytrace_cube_wgsl) +
                              R"(
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    return vec4<f32>(f32(i & 1u) * 4.0 - 1.0, f32(i >> 1u) * 4.0 - 1.0, 0.0, 1.0);
}
@fragment fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {
    var points = array<vec2<f32>, 3>(vec2(0.0, 0.0), vec2(0.0, 0.25), vec2(0.9, 0.9));
    let q = points[u32(p.x)];
    return vec4<f32>(raytrace_cube(q.x, q.y), 0.0, 0.0, 1.0);
}
)";
  gpu::Image image = render(program, uniforms, 3, 1);
  ASSERT_EQ(image.width, 3u);
  EXPECT_NEAR(image.pixel(0, 0)[0], 0.0917f * 255.0f, 1.0f);  // the face with normal +x
  EXPECT_NEAR(image.pixel(1, 0)[0], 0.5970f * 255.0f, 1.0f);  // the top face
  EXPECT_EQ(image.pixel(2, 0)[0], 0);                         // a miss
}

}  // namespace
}  // namespace glint
