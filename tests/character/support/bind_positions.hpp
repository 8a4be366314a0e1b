#pragma once

#include "character/skeleton.hpp"

namespace glint::testing {

// The bind positions of the production's character model, as its skin's inverse bind matrices
// give them: for tests that pose the character without loading the model, and for those that
// check what the model yields.
inline constexpr BindPositions model_bind{{{1.0f, 0.0f},
                                           {2.0f, 0.0f},
                                           {2.83849f, -1.01327f},
                                           {0.0f, 0.0f},
                                           {-0.522637f, -1.40851f},
                                           {0.0f, 0.0f},
                                           {2.0f, 0.0f}}};

}  // namespace glint::testing
