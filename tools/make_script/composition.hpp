#pragma once

#include <string>
#include <vector>

#include "composer.hpp"
#include "preview_sheet.hpp"

namespace glint::tools {

struct Composition {
  AnimatedGraph script;
  Precomputation run;  // the whole track simulated over the finished script
  std::vector<GoalReach> reaches;
  // False when composing stopped early because a goal found no walker near its target; what was
  // composed up to there is kept, for looking at.
  bool complete = true;
};

// The production's choreography, composed section by section on the arrangement's timeline. The
// fonts measure the texts, each of which must fit the 1920 x 1080 canvas inside its margin.
Composition compose(const SheetFonts& fonts);

// The reach times as make_music reads them: one line per goal, its kind and the nanoseconds.
std::string goal_reach_times_text(const std::vector<GoalReach>& reaches);

}  // namespace glint::tools
