/*
 * Tests unlocked_functions, which gives the set of kinds whose goals were reached at or before a
 * given time, and update_unlocked_functions, which brings a menu set to that same result. Both use
 * one goal list: Sin at 10 s and again at 5 s, Add at 20 s, and a Cube goal never reached.
 */
#include "simulation/unlocked_functions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace glint {
namespace {

constexpr Duration ms(std::uint64_t millis) { return Duration::from_millis(millis); }

using F = ShaderFunction;
const std::vector<GoalState> goals{{F::Sin, ms(10'000), {}},
                                   {F::Add, ms(20'000), {}},
                                   {F::Sin, ms(5'000), {}},
                                   {F::Cube, std::nullopt, {}}};

TEST(UnlockedFunctions, KindsOfTheGoalsReachedByThen) {
  // Add is reached at exactly 20 s and still counts, so the bound is inclusive. At 9 s only the
  // Sin reached at 5 s counts, and the two Sin goals give one entry in the set.
  EXPECT_EQ(unlocked_functions(goals, ms(20'000)), (std::set<F>{F::Add, F::Sin}));
  EXPECT_EQ(unlocked_functions(goals, ms(9'000)), (std::set<F>{F::Sin}));
  EXPECT_EQ(unlocked_functions(goals, ms(4'999)), (std::set<F>{}));
  EXPECT_TRUE(unlocked_functions({}, ms(20'000)).empty());
}

// The menu is replaced where it differs, by content and by count, and kept where it does not.
TEST(UnlockedFunctions, AMenuIsReplacedOnlyWhenItDiffers) {
  std::set<F> menu{F::Cube};
  update_unlocked_functions(goals, ms(9'000), menu);
  EXPECT_EQ(menu, (std::set<F>{F::Sin}));
  update_unlocked_functions(goals, ms(20'000), menu);
  EXPECT_EQ(menu, (std::set<F>{F::Add, F::Sin}));
  const F* kept = &*menu.begin();
  update_unlocked_functions(goals, ms(30'000), menu);
  EXPECT_EQ(menu, (std::set<F>{F::Add, F::Sin}));
  EXPECT_EQ(&*menu.begin(), kept);
  update_unlocked_functions(goals, ms(4'999), menu);
  EXPECT_TRUE(menu.empty());
}

}  // namespace
}  // namespace glint
