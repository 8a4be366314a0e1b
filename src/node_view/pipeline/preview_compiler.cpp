/*
 * Wraps WGSL compilation on a shared GPU context behind the PreviewCompiler interface, returning
 * either the compiled module together with its program text or the compile error.
 */
#include "node_view/pipeline/preview_compiler.hpp"

#include <string>
#include <utility>

#include "core/fatal.hpp"
#include "platform/gpu/wgsl.hpp"

namespace glint::nodes {
namespace {

class GpuPreviewCompiler final : public PreviewCompiler {
 public:
  explicit GpuPreviewCompiler(std::shared_ptr<const gpu::Context> context)
      : context_(std::move(context)) {}

  Result<std::shared_ptr<const PreviewModule>, std::string> compile(
      const std::string& program) const override {
    auto module = gpu::compile_wgsl(*context_, program, "Node Preview Shader");
    // On failure the compiler's error text is passed through as the Err value.
    if (!module) return Err(std::move(module).error());
    return std::make_shared<const PreviewModule>(PreviewModule{std::move(module).value(), program});
  }

 private:
  std::shared_ptr<const gpu::Context> context_;
};

}  // namespace

std::shared_ptr<const PreviewCompiler> gpu_preview_compiler(
    std::shared_ptr<const gpu::Context> context) {
  // Checked once here, so compile dereferences context_ without a test.
  if (!context) fatal("The preview compiler has no GPU context!");
  return std::make_shared<const GpuPreviewCompiler>(std::move(context));
}

}  // namespace glint::nodes
