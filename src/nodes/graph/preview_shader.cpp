#include "nodes/graph/preview_shader.hpp"

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "nodes/graph/elements/node_expression.hpp"
#include "nodes/graph/graph_compiler.hpp"

namespace glint {

const std::string_view preview_header_wgsl = R"(
struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) xy: vec2<f32>,
    @location(1) @interpolate(flat, either) node: u32,
    @location(2) opacity: f32,
}

struct Uniforms {
    scale: f32,
    aspect_ratio: f32,
    offset: vec2<f32>,
    mouse_position: vec2<f32>,
    inspector_uvs_strong: vec2<f32>,
    inspector_uvs_soft: vec2<f32>,
    time: f32,
}

@group(0) @binding(0)
var<uniform> uniforms: Uniforms;
@group(0) @binding(1)
var<uniform> literals: array<vec4<f32>, 128>;

// A horizontal and a vertical band of half-width t through each inspector point, open where the
// two bands of a point cross: 0.3 for the strong point, 0.1 for the soft one.
fn inspector_lines(uv: vec2<f32>) -> f32 {
    let t = 0.05 * uniforms.scale;
    let strong = uniforms.inspector_uvs_strong;
    let in_strong = step(strong - t, uv) * step(uv, strong + t);
    let weight_strong = abs(in_strong.x - in_strong.y) * 0.3;
    let soft = uniforms.inspector_uvs_soft;
    let in_soft = step(soft - t, uv) * step(uv, soft + t);
    let weight_soft = abs(in_soft.x - in_soft.y) * 0.1;
    return weight_strong + weight_soft;
}
)";

const std::string_view raytrace_cube_wgsl = R"(
// Brightness of the face of the cube -1..1 that the ray through (x, y) meets, seen from a camera
// circling it; 0.0 where the ray misses.
fn raytrace_cube(x: f32, y: f32) -> f32 {
    let angle = 0.5 * uniforms.time;
    let camera = vec3<f32>(5.0 * cos(angle), 5.0 * sin(angle), 2.5);
    let forward = -camera / length(camera);
    let right = normalize(cross(forward, vec3<f32>(0.0, 0.0, 1.0)));
    let up = cross(right, forward);
    let ray = normalize(forward + (0.5 * x) * right + (0.5 * y) * up);
    let m = 1.0 / ray;
    let n = m * camera;
    let k = abs(m);
    let t1 = -n - k;
    let t2 = -n + k;
    let t_near = max(max(t1.x, t1.y), t1.z);
    let t_far = min(min(t2.x, t2.y), t2.z);
    if (t_near > t_far || t_far < 0.0) {
        return 0.0;
    }
    var face: vec3<f32>;
    if (t_near > 0.0) {
        face = step(vec3<f32>(t_near), t1);
    } else {
        face = step(t2, vec3<f32>(t_far));
    }
    let normal = face * -sign(ray);
    let light1 = normalize(vec3<f32>(-0.4, -0.3, 0.5));
    let light2 = normalize(vec3<f32>(0.4, 0.2, 0.1));
    return 0.5 * dot(normal, light1) + 0.2 * dot(normal, light2) + 0.2;
}
)";

std::string inspector_shader(const EditorGraph& graph) {
  const auto order = graph.graph.topological_order();
  const std::vector<std::uint32_t> slots = literal_slots(graph);

  // The number of each live node: its place in the topological order.
  std::vector<std::uint32_t> number(slots.size(), 0);
  for (std::uint32_t k = 0; k < order.size(); ++k) number[order[k]] = k;

  // Each node's value is a constant of its own, and the one the quad shows is picked up as it is
  // computed. Kept in an array read at the quad's index instead, every value would stay in
  // memory to the end, and the driver's code generator spends time that grows much faster than
  // the number of nodes on ordering those loads and stores. A number past the last node shows
  // the last one, as a clamped array read would.
  std::string out =
      "@fragment\n"
      "fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {\n"
      "    var shown = 0.0;\n"
      "    let aspect_ratio = 1.0;";

  std::vector<std::string> inputs;
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    const NodeIndex n = order[k];
    const EditorNode& node = *graph.node(n);
    inputs.clear();
    for (std::uint32_t socket = 0; socket < node.sockets.size(); ++socket) {
      std::string& text = inputs.emplace_back();
      if (auto link = graph.incoming_link(n, socket)) {
        text = "node_" + std::to_string(number[link->source]);
      } else {
        append_literal_read(slots[n] + socket, text);
      }
    }
    const std::string name = "node_" + std::to_string(k);
    out += "\n    let ";
    out += name;
    out += " = ";
    node_expression(node.function, inputs, out);
    out += ";\n    shown = select(shown, ";
    out += name;
    out += k + 1 == order.size() ? ", in.node >= " : ", in.node == ";
    out += std::to_string(k);
    out += "u);";
  }

  out +=
      "\n    let mix_weights = inspector_lines(in.xy);\n"
      "    return vec4(mix(vec3(shown), vec3(0.0,0.0,1.0),mix_weights),in.opacity);\n"
      "}";
  return out;
}

std::string preview_program(const EditorGraph& graph) {
  std::string text(preview_header_wgsl);
  text += raytrace_cube_wgsl;
  text += inspector_shader(graph);
  return text;
}

namespace {

// The module of the graph's preview program; a failure is printed.
Result<std::shared_ptr<const nodes::PreviewModule>, std::string> compile_preview(
    const PreviewCompiler& compiler, const EditorGraph& graph) {
  auto module = compiler.compile(preview_program(graph));
  if (!module) {
    std::printf("Could not compile preview shader: %s\n", module.error().c_str());
    std::fflush(stdout);
  }
  return module;
}

}  // namespace

PreviewShader initial_preview_shader(const PreviewCompiler& compiler, const EditorGraph& graph,
                                     std::chrono::steady_clock::time_point id) {
  PreviewShader preview{.version = {.id = id, .generation = 0}, .shader = nullptr};
  // A boot graph whose preview does not compile starts without a preview, silently.
  if (auto module = compiler.compile(preview_program(graph))) {
    preview.shader = std::move(module).value();
  }
  return preview;
}

Result<PreviewShader, GraphError> next_preview_shader(const PreviewCompiler& compiler,
                                                      const EditorGraph& graph,
                                                      const PreviewShader& current) {
  auto module = compile_preview(compiler, graph);
  if (!module) return Err(GraphError::PreviewCompilation);
  return PreviewShader{
      .version = {.id = current.version.id, .generation = current.version.generation + 1},
      .shader = std::move(module).value(),
  };
}

}  // namespace glint
