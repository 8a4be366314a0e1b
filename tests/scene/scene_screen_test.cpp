// The scene as the production shows it: a small script precomputed over its track, six walkers
// posed from the result, the goal rings, all through the real pipeline at 1280 x 720. With
// GLINT_SCREENSHOT_DIR set the frame is written there as scene-pipeline.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "character/skeleton.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "nodes/support/still_script.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "scene/scene_inputs.hpp"
#include "scene/scene_program.hpp"
#include "scene_frame.hpp"

namespace glint::scene {
namespace {

using F = ShaderFunction;

constexpr Duration sim_step = Duration::from_nanos(6'944'444);
constexpr std::uint32_t width = 1280, height = 720;

// A script that paints a bright wavy ground, 0.42 + 0.05 sin(6x), under faint diagonal stripes:
// value = step(y <= ground) + 0.08 * sawtooth((x + 0.5 y) / 0.12).
AnimatedGraph striped_ground() {
  AnimatedGraph script;
  glint::testing::StillScript still(script);
  const NodeIndex out = still.node(F::Output, {0, 0}, {0});
  const NodeIndex x = still.node(F::InputX, {-12, 2}, {});
  const NodeIndex y = still.node(F::InputY, {-12, -2}, {});
  const NodeIndex wave_in = still.node(F::Multiply, {-10, 2}, {1, 6});
  const NodeIndex wave = still.node(F::Sin, {-8, 2}, {0});
  const NodeIndex wave_height = still.node(F::Multiply, {-6, 2}, {1, 0.05f});
  const NodeIndex ground = still.node(F::Add, {-4, 2}, {0, 0.42f});
  const NodeIndex below = still.node(F::Step, {-2, 1}, {0, 0});
  const NodeIndex slant = still.node(F::Multiply, {-10, -2}, {1, 0.5f});
  const NodeIndex diagonal = still.node(F::Add, {-8, -2}, {0, 0});
  const NodeIndex saw = still.node(F::Modulo, {-6, -2}, {0, 0.12f});
  const NodeIndex faint = still.node(F::Multiply, {-4, -2}, {1, 0.08f});
  const NodeIndex sum = still.node(F::Add, {-2, -1}, {0, 0});
  EXPECT_TRUE(still.link(x, wave_in, 0));
  EXPECT_TRUE(still.link(wave_in, wave, 0));
  EXPECT_TRUE(still.link(wave, wave_height, 0));
  EXPECT_TRUE(still.link(wave_height, ground, 0));
  EXPECT_TRUE(still.link(ground, below, 0));
  EXPECT_TRUE(still.link(y, below, 1));
  EXPECT_TRUE(still.link(y, slant, 0));
  EXPECT_TRUE(still.link(x, diagonal, 0));
  EXPECT_TRUE(still.link(slant, diagonal, 1));
  EXPECT_TRUE(still.link(diagonal, saw, 0));
  EXPECT_TRUE(still.link(saw, faint, 0));
  EXPECT_TRUE(still.link(below, sum, 0));
  EXPECT_TRUE(still.link(faint, sum, 1));
  EXPECT_TRUE(still.link(sum, out, 0));
  script.output = out;
  return script;
}

// Six walkers side by side with the production's thresholds, all starting four seconds before
// the frame.
std::vector<Walker> six_walkers(std::uint64_t start_step) {
  const std::uint8_t thresholds[6] = {64, 128, 32, 96, 160, 192};
  std::vector<Walker> walkers;
  for (int i = 0; i < 6; ++i) {
    const Vec2 start{0.15f + 0.2f * float(i), 0.75f};
    walkers.push_back(Walker{fresh_character(start), start, start_step + std::uint64_t(i) * 40,
                             AutomatonState{0, true, thresholds[i]}});
  }
  return walkers;
}

Vec2 position_at(const Walker& w, Duration t) {
  const std::uint64_t j = (t - sim_step * w.start_step).as_nanos() / sim_step.as_nanos();
  return w.character.steps[std::min<std::size_t>(j, w.character.steps.size() - 1)].position;
}

using testing::Rgba;

// Pixels of a colour far from grey within `radius` world units of a point.
int saturated_near(const gpu::Image& image, Vec2 camera, Vec2 point, float radius,
                   bool (*test)(const Rgba&)) {
  int count = 0;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const Vec2 world = camera + Vec2{(float(x) + 0.5f) / float(height),
                                       1.0f - (float(y) + 0.5f) / float(height)};
      const Vec2 d = world - point;
      if (dot(d, d) < radius * radius && test(image.pixel(x, y))) ++count;
    }
  return count;
}

class SceneScreen : public gpu::testing::GpuTest {};

TEST_F(SceneScreen, SixWalkersOnAStripedGroundWithTwoGoalRings) {
  const Duration frame_time = Duration::from_millis(26'800);
  const std::uint64_t start_step =
      (frame_time - Duration::from_secs(4)).as_nanos() / sim_step.as_nanos();
  PrecomputeInput input{six_walkers(start_step),
                        striped_ground(),
                        sim_step,
                        Vec2{0, 0},
                        0,
                        1080.0f,
                        frame_time + Duration::from_secs(1)};

  // Where the walkers go without goals: one goal is put where the lead walker was a moment ago,
  // one a little further along its way.
  const Precomputation dry_run = precompute_timeline(input);
  const Walker& lead = dry_run.walkers[5];
  const Vec2 here = position_at(lead, frame_time - Duration::from_millis(300));
  const Vec2 ahead = here + Vec2{0.18f, 0.06f};
  input.animation.goals = {GoalUnlock{here, F::Sin}, GoalUnlock{ahead, F::Cube}};
  const Precomputation result = precompute_timeline(input);
  ASSERT_TRUE(result.goals[0].reached);
  EXPECT_GT(*result.goals[0].reached, frame_time - Duration::from_secs(1));
  EXPECT_FALSE(result.goals[1].reached);

  const EditorGraph graph = graph_at(input.animation, frame_time);
  auto made = Scene::create(context(), Uniforms{}, compile_graph(graph).shader, {}, width, height,
                            std::vector<Bone>(max_bones), collect_literals(graph));
  ASSERT_TRUE(made) << made.error();
  Scene& scene = *made;
  const BindPositions bind = load_character_bind_positions();
  update_scene_at(SceneSources{sim_step, result.camera_path, result.walkers, result.goals,
                               Duration::from_secs(60), bind},
                  scene, frame_time);
  ASSERT_EQ(scene.visible_characters, 6u);

  ScenePipeline pipeline = ScenePipeline::create(context(), testing::frame_format);
  const gpu::Image image = testing::draw_frame(
      context(), pipeline, *draw_scene(scene, Scene::Clock::now()), width, height);
  if (const char* dir = std::getenv("GLINT_SCREENSHOT_DIR")) {
    ASSERT_TRUE(gpu::write_png(std::string(dir) + "/scene-pipeline.png", image));
  }

  // Every walker shows its colours where it stands; the rings show green (waiting) and purple
  // (just reached) around their goals.
  const Vec2 camera = scene.uniforms.camera_position;
  auto colourful = [](const Rgba& p) {
    const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
    return high - low > 60;
  };
  for (const Walker& w : result.walkers)
    EXPECT_GT(saturated_near(image, camera, position_at(w, frame_time) + Vec2{-0.03f, 0.03f}, 0.06f,
                             colourful),
              30);
  auto green = [](const Rgba& p) { return p[1] > p[0] + 40 && p[1] > p[2] + 40; };
  auto purple = [](const Rgba& p) { return p[0] > p[1] + 30 && p[2] > p[1] + 30; };
  EXPECT_GT(saturated_near(image, camera, ahead, 0.08f, green), 20);
  EXPECT_GT(saturated_near(image, camera, here, 0.08f, purple), 20);
}

}  // namespace
}  // namespace glint::scene
