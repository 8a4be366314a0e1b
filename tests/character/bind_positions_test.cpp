#include <gtest/gtest.h>

#include "character/skeleton.hpp"

namespace glint {
namespace {

// Without a loader of its own the process reads the embedded character model, which must give
// the bind translations the skeleton is laid out for.
TEST(BindPositions, EmbeddedCharacterModel) {
  const BindPositions expected{{{1.0f, 0.0f},
                                {2.0f, 0.0f},
                                {2.83849f, -1.01327f},
                                {0.0f, 0.0f},
                                {-0.522637f, -1.40851f},
                                {0.0f, 0.0f},
                                {2.0f, 0.0f}}};
  const BindPositions& got = character_bind_positions();
  for (std::size_t j = 0; j < bone_count; ++j) {
    EXPECT_NEAR(got[j].x, expected[j].x, 1e-5f) << j;
    EXPECT_NEAR(got[j].y, expected[j].y, 1e-5f) << j;
  }
  EXPECT_EQ(&character_bind_positions(), &got);
  EXPECT_FALSE(set_bind_positions_loader(nullptr));
}

}  // namespace
}  // namespace glint
