/*
 * Builds one node's WGSL text from its kind's table entry. Joining kinds put the separator between
 * every pair of inputs; the others copy the pattern, putting input i in place of each "#i". For
 * example, step's "step(#1,#0)" with inputs "a" and "b" gives "step(b,a)".
 */
#include "nodes/graph/elements/node_expression.hpp"

#include <string_view>

#include "core/inline_vec.hpp"
#include "nodes/graph/elements/node_kinds.hpp"

namespace glint {

void node_expression(ShaderFunction function, std::span<const std::string> inputs,
                     std::string& out) {
  const WgslExpression& wgsl = node_kind(function).wgsl;
  if (!wgsl.separator.empty()) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (i > 0) out += wgsl.separator;
      out += inputs[i];
    }
    return;
  }
  const std::string_view pattern = wgsl.pattern;
  std::size_t copied = 0;  // the pattern is copied up to here
  for (std::size_t at = pattern.find('#'); at != std::string_view::npos;
       at = pattern.find('#', copied)) {
    out += pattern.substr(copied, at - copied);
    const auto input = static_cast<std::size_t>(pattern[at + 1] - '0');
    if (input >= inputs.size()) index_out_of_range(input, inputs.size());
    out += inputs[input];
    copied = at + 2;
  }
  out += pattern.substr(copied);
}

}  // namespace glint
