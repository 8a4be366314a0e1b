/*
 * Checks the node view's geometry: where each kind of shader node puts its input and output ports
 * relative to the node's position, and how graph points map to screen pixels. Port offsets are
 * compared against a table and against the circle that the LineStep sockets follow.
 * animated_view_pixel is checked by reading its pixels back through the editor's pointer mapping,
 * canvas_units followed by canvas_to_graph, over grids of graph points for several pans, zooms and
 * canvas rectangles.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "node_view/port_positions.hpp"
#include "node_view/view_mapping.hpp"
#include "nodes/editor/view_coordinates.hpp"

namespace glint::nodes {
namespace {

using F = ShaderFunction;

// One expected input port: the offset of socket `socket` from the position of a node of kind
// `kind`.
struct PortCase {
  F kind;
  std::uint32_t socket;
  Vec2 offset;
};

TEST(PortPositions, InputPortsOfEveryShape) {
  const PortCase cases[] = {
      {F::Add, 0, {-0.95f, 0.3f}},
      {F::Add, 1, {-0.95f, -0.3f}},
      {F::Multiply, 1, {-0.95f, -0.3f}},
      {F::Divide, 0, {-0.95f, 0.3f}},
      {F::Subtract, 1, {-0.95f, -0.3f}},
      {F::Step, 0, {-0.95f, 0.3f}},
      {F::Modulo, 1, {-0.95f, -0.3f}},
      {F::Atan2, 1, {-0.95f, -0.3f}},
      {F::InputX, 0, {-0.95f, 0.3f}},
      {F::InputY, 0, {-0.95f, 0.3f}},
      {F::InputT, 0, {-0.95f, 0.3f}},
      {F::Cube, 1, {-0.95f, -0.3f}},
      {F::Cube, 3, {-0.95f, -1.5f}},
      {F::Abs, 0, {-1.1f, 0.0f}},
      {F::Sqrt, 0, {-1.1f, 0.0f}},
      {F::Sin, 0, {-1.1f, 0.0f}},
      {F::Output, 0, {-1.1f, 0.0f}},
      {F::LineStep, 0, {-1.0001f, 0.2994f}},
      {F::LineStep, 1, {-1.0001f, -0.2994f}},
      {F::LineStep, 2, {-0.7565f, -0.8464f}},
      {F::LineStep, 3, {-0.3115f, -1.2472f}},
  };
  for (const auto& c : cases) {
    const Vec2 o = port_positions::input_offset(c.kind, c.socket);
    // The streamed kind and socket identify the failing case; the 1e-4 tolerance allows for the
    // LineStep entries being rounded to four decimals.
    EXPECT_NEAR(o.x, c.offset.x, 1e-4f) << int(c.kind) << " " << c.socket;
    EXPECT_NEAR(o.y, c.offset.y, 1e-4f) << int(c.kind) << " " << c.socket;
  }
}

TEST(PortPositions, LineStepSocketsLieOnTheCircleAroundItsBody) {
  for (std::uint32_t i = 0; i < 4; ++i) {
    const Vec2 o = port_positions::input_offset(F::LineStep, i);
    // Socket i sits at 168 + 24·i degrees, converted to radians, on a circle of radius 1.4400945
    // centred 0.4085 to the right of the node. For i = 0, cos 168° ≈ -0.978 gives x ≈ 0.4085 -
    // 1.4086 = -1.0001, and sin 168° ≈ 0.2079 gives y ≈ 0.2994, matching the table above.
    const float theta = (24.0f * float(i) + 168.0f) * 0.017453292f;
    EXPECT_FLOAT_EQ(o.x, 0.4085f + 1.4400945f * std::cos(theta));
    EXPECT_FLOAT_EQ(o.y, 1.4400945f * std::sin(theta));
  }
}

TEST(PortPositions, EveryKindButOutputHasItsOutputPortOnTheRight) {
  for (std::size_t k = 0; k < shader_function_count; ++k) {
    const auto kind = static_cast<F>(k);
    const auto o = port_positions::output_offset(kind);
    // Output is the one kind with no output port, so its offset is empty.
    if (kind == F::Output) {
      EXPECT_FALSE(o.has_value());
    } else {
      ASSERT_TRUE(o.has_value());
      EXPECT_EQ(*o, (Vec2{0.95f, 0.0f}));
    }
  }
  EditorNode node;
  node.function = F::Add;
  node.position = {2, 3};
  // Absolute ports add the offsets to the node's position: (2, 3) + (0.95, 0) = (2.95, 3) for the
  // output, and (2, 3) + (-0.95, -0.3) = (1.05, 2.7) for Add's socket 1.
  EXPECT_EQ(*port_positions::output(node), (Vec2{2.95f, 3.0f}));
  EXPECT_EQ(port_positions::input(node, 1), (Vec2{1.05f, 2.7f}));
}

// The pixel of a graph point read back through the editor's own pointer mapping.
TEST(AnimatedViewPixel, InvertsThePointerMappingOverAGrid) {
  struct View {
    Vec2 pan;
    float zoom;
    Vec2 size;
    Vec2 top_left;
  };
  const View views[] = {{{0, 0}, 10, {1920, 1080}, {0, 0}},
                        {{0.3f, -0.2f}, 3.5f, {1280, 720}, {100, 50}},
                        {{-1.5f, 2}, 25, {800, 1000}, {7, 300}}};
  for (const auto& v : views) {
    // The centre is taken in window pixels, so an offset canvas such as the second view is centred
    // at (100, 50) + (640, 360) = (740, 410).
    const Vec2 centre = v.top_left + v.size / 2.0f;
    const float aspect = canvas_aspect(v.size.x, v.size.y);
    // The grid covers 17 × 17 graph points, from -20 to 20 in x and from -12 to 12 in y.
    for (float gx = -20; gx <= 20; gx += 2.5f)
      for (float gy = -12; gy <= 12; gy += 1.5f) {
        const Vec2 pixel = animated_view_pixel(v.pan, v.zoom, {gx, gy}, v.size, centre);
        const Vec2 back =
            canvas_to_graph(canvas_units(pixel, v.top_left, v.size.y), v.pan, v.zoom, aspect);
        // The tolerance scales with zoom: 0.004 at zoom 10 and 0.01 at zoom 25.
        const float tolerance = 1e-4f * v.zoom * 4;
        EXPECT_NEAR(back.x, gx, tolerance);
        EXPECT_NEAR(back.y, gy, tolerance);
      }
  }
}

TEST(AnimatedViewPixel, TheGraphOriginIsTheCanvasCentreWithoutPan) {
  // With no pan, the graph origin lands exactly on the centre that is passed in.
  EXPECT_EQ(animated_view_pixel({0, 0}, 10, {0, 0}, {1920, 1080}, {960, 540}), (Vec2{960, 540}));
  // y up in the graph is up on the screen.
  EXPECT_LT(animated_view_pixel({0, 0}, 10, {0, 1}, {1920, 1080}, {960, 540}).y, 540.0f);
}

}  // namespace
}  // namespace glint::nodes
