// The node view drawn by the real pipeline into offscreen sRGB frames, checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "node_view/graph_program.hpp"
#include "node_view/node_geometry.hpp"
#include "node_view/pipeline/node_pipeline.hpp"
#include "node_view_frames.hpp"
#include "nodes/editor/animated_editor.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/ui/offscreen.hpp"
#include "platform/ui/test_fonts.hpp"

namespace glint::nodes {
namespace {

using F = ShaderFunction;
using Rgba = std::array<int, 4>;
using V3 = std::array<float, 3>;

const auto now = std::chrono::steady_clock::now();

// ---- The lighting of the node programs, on the CPU, for points whose normal is known.

V3 operator+(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 operator-(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 operator*(float s, V3 a) { return {s * a[0], s * a[1], s * a[2]}; }
V3 operator*(V3 a, V3 b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
float dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 normalize(V3 a) { return (1.0f / std::sqrt(dot(a, a))) * a; }
V3 mix(V3 a, V3 b, float t) { return a + t * (b - a); }

V3 brdf(V3 albedo, V3 radiance, float metallic, float roughness, V3 light, V3 normal, V3 view) {
  constexpr float pi = 3.14159265f;
  const V3 half = normalize(view + light);
  const float h_dot_v = std::max(dot(half, view), 0.0f);
  const float n_dot_h = std::max(dot(normal, half), 0.0f);
  const float n_dot_v = std::max(dot(normal, view), 0.0f);
  const float n_dot_l = std::max(dot(normal, light), 0.0f);
  const V3 f0 = mix({0.04f, 0.04f, 0.04f}, albedo, metallic);
  const V3 fresnel = f0 + std::pow(std::clamp(1 - h_dot_v, 0.0f, 1.0f), 5.0f) * (V3{1, 1, 1} - f0);
  const float a2 = roughness * roughness * roughness * roughness;
  const float d = n_dot_h * n_dot_h * (a2 - 1) + 1;
  const float k = (roughness + 1) * (roughness + 1) / 8;
  const float g = n_dot_v / (n_dot_v * (1 - k) + k) * (n_dot_l / (n_dot_l * (1 - k) + k));
  const V3 specular = (a2 / (pi * d * d) * g / (4 * n_dot_v * n_dot_l + 0.0001f)) * fresnel;
  const V3 k_d = (1 - metallic) * (V3{1, 1, 1} - fresnel);
  return (n_dot_l * (1.0f / pi * (k_d * albedo) + specular)) * radiance;
}

// The lit colour of a point of the node plane's programs (linear, before the frame's encoding).
V3 lit(V3 colour, float metallic, float roughness, V3 position, V3 normal, V3 lamp) {
  const V3 to_lamp = lamp - position;
  const float lamp_radiance = 1 / dot(to_lamp, to_lamp);
  const V3 sun = brdf(colour, {2, 2, 2}, metallic, roughness, normalize({0.418f, 0.456f, 0.785f}),
                      normal, {0, 0, 1});
  const V3 near = brdf(colour, {lamp_radiance, lamp_radiance, lamp_radiance}, metallic, roughness,
                       normalize(to_lamp), normal, {0, 0, 1});
  return 1.5f * (sun + near + V3{0.03f, 0.03f, 0.06f} * colour);
}

int srgb(float linear) {
  const float c = std::clamp(linear, 0.0f, 1.0f);
  const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
  return static_cast<int>(std::lround(encoded * 255));
}
float linear(int srgb) {
  const float c = static_cast<float>(srgb) / 255;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
Rgba opaque(V3 linear) { return {srgb(linear[0]), srgb(linear[1]), srgb(linear[2]), 255}; }

// The pixel at p; a point off the image reads as (-1, -1, -1, -1).
Rgba at(const gpu::Image& image, std::array<int, 2> p) {
  if (p[0] < 0 || p[1] < 0 || p[0] >= static_cast<int>(image.width) ||
      p[1] >= static_cast<int>(image.height)) {
    return {-1, -1, -1, -1};
  }
  const auto v = image.pixel(static_cast<std::uint32_t>(p[0]), static_cast<std::uint32_t>(p[1]));
  return {v[0], v[1], v[2], v[3]};
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance) {
      return ::testing::AssertionFailure()
             << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
             << ") is not within " << tolerance << " of (" << expected[0] << ", " << expected[1]
             << ", " << expected[2] << ", " << expected[3] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

const Rgba blue{0, 0, 255, 255};
const Rgba magenta{255, 0, 255, 255};
const Rgba white{255, 255, 255, 255};
constexpr WGPUColor blue_fill{0, 0, 1, 1};
constexpr WGPUColor magenta_fill{1, 0, 1, 1};

// Height of the body's flat top in model units.
constexpr float body_top = 0.08f;

class NodePixels : public gpu::testing::GpuTest {
 protected:
  ui::PipelineStorage storage;
  ui::Rectangle bounds{0, 0, 320, 180};

  gpu::Image draw(const NodeEditor& editor, testing::Frame frame, bool background = false) {
    GraphPrimitive primitive = draw_graph(editor, frame.bounds, now);
    primitive.background_enabled = background;
    return testing::render_frame(context(), storage, primitive, frame);
  }
  testing::Frame frame(WGPUColor fill = blue_fill) {
    return {.frame_size = {320, 180}, .bounds = bounds, .fill = fill};
  }
  std::array<int, 2> pixel(const NodeEditor& editor, Vec2 point) {
    return testing::pixel_of(editor, point, bounds);
  }
};

TEST_F(NodePixels, BodiesShowTheirKindsMainColourOnTheirTops) {
  NodeEditor editor = testing::test_editor(testing::every_kind());
  editor.zoom = 16;
  editor.pointer_graph = {-3, 2};
  const gpu::Image image = draw(editor, frame());
  const auto& graph = editor.graph.stable_graph();
  for (NodeIndex n = 0; n < graph.node_bound(); ++n) {
    const EditorNode& node = *graph.node_weight(n);
    // Left of the symbol plate the top is flat, and its colour mask picks the main colour.
    const Vec2 top = node.position + Vec2{-0.45f, -0.02f};
    const V3 expected = lit(colours_of(node.function).main, 0.0f, 0.4f, {top.x, top.y, body_top},
                            {0, 0, 1}, {editor.pointer_graph.x, editor.pointer_graph.y, 0.6f});
    EXPECT_TRUE(near(at(image, pixel(editor, top)), opaque(expected), 3))
        << display_name(node.function);
  }
}

TEST_F(NodePixels, TheWorkedExampleIsTransparentBetweenItsNodes) {
  const NodeEditor editor = testing::test_editor(testing::worked_example());
  const gpu::Image image = draw(editor, frame());
  for (Vec2 empty : {Vec2{-8, 4}, Vec2{-2, 2}, Vec2{2, -2}, Vec2{9, -5}, Vec2{0, 5}}) {
    EXPECT_EQ(at(image, pixel(editor, empty)), blue) << empty.x << " " << empty.y;
  }
  for (Vec2 body : {Vec2{-4.45f, 0}, Vec2{-0.45f, 0}, Vec2{3.55f, 0}}) {
    EXPECT_EQ(at(image, pixel(editor, body))[3], 255);
    EXPECT_NE(at(image, pixel(editor, body)), blue);
  }
}

TEST_F(NodePixels, LinkTubesRunAlongTheirCurveInTheWireColour) {
  NodeEditor editor = testing::test_editor(testing::worked_example());
  editor.zoom = 3;  // the tube is 0.1 across: 5 pixels
  // Half a pixel up, so that a row of pixel centres lies on the tubes' top line.
  editor.pan = {0, -1.0f / 180};
  const gpu::Image image = draw(editor, frame());
  // InputX → Sin and Sin → Output run straight along y = 0. Where the top faces the viewer the
  // tube is lit wire-coloured metal; the normal is taken at the centroid of the covered samples,
  // which the rasteriser may place anywhere in the pixel, so the brightness may fall a little.
  const V3 wire = (1.0f / 0.454f) * V3{0.454f, 0.141f, 0.093f};
  for (float x : {-2.5f, -2.075f, -1.6f, 1.925f, 2.4f}) {
    const Vec2 top{x, 0};
    const V3 expected = lit(wire, 1.0f, 0.6f, {x, 0, 0.05f}, {0, 0, 1}, {0, 0, 0.6f});
    const Rgba c = at(image, pixel(editor, top));
    EXPECT_EQ(c[3], 255);
    const V3 actual{linear(c[0]), linear(c[1]), linear(c[2])};
    EXPECT_NEAR(actual[1] / actual[0], expected[1] / expected[0], 0.02f) << x;
    EXPECT_NEAR(actual[2] / actual[0], expected[2] / expected[0], 0.02f) << x;
    EXPECT_GT(actual[0], 0.6f * expected[0]) << x;
    EXPECT_LT(actual[0], 1.02f * expected[0]) << x;
    // The tube is 0.1 thick.
    EXPECT_EQ(at(image, pixel(editor, top + Vec2{0, 0.15f})), blue) << x;
    EXPECT_EQ(at(image, pixel(editor, top - Vec2{0, 0.15f})), blue) << x;
  }
}

TEST_F(NodePixels, SocketsAreWhiteDiscsLargerWhenSelected) {
  NodeEditor editor = testing::test_editor(testing::test_graph({{F::Output, {0, 0}}}, {}));
  editor.zoom = 2;
  const Vec2 socket{-1.1f, 0};
  const Vec2 rim = socket + Vec2{0, 0.125f};  // outside the 0.2 disc, inside the 0.3 one
  gpu::Image image = draw(editor, frame());
  EXPECT_EQ(at(image, pixel(editor, socket)), white);
  EXPECT_EQ(at(image, pixel(editor, socket + Vec2{0, 0.085f})), white);
  EXPECT_EQ(at(image, pixel(editor, rim)), blue);

  editor.interaction = OverNode{0, {0, 0}, HitRegion::InSocket, 0};
  image = draw(editor, frame());
  EXPECT_EQ(at(image, pixel(editor, rim)), white);
  EXPECT_EQ(at(image, pixel(editor, socket + Vec2{0, 0.16f})), blue);
}

// 600 nodes with 1,587 sockets (the 987 inputs listed first) and 71 links of 512 segments each:
// beyond the initial capacities, every socket and link is drawn, the last ones listed too.
TEST_F(NodePixels, AGraphBeyondTheInitialCapacitiesIsDrawnWhole) {
  EditorGraph graph;
  // 70 long links far above the view, then one across it along y = -2.
  for (int i = 0; i <= 70; ++i) {
    const float y = i < 70 ? 100.0f + static_cast<float>(i) : -2.0f;
    const NodeIndex from = graph.add_node(F::InputX, -200, y);
    const NodeIndex to = graph.add_node(F::Abs, 200, y);
    ASSERT_TRUE(graph.connect(from, to, 0));
  }
  while (graph.stable_graph().node_count() < 599) graph.add_node(F::Add, 1000, 0);
  graph.add_node(F::Add, 0, 0);
  for (NodeIndex n = 0; n < graph.stable_graph().node_bound(); ++n) graph.node(n)->created = {};
  NodeEditor editor = testing::test_editor(std::move(graph));
  editor.zoom = 6;
  GraphPrimitive primitive = draw_graph(editor, bounds, now);
  ASSERT_EQ(primitive.sockets.size(), 1587u);
  ASSERT_EQ(primitive.links.size(), 71u * 512u);
  const gpu::Image image = testing::render_frame(context(), storage, primitive, frame());

  const NodePipeline& pipeline = *storage.find<NodePipeline>();
  EXPECT_EQ(pipeline.sockets().length, 1587u);
  EXPECT_EQ(pipeline.links().length, 71u * 512u);
  // The last node's output socket, the last socket of the list, and its two inputs.
  for (const Vec2 socket : {Vec2{0.95f, 0}, Vec2{-0.95f, 0.3f}, Vec2{-0.95f, -0.3f}}) {
    EXPECT_EQ(at(image, pixel(editor, socket)), white) << socket.x << " " << socket.y;
  }
  // The last link's tube, in the wire colour (red over green over blue).
  for (const float x : {-4.0f, 0.0f, 4.0f}) {
    const Rgba c = at(image, pixel(editor, {x, -2}));
    EXPECT_EQ(c[3], 255) << x;
    EXPECT_GT(c[0], c[1]) << x;
    EXPECT_GT(c[1], c[2]) << x;
  }
  EXPECT_EQ(context().uncaptured_error_count(), 0u);
}

TEST_F(NodePixels, AnOutputNodeShowsNoOutputPort) {
  // Every other kind has a metal stub out to its output socket at (0.95, 0), under the socket's
  // disc; the Output node has neither, and the frame shows right of its body.
  NodeEditor editor = testing::test_editor(
      testing::test_graph({{F::Output, {-1, 0.6f}}, {F::Add, {-1, -0.6f}}}, {}));
  editor.zoom = 2;
  const gpu::Image image = draw(editor, frame());
  for (float x : {0.86f, 0.9f, 0.95f}) {
    EXPECT_EQ(at(image, pixel(editor, Vec2{-1, 0.6f} + Vec2{x, 0})), blue) << x;
  }
  EXPECT_EQ(at(image, pixel(editor, Vec2{-1, -0.6f} + Vec2{0.95f, 0})), white);
  // Between the Add node's plate and its socket's disc lies the stub.
  const Rgba stub = at(image, pixel(editor, Vec2{-1, -0.6f} + Vec2{0.83f, 0}));
  EXPECT_EQ(stub[3], 255);
  EXPECT_NE(stub, blue);
  EXPECT_NE(stub, white);
}

TEST_F(NodePixels, ASelectedNodeHasAWhiteRim) {
  NodeEditor editor =
      testing::test_editor(testing::test_graph({{F::Add, {-1, 0.3f}}, {F::Add, {1, -0.5f}}}, {}));
  editor.zoom = 2;
  editor.selection = {0};
  const gpu::Image image = draw(editor, frame());
  // Just beyond the top edge of the body (0.2 above its position), inside the 0.05 rim.
  const Vec2 beyond{-0.45f, 0.225f};
  EXPECT_EQ(at(image, pixel(editor, Vec2{-1, 0.3f} + beyond)), white);
  EXPECT_EQ(at(image, pixel(editor, Vec2{1, -0.5f} + beyond)), blue);
  EXPECT_EQ(at(image, pixel(editor, Vec2{-1, 0.3f} + Vec2{-0.45f, 0.3f})), blue);
}

TEST_F(NodePixels, TheMenuColumnStaysAtTheLeftEdgeWhateverThePanAndZoom) {
  NodeEditor editor = testing::test_editor(EditorGraph{});
  editor.menu = {F::Add, F::Multiply};
  const float aspect = bounds.height / bounds.width;
  struct View {
    Vec2 pan;
    float zoom;
  };
  for (const View& view : {View{{0, 0}, 10}, View{{0.3f, -0.2f}, 5}, View{{-2, 1}, 20}}) {
    editor.pan = view.pan;
    editor.zoom = view.zoom;
    const gpu::Image image = draw(editor, frame());
    for (std::size_t slot = 0; slot < 2; ++slot) {
      const Vec2 entry = animated_view_point(editor, aspect, slot) + Vec2{0, -0.15f};
      const auto p = pixel(editor, entry);
      // 0.2 graph units in from the left edge, 0.5 + slot up from the bottom.
      EXPECT_NEAR(p[0], 0.2f * 160 / view.zoom, 1.0f);
      EXPECT_NEAR(p[1], 180 - (0.5f + slot - 0.15f) * 160 / view.zoom, 1.0f);
      const Rgba c = at(image, p);
      EXPECT_EQ(c[3], 255);
      if (slot == 0) {
        EXPECT_GT(c[0], 3 * c[2]);  // Add is red
      } else {
        EXPECT_GT(c[2], 3 * c[0]);  // Multiply is blue
      }
    }
  }
}

TEST_F(NodePixels, TheBlitLandsOnlyInTheClipRectangleAndKeepsTheRestOfTheFrame) {
  const NodeEditor editor = testing::test_editor(testing::worked_example());
  bounds = {40, 20, 160, 90};
  testing::Frame f = frame(magenta_fill);
  f.clip = {40, 20, 160, 90};
  const gpu::Image image = draw(editor, f);
  // The graph's origin is the widget's centre: the Sin node's body.
  const Rgba body = at(image, pixel(editor, {-0.45f, 0}));
  EXPECT_EQ(pixel(editor, {0, 0}), (std::array<int, 2>{120, 65}));
  EXPECT_EQ(body[3], 255);
  EXPECT_NE(body, magenta);
  for (int y = 0; y < 180; y += 3) {
    for (int x = 0; x < 320; x += 3) {
      const bool inside = x >= 40 && x < 200 && y >= 20 && y < 110;
      if (!inside) {
        ASSERT_EQ(at(image, {x, y}), magenta) << x << " " << y;
      }
    }
  }
  // Inside, between the nodes, the frame shows through.
  EXPECT_EQ(at(image, pixel(editor, {-2, 2})), magenta);
}

TEST_F(NodePixels, TheNodeImageIsCompositedAsPremultipliedColour) {
  // A white socket's soft edge over a white frame stays white: the node image's edge pixels
  // already hold their coverage in their colour, and must not be weighed by it twice.
  NodeEditor editor = testing::test_editor(testing::test_graph({{F::Add, {-1, 0}}}, {}));
  editor.zoom = 1;
  bounds = {0, 0, 960, 540};  // 480 pixels per graph unit: the disc's edge is 2.4 pixels wide
  const gpu::Image image =
      draw(editor, {.frame_size = {960, 540}, .bounds = bounds, .fill = {1, 1, 1, 1}});
  // The right half of the output socket's disc (0.1 in radius around (0.95, 0)), beyond the
  // body's output stub.
  const auto from = pixel(editor, {-0.03f, 0.11f});
  const auto to = pixel(editor, {0.1f, -0.11f});
  int edge_pixels = 0;
  for (int y = from[1]; y <= to[1]; ++y) {
    for (int x = from[0]; x <= to[0]; ++x) {
      ASSERT_TRUE(near(at(image, {x, y}), white, 1)) << x << " " << y;
    }
  }
  // The disc really has a soft edge there: over a black frame it fades through grey.
  const gpu::Image dark =
      draw(editor, {.frame_size = {960, 540}, .bounds = bounds, .fill = {0, 0, 0, 1}});
  for (int x = from[0]; x <= to[0]; ++x) {
    const int v = at(dark, {x, pixel(editor, {0, 0})[1]})[0];
    if (v > 20 && v < 235) ++edge_pixels;
  }
  EXPECT_GE(edge_pixels, 1);
}

TEST_F(NodePixels, WithTheBackgroundOnTheTilesShowBetweenTheNodes) {
  NodeEditor editor = testing::test_editor(testing::worked_example());
  editor.pointer_graph = {-2, 3};
  const gpu::Image image = draw(editor, frame(), true);
  // A row of pixels under the lamp: opaque dark metal, shaded differently across the tiles.
  int darkest = 255, brightest = 0;
  for (float x = -4; x <= 0; x += 0.1f) {
    const Rgba c = at(image, pixel(editor, {x, 3}));
    EXPECT_EQ(c[3], 255);
    EXPECT_LT(c[0], 120);
    EXPECT_LT(c[2], 120);
    darkest = std::min(darkest, c[0]);
    brightest = std::max(brightest, c[0]);
  }
  EXPECT_GT(brightest - darkest, 10);
  // The nodes stand in front of the tiles.
  const V3 expected =
      lit(colours_of(F::Sin).main, 0, 0.4f, {-0.45f, 0, body_top}, {0, 0, 1}, {-2, 3, 0.6f});
  EXPECT_TRUE(near(at(image, pixel(editor, {-0.45f, 0})), opaque(expected), 3));
}

TEST_F(NodePixels, AnOpenPreviewShowsItsNodesValueAcrossTheQuad) {
  EditorGraph graph = testing::every_kind();
  auto preview = testing::compiled_preview(context(), graph, now);
  ASSERT_TRUE(preview->shader);
  NodeEditor editor = testing::test_editor(std::move(graph), preview);
  editor.zoom = 4;
  // Centred on (-12, -3.8).
  editor.pan = {12.0f / 4, 3.8f / (4 * bounds.height / bounds.width)};
  const gpu::Image image = draw(editor, frame());
  // The InputX node at (-12, -3) has its preview open: a 1.1 square hanging 0.32 below it,
  // showing x across it from 0 on the left to 1 on the right.
  const Vec2 top_left{-12 - 0.55f, -3 - 0.32f};
  for (float u : {0.2f, 0.5f, 0.8f}) {
    const Rgba c = at(image, pixel(editor, top_left + Vec2{1.1f * u, -0.55f}));
    EXPECT_TRUE(near(c, {srgb(u), srgb(u), srgb(u), 255}, 8)) << u;
  }
  // The other nodes' previews are closed: under InputY, one node to the right, the frame shows.
  editor.zoom = 8;
  editor.pan = {9.0f / 8, 3.8f / (8 * bounds.height / bounds.width)};
  const gpu::Image wide = draw(editor, frame());
  EXPECT_NE(at(wide, pixel(editor, Vec2{-12, -3} + Vec2{0, -0.9f})), blue);
  EXPECT_EQ(at(wide, pixel(editor, Vec2{-6, -3} + Vec2{0, -0.9f})), blue);
}

TEST_F(NodePixels, ASocketOverAnOpenPreviewCoversOnlyItsDisc) {
  // The Output node's input socket lies over the InputX node's open preview, left of its body.
  EditorGraph graph =
      testing::test_graph({{F::InputX, {0, 0}, true}, {F::Output, {1.15f, -0.9f}}}, {});
  auto preview = testing::compiled_preview(context(), graph, now);
  ASSERT_TRUE(preview->shader);
  NodeEditor editor = testing::test_editor(std::move(graph), preview);
  editor.zoom = 1.5f;
  editor.pan = {0, 0.9f / (1.5f * bounds.height / bounds.width)};
  const gpu::Image image = draw(editor, frame());
  const Vec2 socket{0.05f, -0.9f};
  EXPECT_EQ(at(image, pixel(editor, socket)), white);
  // Inside the socket's square but outside its disc, the preview shows x as on the rest of it.
  for (Vec2 corner : {Vec2{-0.08f, 0.08f}, Vec2{-0.08f, -0.08f}}) {
    const Vec2 p = socket + corner;
    const float u = (p.x + 0.55f) / 1.1f;
    EXPECT_TRUE(near(at(image, pixel(editor, p)), {srgb(u), srgb(u), srgb(u), 255}, 8))
        << corner.x << " " << corner.y;
  }
}

// The toolkit draws the program's primitive through its own renderer, keeping one pipeline.
TEST_F(NodePixels, TheShaderWidgetRunsTheProgramThroughTheToolkit) {
  struct Shown {
    const AnimatedEditor* editor;
  };
  AnimatedEditor animated{
      AnimatedGraph{}, testing::test_editor(testing::worked_example()), {}, Duration::zero()};
  ui::Application<Shown, int> app;
  app.name = "node view";
  app.boot = [&](std::shared_ptr<const gpu::Context>) {
    return std::pair{Shown{&animated}, ui::Task<int>::none()};
  };
  app.update = [](Shown&, int) { return ui::Task<int>::none(); };
  app.view = [](const Shown& shown) {
    return ui::Element<int>(ui::shader<int>(GraphProgram<int>(*shown.editor)));
  };
  ui::Settings settings;
  settings.fonts = ui::testing::fonts();
  auto runner =
      ui::Offscreen<Shown, int>::create(std::move(app), settings, {320, 180}, 1.0f, context_ptr());
  ASSERT_TRUE(runner) << runner.error();
  runner->render();
  const gpu::Image image = runner->render();
  NodePipeline* pipeline = runner->session().renderer().storage().find<NodePipeline>();
  ASSERT_NE(pipeline, nullptr);
  EXPECT_EQ(pipeline->width(), 320u);
  const auto p = pixel(animated.editor, {-0.45f, 0});
  EXPECT_EQ(at(image, p)[3], 255);
  EXPECT_GT(at(image, p)[0], 2 * at(image, p)[1]);  // the Sin node's main colour
}

}  // namespace
}  // namespace glint::nodes
