/*
 * Exercises a Scene built from WGSL text that a compiled node graph produces. Creating a Scene
 * compiles its fragment shader and stamps it with a version made of a clock-time id and a
 * generation starting at 0. Each successful set_shader swaps the module and raises the generation,
 * and a failed one leaves both untouched. draw_scene copies the scene into a Primitive that owns
 * its own reference to the module, hands on at most max_literals literals, and replaces the
 * uniforms' numeral_size with numeral_size(numerals_start, now). The GPU tests share the device
 * provided by the GpuTest fixture.
 */
#include "scene/scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "nodes/graph/graph_compiler.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "scene/scene_program.hpp"
#include "scene/scene_shader.hpp"

namespace glint::scene {
namespace {

using F = ShaderFunction;
using namespace std::chrono_literals;

// Output <- raytrace cube(x, y) or, with `scaled`, raytrace cube(2x, y).
std::string cube_code(bool scaled) {
  EditorGraph g;
  g.output = g.add_node(F::Output, 0, 0);
  const NodeIndex cube = g.add_node(F::Cube, -2, 0);
  const NodeIndex x = g.add_node(F::InputX, -6, 1);
  const NodeIndex y = g.add_node(F::InputY, -6, -1);
  // The cube feeds the output's socket 0, and the x and y inputs go to the cube's sockets 0 and 1.
  EXPECT_TRUE(g.connect(cube, g.output, 0));
  EXPECT_TRUE(g.connect(y, cube, 1));
  if (scaled) {
    const NodeIndex times = g.add_node(F::Multiply, -4, 1);
    // Socket 1 of the multiply holds the literal 2, so the cube receives 2x and the compiled text
    // differs from the unscaled graph.
    g.set_literal(times, 1, 2.0f);
    EXPECT_TRUE(g.connect(x, times, 0));
    EXPECT_TRUE(g.connect(times, cube, 0));
  } else {
    EXPECT_TRUE(g.connect(x, cube, 0));
  }
  // Only the shader text is kept, and it must call raytrace_cube, which the scene prelude has to
  // define.
  const std::string code = compile_graph(g).shader;
  EXPECT_NE(code.find("raytrace_cube("), std::string::npos);
  return code;
}

class SceneState : public gpu::testing::GpuTest {
 protected:
  // Every test scene is 1920x1080 and holds max_bones default bones.
  static Result<Scene, std::string> make(std::string_view code) {
    return Scene::create(context(), Uniforms{}, code, {}, 1920, 1080, std::vector<Bone>(max_bones),
                         {0.5f});
  }
};

TEST_F(SceneState, AGraphCallingTheCubeCompilesAtCreationAndOnReplacement) {
  // Taking the clock before and after creation brackets the version id, so the id must be the time
  // the scene was created.
  const auto before = Scene::Clock::now();
  auto scene = make(cube_code(false));
  ASSERT_TRUE(scene) << scene.error();
  EXPECT_GE(scene->frag_shader.version.id, before);
  EXPECT_LE(scene->frag_shader.version.id, Scene::Clock::now());
  EXPECT_EQ(scene->frag_shader.version.generation, 0u);
  ASSERT_TRUE(scene->frag_shader.module);
  EXPECT_TRUE(*scene->frag_shader.module);
  EXPECT_EQ(scene->scene_buffer_size, (SceneBufferSize{1920, 1080}));
  EXPECT_EQ(scene->visible_characters, 1u);
  EXPECT_FALSE(scene->numerals_start);
  EXPECT_EQ(scene->bones.size(), max_bones);

  // The scaled graph gives different text, which forces a real recompile.
  auto replaced = scene->set_shader(context(), cube_code(true));
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(scene->frag_shader.version.generation, 1u);
}

TEST_F(SceneState, AFailingReplacementLeavesTheShaderAndTheNextSuccessCountsOne) {
  auto scene = make(cube_code(false));
  ASSERT_TRUE(scene) << scene.error();
  ASSERT_TRUE(scene->set_shader(context(), cube_code(true)));
  // A copy of the shader as it was after one successful replacement, so generation 1.
  const VersionedShader before = scene->frag_shader;

  // This text does not parse, so set_shader must return a non-empty error.
  auto failed = scene->set_shader(context(), "@fragment fn fs_main() -> nonsense");
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().empty());
  EXPECT_EQ(scene->frag_shader.module, before.module);
  EXPECT_EQ(scene->frag_shader.version, before.version);

