#include "simulation/unlocked_functions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace glint {
namespace {

constexpr Duration ms(std::uint64_t millis) { return Duration::from_millis(millis); }

TEST(UnlockedFunctions, KindsOfTheGoalsReachedByThen) {
  using F = ShaderFunction;
  const std::vector<GoalState> goals{{F::Sin, ms(10'000), {}},
                                     {F::Add, ms(20'000), {}},
                                     {F::Sin, ms(5'000), {}},
                                     {F::Cube, std::nullopt, {}}};
  EXPECT_EQ(unlocked_functions(goals, ms(20'000)), (std::set<F>{F::Add, F::Sin}));
  EXPECT_EQ(unlocked_functions(goals, ms(9'000)), (std::set<F>{F::Sin}));
  EXPECT_EQ(unlocked_functions(goals, ms(4'999)), (std::set<F>{}));
  EXPECT_TRUE(unlocked_functions({}, ms(20'000)).empty());
}

}  // namespace
}  // namespace glint
