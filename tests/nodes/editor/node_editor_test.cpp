/*
 * Tests how a NodeEditor holds and rebuilds its preview shader. Every build moves the version
 * counter past the boot version, even when the boot preview has no compiled module. A failed build
 * leaves the shared preview that a frame may still hold, and sets the error. A null compiler
 * aborts construction.
 */
#include "nodes/editor/node_editor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <type_traits>

#include "nodes/support/preview_fixtures.hpp"

namespace glint {
namespace {

using testing::CountingPreviewCompiler;

// The editor is made from the boot preview itself, so it never holds none.
static_assert(!std::is_constructible_v<NodeEditor, EditorGraph, std::nullptr_t,
                                       std::shared_ptr<const PreviewCompiler>>);

struct NodeEditorPreview : ::testing::Test {
  std::shared_ptr<CountingPreviewCompiler> compiler = std::make_shared<CountingPreviewCompiler>();
  std::chrono::steady_clock::time_point boot = std::chrono::steady_clock::now();
  // A boot preview whose compilation failed: a version and no module.
  NodeEditor editor{testing::sine_graph(), PreviewShader{.version = {boot, 0}, .shader = nullptr},
                    compiler};
};

TEST_F(NodeEditorPreview, ABootPreviewWithoutAModuleIsRebuiltLikeAnyOther) {
  ASSERT_NE(editor.preview_shader, nullptr);
  EXPECT_EQ(editor.preview_shader->version, (ShaderVersion{boot, 0}));
  // Each successful build moves the count on by one, from 0 to 2 here.
  build_preview_shader(editor);
  build_preview_shader(editor);
  EXPECT_EQ(editor.preview_shader->version, (ShaderVersion{boot, 2}));
  EXPECT_EQ(editor.error, std::nullopt);
  EXPECT_EQ(compiler->compiled(), 2);
}

TEST_F(NodeEditorPreview, AFailedRebuildKeepsThePreviewAFrameHoldsAndSetsTheError) {
  build_preview_shader(editor);
  const std::shared_ptr<const PreviewShader> held = editor.preview_shader;
  compiler->refuse = true;
  ::testing::internal::CaptureStdout();
  build_preview_shader(editor);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(editor.preview_shader, held);
  EXPECT_EQ(editor.error, GraphError::PreviewCompilation);

  compiler->refuse = false;
  build_preview_shader(editor);
  EXPECT_NE(editor.preview_shader, held);
  // The failed build used no version number, so the next success is 2 after the held 1.
  EXPECT_EQ(editor.preview_shader->version, (ShaderVersion{boot, 2}));
  EXPECT_EQ(held->version, (ShaderVersion{boot, 1}));
}

TEST(NodeEditorDeath, AnEditorWithoutAPreviewCompilerAborts) {
  EXPECT_DEATH(NodeEditor(EditorGraph{}, PreviewShader{}, nullptr),
               "The node editor has no preview shader builder!");
}

}  // namespace
}  // namespace glint
