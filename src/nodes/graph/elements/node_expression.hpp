#pragma once

#include <span>
#include <string>

#include "nodes/graph/elements/shader_function.hpp"

namespace glint {

// Appends the WGSL expression of one node to `out`. `inputs` holds one complete operand text per
// socket, in socket order; the expression is always used as the whole right-hand side of an
// assignment, so no parentheses are added. Fewer inputs than the kind reads abort.
void node_expression(ShaderFunction function, std::span<const std::string> inputs,
                     std::string& out);

}  // namespace glint
