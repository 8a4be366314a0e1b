#include "automaton/automaton.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace glint {
namespace {

constexpr std::uint8_t O = 0;    // dark: passable with invert set and threshold 128
constexpr std::uint8_t X = 255;  // bright: solid

struct Case {
  std::string name;
  std::array<std::uint8_t, 9> grid;  // row 0 above
  std::uint8_t facing;
  AutomatonStep expected;
  std::uint8_t facing_after;
};

class AutomatonTable : public ::testing::TestWithParam<Case> {};

TEST_P(AutomatonTable, StepAndTurn) {
  const Case& c = GetParam();
  AutomatonState state{c.facing, true, 128};
  EXPECT_EQ(automaton_step(state, c.grid), c.expected);
  EXPECT_EQ(state.facing, c.facing_after);
  EXPECT_TRUE(state.invert);
  EXPECT_EQ(state.threshold, 128);
}

using K = StepKind;
INSTANTIATE_TEST_SUITE_P(
    Grids, AutomatonTable,
    ::testing::Values(
        Case{"AllPassableFalls", {O, O, O, O, O, O, O, O, O}, 0, {0, -1, K::Fall, true}, 0},
        Case{"FloorWalks", {O, O, O, O, O, O, X, X, X}, 0, {1, 0, K::Walk, true}, 0},
        Case{"FloorWalksBackwards", {O, O, O, O, O, O, X, X, X}, 1, {-1, 0, K::Walk, false}, 1},
        Case{"HoleAheadStepsDown", {O, O, O, O, O, O, X, X, O}, 0, {1, -1, K::Diagonal, true}, 0},
        Case{"HoleBehindIgnored", {O, O, O, O, O, O, O, X, X}, 0, {1, 0, K::Walk, true}, 0},
        Case{"WallWithSpaceAboveClimbs",
             {O, O, O, O, O, X, X, X, X},
             0,
             {1, 1, K::Diagonal, true},
             0},
        Case{
            "WallBehindWhenFacingBack", {O, O, O, O, O, X, X, X, X}, 1, {-1, 0, K::Walk, false}, 1},
        Case{"WallWithHoleBelowAheadStands",
             {O, O, X, O, O, X, X, X, O},
             0,
             {0, 0, K::Stand, true},
             0},
        Case{"BoxedInTurns", {O, O, X, O, O, X, X, X, X}, 0, {0, 0, K::Stand, true}, 1},
        Case{"BoxedInTurnsBack", {X, O, O, X, O, O, X, X, X}, 1, {0, 0, K::Stand, false}, 0},
        Case{"InsideMatterRises", {X, O, X, X, X, X, X, X, X}, 0, {0, 1, K::Rise, true}, 0},
        Case{"InsideMatterClimbsDiagonally",
             {X, X, O, X, X, X, X, X, X},
             0,
             {1, 1, K::Diagonal, true},
             0},
        Case{"InsideMatterDiagonalPreferredOverRise",
             {X, O, O, X, X, X, X, X, X},
             0,
             {1, 1, K::Diagonal, true},
             0},
        Case{
            "InsideMatterOpenAheadRises", {X, O, O, X, X, O, X, X, X}, 0, {0, 1, K::Rise, true}, 0},
        Case{"InsideMatterOpenBelowStands",
             {X, X, O, X, X, X, X, O, X},
             0,
             {0, 0, K::Stand, true},
             0},
        Case{"InsideMatterStands", {X, X, X, X, X, X, X, X, X}, 0, {0, 0, K::Stand, true}, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(Automaton, TurnMovesTheOtherWayNextStep) {
  AutomatonState state{0, true, 128};
  const std::array<std::uint8_t, 9> boxed{O, O, X, O, O, X, X, X, X};
  EXPECT_EQ(automaton_step(state, boxed), (AutomatonStep{0, 0, K::Stand, true}));
  const std::array<std::uint8_t, 9> floor{O, O, O, O, O, O, X, X, X};
  EXPECT_EQ(automaton_step(state, floor), (AutomatonStep{-1, 0, K::Walk, false}));
}

TEST(Automaton, ThresholdIsInclusiveAndInvertFlipsTheTest) {
  // A cell exactly at the threshold counts as bright.
  AutomatonState inverted{0, true, 100};
  const std::array<std::uint8_t, 9> at{99, 99, 99, 99, 99, 99, 100, 100, 100};
  EXPECT_EQ(automaton_step(inverted, at).kind, K::Walk);
  // Without invert the bright cells are the passable ones: the walker is inside solid matter
  // with only the floor row open, which neither rule 6 nor a rise uses.
  AutomatonState plain{0, false, 100};
  EXPECT_EQ(automaton_step(plain, at), (AutomatonStep{0, 0, K::Stand, true}));
  const std::array<std::uint8_t, 9> lit_above{99, 100, 99, 99, 99, 99, 99, 99, 99};
  EXPECT_EQ(automaton_step(plain, lit_above), (AutomatonStep{0, 1, K::Rise, true}));
}

TEST(Automaton, OneByOneGridReadsNeighboursAsZero) {
  AutomatonState state{0, true, 128};
  const std::uint8_t solid[1] = {X};
  // Centre solid, every neighbour reads 0 and is passable: rule 7 with U passable.
  EXPECT_EQ(automaton_step(state, AutomatonGrid{solid, 1, 1}),
            (AutomatonStep{0, 1, K::Rise, true}));
  const std::uint8_t open[1] = {O};
  EXPECT_EQ(automaton_step(state, AutomatonGrid{open, 1, 1}),
            (AutomatonStep{0, -1, K::Fall, true}));
  // Without invert, the zero neighbours are solid: an open centre is boxed in and turns.
  AutomatonState plain{0, false, 128};
  EXPECT_EQ(automaton_step(plain, AutomatonGrid{solid, 1, 1}),
            (AutomatonStep{0, 0, K::Stand, true}));
  EXPECT_EQ(plain.facing, 1);
}

TEST(Automaton, WiderGridUsesItsCentre) {
  // 5x3: centre (2, 1). Floor below, the hole ahead at (3, 2).
  const std::vector<std::uint8_t> cells{X, X, X, X, X,  //
                                        X, O, O, O, X,  //
                                        X, X, X, O, X};
  AutomatonState state{0, true, 128};
  EXPECT_EQ(automaton_step(state, AutomatonGrid{cells, 5, 3}),
            (AutomatonStep{1, -1, K::Diagonal, true}));
  AutomatonState back{1, true, 128};
  EXPECT_EQ(automaton_step(back, AutomatonGrid{cells, 5, 3}),
            (AutomatonStep{-1, 0, K::Walk, false}));
  // An even size rounds the centre down: 4x4 has its centre at (2, 2), the hole ahead and below
  // at (3, 3).
  const std::vector<std::uint8_t> even{O, O, O, O,  //
                                       O, O, O, O,  //
                                       O, O, O, O,  //
                                       X, X, X, O};
  AutomatonState forward{0, true, 128};
  EXPECT_EQ(automaton_step(forward, AutomatonGrid{even, 4, 4}),
            (AutomatonStep{1, -1, K::Diagonal, true}));
}

TEST(Automaton, ReadsOnlyTheCellsThatDecide) {
  // Every open/solid pattern of the 3x3 neighbourhood, both facings: no cell is read twice, the
  // column behind the walker never, a fall reads two cells, and the lazy rule agrees with the
  // whole grid.
  for (std::uint32_t pattern = 0; pattern < 512; ++pattern) {
    std::array<std::uint8_t, 9> grid{};
    for (std::size_t c = 0; c < 9; ++c) grid[c] = (pattern >> c) & 1u ? X : O;
    for (std::uint8_t facing : {0, 1}) {
      const std::int32_t behind = facing == 0 ? -1 : 1;
      std::array<int, 9> reads{};
      AutomatonState lazy{facing, true, 128};
      const AutomatonStep step =
          automaton_step_reading(lazy, [&](std::int32_t dx, std::int32_t dy) {
            EXPECT_NE(dx, behind) << pattern;
            const std::size_t cell = static_cast<std::size_t>((1 + dy) * 3 + (1 + dx));
            ++reads[cell];
            return grid[cell];
          });
      for (int r : reads) EXPECT_LE(r, 1) << pattern;
      if (step.kind == K::Fall) {
        EXPECT_EQ(reads[4] + reads[7], 2);
      }
      AutomatonState whole{facing, true, 128};
      EXPECT_EQ(automaton_step(whole, grid), step) << pattern;
      EXPECT_EQ(whole, lazy);
    }
  }
}

TEST(AutomatonDeath, GridSmallerThanItsSize) {
  AutomatonState state{};
  const std::uint8_t cells[4] = {};
  EXPECT_DEATH(automaton_step(state, AutomatonGrid{cells, 3, 3}), "smaller than its width");
}

}  // namespace
}  // namespace glint
