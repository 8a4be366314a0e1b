#pragma once

#include <memory>
#include <string>

#include "nodes/graph/editor_graph.hpp"
#include "nodes/graph/preview_shader.hpp"

namespace glint::testing {

// Output 0, InputX 1 and Sin 2, linked 1 -> 2 -> 0 in that order: the second link moves the
// output node behind its source in the topological order. (Neither link can be refused.)
inline EditorGraph sine_graph() {
  EditorGraph g;
  g.output = g.add_node(ShaderFunction::Output, 0.0f, 0.0f);
  g.add_node(ShaderFunction::InputX, -6.0f, 0.0f);
  g.add_node(ShaderFunction::Sin, -3.0f, 0.0f);
  g.connect(1, 2, 0).value();
  g.connect(2, 0, 0).value();
  return g;
}

// A preview compiler without a GPU: counts the programs it is given and accepts them without
// making a module, or, while `refuse` is set, refuses them with the text "refused".
class CountingPreviewCompiler final : public PreviewCompiler {
 public:
  Result<std::shared_ptr<const nodes::PreviewModule>, std::string> compile(
      const std::string&) const override {
    ++compiled_;
    if (refuse) return Err(std::string("refused"));
    return std::shared_ptr<const nodes::PreviewModule>();
  }

  int compiled() const { return compiled_; }

  bool refuse = false;

 private:
  mutable int compiled_ = 0;
};

}  // namespace glint::testing
