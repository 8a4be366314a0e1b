#include "nodes/graph/elements/hit_region.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/graph/elements/node_kinds.hpp"

namespace glint {
namespace {

using enum HitRegion;
using F = ShaderFunction;

TEST(SocketAt, PointsRelativeToTheNode) {
  struct Case {
    F kind;
    Vec2 offset;
    SocketHit expected;
  };
  const Case cases[] = {
      {F::Add, {0.0f, 0.0f}, {Body, 0}},
      {F::Add, {0.95f, 0.0f}, {OutSocket, 0}},
      {F::Add, {0.7f, 0.0f}, {OutSocket, 0}},  // the output test comes before the body
      {F::Add, {-0.95f, 0.3f}, {InSocket, 0}},
      {F::Add, {-0.95f, -0.3f}, {InSocket, 1}},
      {F::Add, {-1.55f, 0.3f}, {LiteralBubble, 0}},
      {F::Add, {-1.55f, -0.3f}, {LiteralBubble, 1}},
      {F::Sin, {-1.7f, 0.0f}, {LiteralBubble, 0}},
      {F::Sin, {-1.1f, 0.0f}, {InSocket, 0}},
      {F::Add, {1.1f, 0.23f}, {OutSocket, 0}},  // 0.2746 from the output socket
      {F::Add, {1.2f, 0.4f}, {HelpButton, 0}},
      {F::Add, {1.0f, 0.1f}, {OutSocket, 0}},
      {F::Add, {0.0f, 0.8f}, {Outside, 0}},
      {F::Add, {-2.1f, 0.0f}, {Outside, 0}},
      {F::Add, {0.0f, -1.2f}, {Outside, 0}},
      {F::Add, {0.4f, 0.45f}, {Body, 0}},         // the disc above the rectangle
      {F::Add, {0.0f, -0.5f}, {Outside, 0}},      // below the body, above the box's bottom
      {F::Add, {-0.95f, -0.9f}, {Outside, 0}},    // where a third socket would be
      {F::InputX, {-0.95f, 0.3f}, {Outside, 0}},  // no sockets at all
  };
  const Vec2 position{3.0f, -2.0f};
  for (const Case& c : cases) {
    const SocketHit hit =
        socket_at(c.kind, position, input_sockets(c.kind).size(), position + c.offset);
    EXPECT_EQ(hit.region, c.expected.region) << c.offset.x << ", " << c.offset.y;
    if (c.expected.region == InSocket || c.expected.region == LiteralBubble) {
      EXPECT_EQ(hit.socket, c.expected.socket) << c.offset.x << ", " << c.offset.y;
    }
  }
}

TEST(SocketAt, LineStepSocketsOnTheirArc) {
  const Vec2 position{0.0f, 0.0f};
  for (std::uint32_t i = 0; i < 4; ++i) {
    const float angle = static_cast<float>(168 + 24 * i) * 0.017453292f;
    const Vec2 centre{0.4085f + 1.4400945f * std::cos(angle), 1.4400945f * std::sin(angle)};
    EXPECT_EQ(socket_at(F::LineStep, position, 4, centre), (SocketHit{InSocket, i}));
    const Vec2 bubble = centre - Vec2{0.6f, 0.0f};
    EXPECT_EQ(socket_at(F::LineStep, position, 4, bubble), (SocketHit{LiteralBubble, i}));
  }
  // The lowest socket lies below -1.2, inside the taller box of this kind only.
  EXPECT_LT(input_socket_centre(F::LineStep, 3).y, -1.2f);
  // The lower left of the big disc belongs to the body; its upper left does not.
  EXPECT_EQ(socket_at(F::LineStep, position, 4, {0.0f, -0.9f}).region, Body);
  EXPECT_EQ(socket_at(F::Add, position, 2, {0.0f, -0.9f}).region, Outside);
  EXPECT_EQ(socket_at(F::LineStep, position, 4, {-0.5f, 0.5f}).region, Outside);
}

TEST(SocketAt, TheFirstSocketInOrderWins) {
  // The bubbles of sockets 0 and 1 overlap; a hit ends the test before a nearer later socket.
  EXPECT_EQ(socket_at(F::Add, {0.0f, 0.0f}, 2, {-1.55f, -0.05f}), (SocketHit{LiteralBubble, 0}));
  EXPECT_EQ(socket_at(F::Add, {0.0f, 0.0f}, 2, {-1.55f, -0.15f}), (SocketHit{LiteralBubble, 1}));
}

}  // namespace
}  // namespace glint