  ASSERT_TRUE(scene->set_shader(context(), cube_code(false)));
  EXPECT_NE(scene->frag_shader.module, before.module);
  // The id survives replacements and only successes count: the generation goes from 1 to 2 here,
  // with the failed attempt not counted.
  EXPECT_EQ(scene->frag_shader.version.id, before.version.id);
  EXPECT_EQ(scene->frag_shader.version.generation, before.version.generation + 1);
}

TEST_F(SceneState, CreationReportsTheCompilerText) {
  // The undefined identifier nope must appear in the error, which shows that the compiler's own
  // message is passed on.
  auto scene =
      make("@fragment fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> { return nope; }");
  ASSERT_FALSE(scene);
  EXPECT_NE(scene.error().find("nope"), std::string::npos) << scene.error();
}

TEST(NumeralClock, SecondsSinceAStartThatHasCome) {
  const auto now = Scene::Clock::now();
  // The size is 0 with no start, with a start in the future, and at the start instant. Otherwise
  // it is the elapsed seconds, so 2500 ms gives 2.5.
  EXPECT_EQ(numeral_size(std::nullopt, now), 0.0f);
  EXPECT_EQ(numeral_size(now + 1ns, now), 0.0f);
  EXPECT_EQ(numeral_size(now, now), 0.0f);
  EXPECT_EQ(numeral_size(now - 2500ms, now), 2.5f);
  EXPECT_FLOAT_EQ(numeral_size(now - 61s - 7ms, now), 61.007f);
}

TEST_F(SceneState, TheFramePrimitiveCopiesTheSceneAndRunsTheNumeralClock) {
  auto made = make(cube_code(false));
  ASSERT_TRUE(made) << made.error();
  Scene& scene = *made;
  // 600 literals, more than the max_literals slots a primitive carries, with each value equal to
  // its index so any shift would show.
  scene.literals.assign(600, 0.0f);
  for (std::size_t i = 0; i < scene.literals.size(); ++i) scene.literals[i] = float(i);
  for (std::size_t b = 0; b < scene.bones.size(); ++b) scene.bones[b].position = {float(b), 1.0f};
  scene.goal_instances = {{1, 2, 0.05f, {0.5f, 0.5f, 0.5f}}, {3, 4, 0.04f, {0.5f, 1, 0.5f}}};
  scene.scene_buffer_size = {640, 360};
  scene.visible_characters = 6;
  scene.uniforms.time = 12.0f;
  scene.uniforms.numeral_size = 99.0f;  // ignored: the numerals' clock decides

  const auto now = Scene::Clock::now();
  auto primitive = draw_scene(scene, now);
  // The time uniform passes through unchanged, but numeral_size comes out 0 because numerals_start
  // is empty.
  EXPECT_EQ(primitive->uniforms.time, 12.0f);
  EXPECT_EQ(primitive->uniforms.numeral_size, 0.0f);
  // The GPU buffer holds 512 literal slots; the rest are not handed on.
  ASSERT_EQ(primitive->literal_values().size(), max_literals);
  for (std::size_t i = 0; i < max_literals; ++i)
    EXPECT_EQ(primitive->literal_values()[i], float(i));
  ASSERT_EQ(primitive->bones.size(), max_bones);
  for (std::size_t b = 0; b < max_bones; ++b) EXPECT_EQ(primitive->bones[b], scene.bones[b]);
  EXPECT_EQ(primitive->frag_shader.module, scene.frag_shader.module);
  EXPECT_EQ(primitive->frag_shader.version, scene.frag_shader.version);
  EXPECT_EQ(primitive->goal_instances, scene.goal_instances);
  EXPECT_EQ(primitive->scene_buffer_size, (SceneBufferSize{640, 360}));
  EXPECT_EQ(primitive->visible_characters, 6u);

  // A start 2500 ms before now gives a numeral size of 2.5.
  scene.numerals_start = now - 2500ms;
  EXPECT_EQ(draw_scene(scene, now)->uniforms.numeral_size, 2.5f);

  // The primitive keeps the module it was given when the scene moves on.
  ASSERT_TRUE(scene.set_shader(context(), cube_code(true)));
  EXPECT_NE(primitive->frag_shader.module, scene.frag_shader.module);
  EXPECT_TRUE(*primitive->frag_shader.module);
}

// Drawn into a primitive that held a frame of more literals and rings, the primitive is the one
// drawn afresh, the slots past the literals included.
TEST_F(SceneState, DrawnIntoAPrimitiveThatHeldAnotherFrameItIsTheFrameDrawnAfresh) {
  auto made = make(cube_code(false));
  ASSERT_TRUE(made) << made.error();
  Scene& scene = *made;
  scene.literals.assign(40, 3.0f);
  scene.goal_instances = {{1, 2, 0.05f, {0.5f, 0.5f, 0.5f}}, {3, 4, 0.04f, {0.5f, 1, 0.5f}}};
  scene.numerals_start = Scene::Clock::now() - 1s;
  const auto now = Scene::Clock::now();
  Primitive kept;
  // The first draw fills kept with 40 literals, two goal instances and a running numeral clock.
  draw_scene(scene, now, kept);

  scene.literals.assign(3, 1.0f);
  scene.goal_instances.pop_back();
  scene.numerals_start.reset();
  scene.visible_characters = 2;
  draw_scene(scene, now, kept);
  const auto fresh = draw_scene(scene, now);
  EXPECT_EQ(kept.uniforms, fresh->uniforms);
  EXPECT_EQ(kept.literals, fresh->literals);
  // kept must equal a fresh primitive, so the 37 slots past the new count of 3 must no longer hold
  // the first frame's 3.0.
  EXPECT_EQ(kept.literal_count, 3u);
  EXPECT_TRUE(std::ranges::equal(kept.bones, fresh->bones));
  EXPECT_EQ(kept.frag_shader.module, fresh->frag_shader.module);
  EXPECT_EQ(kept.goal_instances, fresh->goal_instances);
  EXPECT_EQ(kept.visible_characters, 2u);
}

TEST_F(SceneState, TheShaderProgramDrawsTheScenesPrimitive) {
  auto made = make(cube_code(false));
  ASSERT_TRUE(made) << made.error();
  made->visible_characters = 4;
  made->numerals_start = Scene::Clock::now() - 3s;
  // The program draws through draw_scene, and the result has to be a Primitive.
  const SceneProgram<int> program(*made);
  const auto drawn = program.draw(ui::Cursor::unavailable(), ui::Rectangle{0, 0, 640, 360});
  const auto* primitive = dynamic_cast<const Primitive*>(drawn.get());
  ASSERT_NE(primitive, nullptr);
  EXPECT_EQ(primitive->visible_characters, 4u);
  // The numerals started 3 s ago, and the upper bound leaves room for a slow run.
  EXPECT_GE(primitive->uniforms.numeral_size, 3.0f);
  EXPECT_LT(primitive->uniforms.numeral_size, 60.0f);
}

TEST(SceneShaderText, PreludeThenTheCubeThenTheOutputCode) {
  // The placeholder "CODE" stands for graph output. It must come last, after the prelude and the
  // cube function, and fs_main must come only from that code.
  const std::string text = scene_shader_text(Interpolation::Centre, "CODE");
  EXPECT_EQ(text.find(scene_prelude(Interpolation::Centre)), 0u);
  EXPECT_EQ(text.rfind("CODE"), text.size() - 4);
  EXPECT_NE(text.find("fn raytrace_cube("), std::string::npos);
  EXPECT_EQ(text.find("fn fs_main"), std::string::npos);
}

}  // namespace
}  // namespace glint::scene
