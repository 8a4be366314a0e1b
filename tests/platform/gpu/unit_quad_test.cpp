/*
 * Checks the shared unit quad: its byte size, that each vertex's texture coordinates equal its x
 * and y on the z = 0 plane, and the winding of its first strip triangle.
 */
#include "platform/gpu/unit_quad.hpp"

#include <gtest/gtest.h>

namespace glint::gpu {
namespace {

TEST(UnitQuad, CoversTheUnitSquareCounterClockwise) {
  // At five floats per vertex (three of position, two of uv), 80 bytes is four vertices.
  EXPECT_EQ(sizeof unit_quad, 80u);
  for (const QuadVertex& v : unit_quad) {
    EXPECT_EQ(v.position[0], v.uv[0]);
    EXPECT_EQ(v.position[1], v.uv[1]);
    EXPECT_EQ(v.position[2], 0.0f);
  }
  // The first triangle of the strip turns counter-clockwise.
  const auto& a = unit_quad[0].position;
  const auto& b = unit_quad[1].position;
  const auto& c = unit_quad[2].position;
  // This is the z part of the cross product (b − a) × (c − a). A positive value means a, b and c
  // turn counter-clockwise with y pointing up.
  EXPECT_GT((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), 0.0f);
}

}  // namespace
}  // namespace glint::gpu
