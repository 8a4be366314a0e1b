/*
 * Checks the text of inspector_shader and the build and rebuild cycle of PreviewShader, using a
 * compiler that counts calls and can be told to refuse. The inspector shader emits every live node
 * in topological order. After each node, a select stores its value in shown when in.node matches;
 * the final node uses >=, so any higher index also shows it. initial_preview_shader starts the
 * generation at 0, and each successful next_preview_shader adds one. A refused rebuild prints a
 * message and yields GraphError::PreviewCompilation, while a refused first build stays silent and
 * leaves the shader null.
 */
#include "nodes/graph/preview_shader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "nodes/support/preview_fixtures.hpp"

namespace glint {
namespace {

using F = ShaderFunction;
using testing::sine_graph;

TEST(InspectorShader, AssignsEveryLiveNodeInTopologicalOrder) {
  EditorGraph g = sine_graph();
  // Unlike the compiled graph shader, aspect_ratio here is fixed at 1.0 and the result is mixed
  // with the inspector lines.
  EXPECT_EQ(inspector_shader(g),
            "@fragment\n"
            "fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {\n"
            "    var shown = 0.0;\n"
            "    let aspect_ratio = 1.0;\n"
            "    let node_0 = in.xy.x;\n"
            "    shown = select(shown, node_0, in.node == 0u);\n"
            "    let node_1 = sin(node_0);\n"
            "    shown = select(shown, node_1, in.node == 1u);\n"
            "    let node_2 = node_1;\n"
            "    shown = select(shown, node_2, in.node >= 2u);\n"
            "    let mix_weights = inspector_lines(in.xy);\n"
            "    return vec4(mix(vec3(shown), vec3(0.0,0.0,1.0),mix_weights),in.opacity);\n"
            "}");
}

TEST(InspectorShader, NodesOffThePathToTheOutputKeepTheirElementAndLiteralSlots) {
  EditorGraph g = sine_graph();
  // Slots: Output 0, Sin 1; the new nodes own 2 (Sin) and 3, 4 (Add). Nothing feeds the output.
  const NodeIndex loose_sin = g.add_node(F::Sin, 3.0f, 0.0f);
  const NodeIndex add = g.add_node(F::Add, 3.0f, 3.0f);
  ASSERT_TRUE(g.connect(loose_sin, add, 1));
  const std::string code = inspector_shader(g);
  // The loose Sin owns slot 2, which reads literals[0].z. Add's unlinked socket 0 owns slot 3,
  // which reads literals[0].w, and its socket 1 reads node_3.
  EXPECT_NE(code.find("\n    let node_3 = sin(literals[0].z);"), std::string::npos) << code;
  EXPECT_NE(code.find("\n    let node_4 = literals[0].w + node_3;\n"
                      "    shown = select(shown, node_4, in.node >= 4u);\n    let mix_weights"),
            std::string::npos)
      << code;
}

TEST(PreviewShader, RebuildsRaiseTheGenerationAndFailuresAreReported) {
  testing::CountingPreviewCompiler compiler;
  const auto boot = std::chrono::steady_clock::now();
  const EditorGraph g = sine_graph();
  const PreviewShader first = initial_preview_shader(compiler, g, boot);
  // The version pairs the boot instant with the generation count.
  EXPECT_EQ(first.version, (ShaderVersion{boot, 0}));

  auto second = next_preview_shader(compiler, g, first);
  ASSERT_TRUE(second);
  auto third = next_preview_shader(compiler, g, *second);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->version, (ShaderVersion{boot, 2}));

  // From here on, every compile attempt fails with the message "refused".
  compiler.refuse = true;
  ::testing::internal::CaptureStdout();
  auto refused = next_preview_shader(compiler, g, *third);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Could not compile preview shader: refused\n");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), GraphError::PreviewCompilation);
  // Four compilations ran: the initial build, two rebuilds and the refused attempt.
  EXPECT_EQ(compiler.compiled(), 4);
}

TEST(PreviewShader, AFailedFirstBuildLeavesTheShaderAbsentAndPrintsNothing) {
  testing::CountingPreviewCompiler compiler;
  compiler.refuse = true;
  const auto boot = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStdout();
  const PreviewShader preview = initial_preview_shader(compiler, sine_graph(), boot);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(preview.shader, nullptr);
  EXPECT_EQ(preview.version, (ShaderVersion{boot, 0}));
}

}  // namespace
}  // namespace glint
