#include "node_view/pipeline/preview_compiler.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "nodes/editor/editor_interaction.hpp"
#include "nodes/editor/view_coordinates.hpp"
#include "nodes/support/preview_fixtures.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/headless_environment.hpp"

namespace glint {
namespace {

using gpu::testing::GpuTest;
using testing::sine_graph;

struct GpuPreviewCompilerTest : GpuTest {
  // The fixture's context is kept for the whole binary; the compiler gets a pointer that owns
  // nothing.
  std::shared_ptr<const PreviewCompiler> compiler = nodes::gpu_preview_compiler(
      std::shared_ptr<const gpu::Context>(std::shared_ptr<void>(), &context()));
};

TEST_F(GpuPreviewCompilerTest, CompilesThePreviewProgramAndRefusesOneThatIsNotWgsl) {
  const auto boot = std::chrono::steady_clock::now();
  const PreviewShader first = initial_preview_shader(*compiler, sine_graph(), boot);
  ASSERT_NE(first.shader, nullptr);
  EXPECT_NE(first.shader->module.get(), nullptr);

  // A graph without nodes has a preview program too: one that shows no node.
  const auto empty = next_preview_shader(*compiler, EditorGraph{}, first);
  ASSERT_TRUE(empty);
  EXPECT_NE(empty.value().shader, nullptr);

  // Text that is not WGSL is refused with the compiler's own messages.
  const auto refused = compiler->compile("fn fs_main(");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("1:"), std::string::npos) << refused.error();
}

// The application's order of ownership: the runtime creates the context and hands boot a shared
// pointer to it; boot gives the editor a compiler over it; then the runtime's own pointer goes,
// and the editor keeps building previews on the device until it is itself destroyed.
TEST(GpuPreviewCompiler, KeepsTheDeviceAliveForTheEditorAfterItsCreatorLetsGo) {
  gpu::testing::prepare_headless_environment();
  std::shared_ptr<gpu::Context> context = gpu::create_headless_context();
  const std::weak_ptr<const gpu::Context> device = context;
  EditorGraph graph = sine_graph();
  const auto boot = std::chrono::steady_clock::now();
  std::shared_ptr<const PreviewCompiler> compiler = nodes::gpu_preview_compiler(context);
  PreviewShader boot_preview = initial_preview_shader(*compiler, graph, boot);
  auto editor =
      std::make_unique<NodeEditor>(std::move(graph), std::move(boot_preview), std::move(compiler));
  context.reset();
  ASSERT_FALSE(device.expired());

  // Hover the input node (at (-6, 0)) and delete it: the preview follows on the device.
  editor->zoom = 8.0f;
  const float aspect = 0.5f;
  const Vec2 ndc = graph_to_ndc({-6.0f, 0.0f}, editor->pan, editor->zoom, aspect);
  handle_event(*editor, PointerMoved{true, {(ndc.x + 1.0f) / aspect, ndc.y - 1.0f}, aspect});
  ASSERT_EQ(handle_event(*editor, DeletePressed{}), EditorChange(RemoveNode{1}));
  EXPECT_EQ(editor->error, std::nullopt);
  EXPECT_EQ(editor->preview_shader->version, (ShaderVersion{boot, 1}));
  ASSERT_NE(editor->preview_shader->shader, nullptr);
  EXPECT_NE(editor->preview_shader->shader->module.get(), nullptr);
  EXPECT_EQ(device.lock()->uncaptured_error_count(), 0u);

  // The last holder of the compiler gone, the device goes too.
  editor.reset();
  EXPECT_TRUE(device.expired());
}

}  // namespace
}  // namespace glint
