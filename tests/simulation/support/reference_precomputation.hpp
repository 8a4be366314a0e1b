#pragma once

#include "simulation/precomputation.hpp"

namespace glint {

// The precomputation done the plain way: the graph rebuilt and recompiled at every step, every
// literal collected afresh. Slow; kept as the yardstick that precompute_timeline must match bit
// for bit.
Precomputation precompute_timeline_reference(PrecomputeInput input);

}  // namespace glint
