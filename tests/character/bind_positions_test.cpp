#include "character/support/bind_positions.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "character/skeleton.hpp"

namespace glint {
namespace {

// The embedded character model gives the bind translations the skeleton is laid out for.
TEST(BindPositions, EmbeddedCharacterModel) {
  const BindPositions& expected = testing::model_bind;
  const BindPositions got = load_character_bind_positions();
  for (std::size_t j = 0; j < bone_count; ++j) {
    EXPECT_NEAR(got[j].x, expected[j].x, 1e-5f) << j;
    EXPECT_NEAR(got[j].y, expected[j].y, 1e-5f) << j;
  }
  EXPECT_EQ(load_character_bind_positions(), got);
}

// Two sets of bind positions in one process: each pose follows the set it is given. Moving the
// front right foot's bind position one unit along x moves only that bone, by the body's size
// along the front half's direction.
TEST(BindPositions, EachPoseUsesThePositionsItIsGiven) {
  const Duration step = Duration::from_nanos(6'944'444);
  Character c = fresh_character({0.25f, 0.75f});
  for (std::uint32_t i = 0; i < 80; ++i) {
    record_step(c, {1, 1, StepKind::Diagonal, true}, step * i, 1080.0f);
  }
  const BindPositions model = load_character_bind_positions();
  BindPositions moved = model;
  moved[3].x += 1.0f;
  const Duration t = step * 75;
  const Bones a = pose_at(c, t, step, model);
  const Bones b = pose_at(c, t, step, moved);
  const float f = pose_of(c, t, step).front.angle;
  EXPECT_NEAR(b[3].position.x - a[3].position.x, c.size * std::cos(f), 1e-6f);
  EXPECT_NEAR(b[3].position.y - a[3].position.y, c.size * std::sin(f), 1e-6f);
  for (std::size_t j = 0; j < bone_count; ++j) {
    if (j == 3) continue;
    EXPECT_EQ(a[j], b[j]) << j;
  }
  EXPECT_EQ(pose_at(c, t, step, model), a);
}

}  // namespace
}  // namespace glint
