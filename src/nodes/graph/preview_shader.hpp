#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "nodes/graph/editor_graph.hpp"
#include "nodes/graph/graph_error.hpp"

namespace glint {

// Tags a compiled shader so that a GPU pipeline is rebuilt only when the version it sees changes.
struct ShaderVersion {
  std::chrono::steady_clock::time_point id{};
  std::uint32_t generation = 0;

  friend bool operator==(const ShaderVersion&, const ShaderVersion&) = default;
};

namespace nodes {
// A preview program compiled on the GPU. The node view, which links the GPU, defines and reads it
// (nodes/preview_compiler.hpp); here it is only passed along.
struct PreviewModule;
}  // namespace nodes

// The compiled node preview program; never changed once made (shared by reference count).
struct PreviewShader {
  ShaderVersion version;
  // Absent when the very first build failed.
  std::shared_ptr<const nodes::PreviewModule> shader;
};

// Compiles whole preview programs. The node view provides the one that runs on the GPU device;
// the editor only decides when to compile.
class PreviewCompiler {
 public:
  virtual ~PreviewCompiler() = default;
  // The compiled module, or the compiler's own text.
  virtual Result<std::shared_ptr<const nodes::PreviewModule>, std::string> compile(
      const std::string& program) const = 0;
};

// Declares `VertexOutput`, `Uniforms` (the 44-byte node uniform block), the bindings `uniforms`
// (group 0, binding 0) and `literals` (group 0, binding 1) and `inspector_lines`.
extern const std::string_view preview_header_wgsl;
// `raytrace_cube(x, y)`: the cube ray cast with the time from `uniforms.time`, first-light weight
// 0.5 and WGSL's sign function. Needs `uniforms` with a `time` field declared before it.
extern const std::string_view raytrace_cube_wgsl;

// The preview's fragment entry `fs_main`: the value of every live node in topological order, the
// k-th bound to `node_k`, and the grey level of node `in.node` mixed towards blue by the
// inspector lines.
std::string inspector_shader(const EditorGraph& graph);

// The whole preview program: the header, `raytrace_cube`, then the inspector code of the graph.
std::string preview_program(const EditorGraph& graph);

// The preview made at boot: generation 0 with the given id, and the module compiled from the
// graph's preview program, absent if that fails (nothing is printed then).
PreviewShader initial_preview_shader(const PreviewCompiler& compiler, const EditorGraph& graph,
                                     std::chrono::steady_clock::time_point id);

// The preview that follows `current` for the graph: the same id, the next generation and the
// module compiled from the graph's preview program. When that does not compile,
// "Could not compile preview shader: " and the compiler's text are printed on standard output and
// the result is PreviewCompilation.
Result<PreviewShader, GraphError> next_preview_shader(const PreviewCompiler& compiler,
                                                      const EditorGraph& graph,
                                                      const PreviewShader& current);

}  // namespace glint
