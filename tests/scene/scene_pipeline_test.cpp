#include "scene/pipeline/scene_pipeline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "character/support/bind_positions.hpp"
#include "model/digit_images.hpp"
#include "model/model_assets.hpp"
#include "model/model_loading.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/gpu/image_ink.hpp"
#include "scene/scene.hpp"
#include "scene/scene_program.hpp"
#include "scene/scene_shader.hpp"
#include "scene_frame.hpp"

namespace glint::scene {
namespace {

using namespace std::chrono_literals;
using testing::background_rgba;
using testing::constant_code;
using testing::draw_frame;
using testing::inked;
using testing::Rgba;

constexpr Duration sim_step = Duration::from_nanos(6'944'444);
using glint::testing::model_bind;

Rgba at(const gpu::Image& image, std::uint32_t x, std::uint32_t y) { return image.pixel(x, y); }

// The world position of a pixel's centre with the camera at the origin (the view one unit high).
Vec2 world_of(const gpu::Image& image, std::uint32_t x, std::uint32_t y) {
  const float h = float(image.height);
  return {(float(x) + 0.5f) / h, 1.0f - (float(y) + 0.5f) / h};
}

float length(Vec2 v) { return std::sqrt(dot(v, v)); }

Uniforms view_uniforms(float quadtree, Vec2 light = {0.5f, 0.5f}) {
  Uniforms u;
  u.character_size = 0.025f;
  u.character_position = light;
  u.quadtree = quadtree;
  constexpr float inf = std::numeric_limits<float>::infinity();
  u.inspector_uvs_strong = {inf, inf};
  u.inspector_uvs_soft = {inf, inf};
  return u;
}

// The bones of a walker standing at rest on `p`, at the given size.
Bones standing_at(Vec2 p, float size) {
  Character c = fresh_character(p);
  c.size = size;
  StepRecord r;
  r.position = p;
  r.feet = {p, p};
  c.steps.push_back(r);
  return pose_at(c, Duration::zero(), sim_step, model_bind);
}

class ScenePixels : public gpu::testing::GpuTest {
 protected:
  static ScenePipeline& pipeline() {
    static ScenePipeline p = ScenePipeline::create(context(), testing::frame_format);
    return p;
  }

  static Scene scene(std::string_view code, const Uniforms& u, std::uint32_t width,
                     std::uint32_t height, std::vector<float> literals = {1.0f}) {
    auto made = Scene::create(context(), u, code, {}, width, height, std::vector<Bone>(max_bones),
                              std::move(literals));
    EXPECT_TRUE(made) << made.error();
    Scene s = std::move(made).value();
    s.visible_characters = 0;
    return s;
  }

  static gpu::Image draw(const Scene& s) {
    const auto& size = s.scene_buffer_size;
    return draw_frame(context(), pipeline(), *draw_scene(s, Scene::Clock::now()), size.width,
                      size.height);
  }

  static void save(const gpu::Image& image, const std::string& name) {
    if (const char* dir = std::getenv("GLINT_SCENE_TEST_IMAGES"))
      gpu::write_png(std::string(dir) + "/" + name + ".png", image);
  }
};

TEST_F(ScenePixels, QuadtreeZeroShowsOnlyTheBackground) {
  const gpu::Image image = draw(scene(constant_code(), view_uniforms(0.0f), 96, 64));
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x)
      ASSERT_FALSE(inked(at(image, x, y), 1)) << x << "," << y;
  EXPECT_EQ(at(image, 10, 10)[3], 255);
}

// The share of pixels that show a tile, inside and outside the disc of radius r around the light.
struct DiscCoverage {
  double inside = 0;      // of the pixels closer than r - one coarse tile's diagonal
  double outside = 0;     // of the pixels further than r + that diagonal
  double lit = 0;         // pixels showing a tile, in all
  double brightness = 0;  // mean of the colour channels over the lit pixels
};

DiscCoverage coverage(const gpu::Image& image, Vec2 centre, float r) {
  const float diagonal = 0.16f * std::numbers::sqrt2_v<float>;
  double in = 0, in_lit = 0, out = 0, out_lit = 0, sum = 0;
  DiscCoverage c;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const Rgba p = at(image, x, y);
      const bool lit = inked(p);
      const float d = length(world_of(image, x, y) - centre);
      if (d < r - diagonal) ++in, in_lit += lit;
      if (d > r + diagonal) ++out, out_lit += lit;
      if (lit) ++c.lit, sum += double(p[0]) + p[1] + p[2];
    }
  c.inside = in > 0 ? in_lit / in : 1;
  c.outside = out > 0 ? out_lit / out : 0;
  c.brightness = c.lit > 0 ? sum / (3 * c.lit) : 0;
  return c;
}

TEST_F(ScenePixels, AConstantValueLightsADiscOfTilesThatGrowsWithTheRadiusControl) {
  const Vec2 centre{0.6f, 0.45f};
  std::map<float, DiscCoverage> by_quadtree;
  for (float q : {0.15f, 0.3f}) {
    const gpu::Image image = draw(scene(constant_code(), view_uniforms(q, centre), 192, 128));
    save(image, "disc_" + std::to_string(q));
    const float r = std::tan(std::numbers::pi_v<float> * q / 2.0f);
    const DiscCoverage c = coverage(image, centre, r);
    EXPECT_GT(c.inside, 0.97) << q;
    EXPECT_EQ(c.outside, 0.0) << q;
    by_quadtree[q] = c;
  }
  EXPECT_GT(by_quadtree[0.3f].lit, 2.5 * by_quadtree[0.15f].lit);

  // Just below 1 the disc covers the view; at 1 everything is lit; above 1 nothing is.
  for (float q : {0.999f, 1.0f, 1.01f}) {
    const gpu::Image image = draw(scene(constant_code(), view_uniforms(q, centre), 64, 64));
    EXPECT_EQ(coverage(image, centre, 0.0f).lit, q > 1.0f ? 0.0 : 64.0 * 64.0) << q;
  }
}

TEST_F(ScenePixels, LargerValuesLightTheTilesBrighter) {
  Scene s = scene(constant_code(), view_uniforms(0.3f), 128, 128, {0.1f});
  const gpu::Image dim = draw(s);
  const auto version = pipeline().fragment_version();
  s.literals = {1.0f};
  const gpu::Image bright = draw(s);
  save(bright, "bright");
  EXPECT_EQ(pipeline().fragment_version(), version);  // a literal needs no new pipeline
  const DiscCoverage d = coverage(dim, {0.5f, 0.5f}, 0.5f);
  const DiscCoverage b = coverage(bright, {0.5f, 0.5f}, 0.5f);
  EXPECT_GT(d.lit, 0);
  EXPECT_GT(b.brightness, 1.5 * d.brightness);
}

// The most common colour among the inked pixels of a region.
Rgba dominant_ink(const gpu::Image& image, std::uint32_t x0, std::uint32_t x1) {
  std::map<Rgba, int> counts;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      if (inked(at(image, x, y), 20)) ++counts[at(image, x, y)];
  Rgba best{};
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, best = colour;
  return best;
}

// The box of the inked pixels in a region, in world units.
struct InkBox {
  Vec2 low{1e9f, 1e9f};
  Vec2 high{-1e9f, -1e9f};
  int count = 0;
  Vec2 centre() const { return (low + high) * 0.5f; }
};
InkBox ink_box(const gpu::Image& image, std::uint32_t x0, std::uint32_t x1) {
  const gpu::testing::Ink ink = gpu::testing::ink(
      image, {background_rgba[0], background_rgba[1], background_rgba[2], background_rgba[3]},
      Rectangle{float(x0), 0, float(x1 - x0), float(image.height)}, 20);
  InkBox box;
  if (!ink.any()) return box;
  // World y grows upwards: the lowest point is on the bottom row of pixels.
  box.low = world_of(image, std::uint32_t(ink.left), std::uint32_t(ink.bottom));
  box.high = world_of(image, std::uint32_t(ink.right), std::uint32_t(ink.top));
  box.count = ink.count;
  return box;
}

// The box of the character model skinned by seven bones, as the character vertex shader does it.
InkBox skinned_box(std::span<const Bone> bones, float size) {
  static const model::ModelData<model::SkinnedVertex> character =
      model::load_skinned_model(model::assets::character());
  InkBox box;
  for (const model::SkinnedVertex& v : character.vertices) {
    Vec2 p{};
    for (int k = 0; k < 4; ++k) {
      const Bone& bone = bones[v.joints[k]];
      const float c = std::cos(bone.angle), s = std::sin(bone.angle);
      const Vec2 m{size * v.position[0], size * v.position[1]};
      p += v.weights[k] *
           (bone.position + Vec2{bone.mirror * c * m.x - s * m.y, bone.mirror * s * m.x + c * m.y});
    }
    box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y)};
    box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y)};
    ++box.count;
  }
  return box;
}

TEST_F(ScenePixels, WalkersAreSkinnedWhereTheirBonesAreWithTheColourCycle) {
  constexpr float size = 0.1f;
  Uniforms u = view_uniforms(0.0f);
  u.character_size = size;
  Scene s = scene(constant_code(), u, 256, 128);
  const Vec2 left{0.6f, 0.3f}, right{1.6f, 0.3f};
  std::vector<Bone> bones;
  for (Vec2 p : {left, right})
    for (const Bone& b : standing_at(p, size)) bones.push_back(b);
  s.update(u, {}, bones, std::nullopt, 2);
  const gpu::Image image = draw(s);
  save(image, "walkers");

  // Each walker stands on its own bones: instance 1 reads bones 7..13.
  const InkBox a = ink_box(image, 0, 128), b = ink_box(image, 128, 256);
  ASSERT_GT(a.count, 200);
  ASSERT_GT(b.count, 200);
  // Where the skinning puts the character's vertices on the CPU: the ink covers the same box.
  for (std::size_t w = 0; w < 2; ++w) {
    const InkBox want = skinned_box(std::span(bones).subspan(7 * w, 7), size);
    const InkBox& got = w == 0 ? a : b;
    const float pixel = 1.0f / 128.0f;
    EXPECT_NEAR(got.low.x, want.low.x, 1.5f * pixel) << w;
    EXPECT_NEAR(got.low.y, want.low.y, 1.5f * pixel) << w;
    EXPECT_NEAR(got.high.x, want.high.x, 1.5f * pixel) << w;
    EXPECT_NEAR(got.high.y, want.high.y, 1.5f * pixel) << w;
  }

  // At time 0 walker 0 shows its own colours, walker 1 is one second ahead: (g, b, r).
  const Rgba c0 = dominant_ink(image, 0, 128), c1 = dominant_ink(image, 128, 256);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(c1[k], c0[(k + 1) % 3], 2) << k;

  // One second later walker 0 has the colours walker 1 had.
  u.time = 1.0f;
  s.update(u, {}, bones, std::nullopt, 2);
  const gpu::Image later = draw(s);
  const Rgba c0_later = dominant_ink(later, 0, 128);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(c0_later[k], c1[k], 2) << k;

  // Only the visible characters are drawn.
  s.update(u, {}, std::span(bones).first(7), std::nullopt, 1);
  EXPECT_EQ(ink_box(draw(s), 128, 256).count, 0);
}

TEST_F(ScenePixels, GoalRingsAreDrawnWhereTheirInstancesSay) {
  Scene s = scene(constant_code(), view_uniforms(0.0f), 256, 128);
  const std::vector<Instance> goals{{0.5f, 0.5f, 0.1f, {0.5f, 1.0f, 0.5f}},
                                    {1.5f, 0.4f, 0.1f, {0.5f, 0.0f, 0.5f}}};
  s.update(view_uniforms(0.0f), goals, {}, std::nullopt, 0);
  const gpu::Image image = draw(s);
  save(image, "goals");
  for (std::size_t g = 0; g < goals.size(); ++g) {
    const Vec2 centre{goals[g].position_x, goals[g].position_y};
    int near = 0, far = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
      for (std::uint32_t x = 0; x < image.width; ++x) {
        if (!inked(at(image, x, y), 8)) continue;
        const float d = length(world_of(image, x, y) - centre);
        if (d < 0.2f)
          ++near;
        else if ((x < 128) == (g == 0))
          ++far;
      }
    EXPECT_GT(near, 100) << g;
    EXPECT_EQ(far, 0) << g;
  }
  // The reached ring has turned purple, the other is green.
  const Rgba green = dominant_ink(image, 0, 128), purple = dominant_ink(image, 128, 256);
  EXPECT_GT(green[1], green[0]);
  EXPECT_GT(purple[0], purple[1]);
  EXPECT_GT(purple[2], purple[1]);
}

TEST_F(ScenePixels, TheBlitFillsOnlyTheWidgetsRectangle) {
  Scene s = scene(constant_code(), view_uniforms(0.0f), 64, 48);
  const ui::ClipBounds clip{40, 30, 64, 48};
  const gpu::Image image =
      draw_frame(context(), pipeline(), *draw_scene(s, Scene::Clock::now()), 160, 120,
                 ui::Rectangle{40, 30, 64, 48}, clip, WGPUColor{1, 0, 0, 1});
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const bool inside =
          x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
      const Rgba want = inside ? background_rgba : Rgba{255, 0, 0, 255};
      ASSERT_EQ(at(image, x, y), want) << x << "," << y;
    }
}

// A tile layer whose red channel is 1 on the right half of the view and 0 on the left.
constexpr std::string_view halves_code = R"(
@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    return vec4<f32>(step(0.5, in.xy.x), 0.0, 0.0, 1.0);
})";

TEST_F(ScenePixels, NumeralsShowCrispZerosAndOnesFromTheTileLayer) {
  Scene s = scene(halves_code, view_uniforms(0.0f), 512, 512);
  s.numerals_start = Scene::Clock::now() - 5s;
  const gpu::Image image = draw(s);
  save(image, "numerals");

  // Cells are 16 pixels wide. Count, on the middle row of each cell, the runs of inked pixels
  // (grey digits over black on the left, over red on the right): a 0 crosses it twice, a 1 once.
  int zeros = 0, ones = 0, soft = 0, ink = 0;
  for (std::uint32_t cy = 4; cy < 28; cy += 5)
    for (std::uint32_t cx = 1; cx < 31; cx += 2) {
      const std::uint32_t y = cy * 16 + 8;
      int runs = 0;
      bool inside = false;
      for (std::uint32_t x = cx * 16; x < cx * 16 + 16; ++x) {
        const Rgba p = at(image, x, y);
        const bool now = p[1] > 40;  // the digits are grey; neither layer has green
        if (now && !inside) ++runs;
        inside = now;
      }
      if (cx < 16)
        zeros += runs == 2;
      else
        ones += runs == 1;
    }
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < 256; ++x) {
      const int g = at(image, x, y)[1];
      ink += g > 40;
      soft += g > 10 && g < 60;  // partly covered: only the glyph edges
    }
  EXPECT_EQ(zeros, 5 * 8);
  EXPECT_EQ(ones, 5 * 7);
  EXPECT_GT(ink, 0);
  EXPECT_LT(soft, ink / 2);

  // Without a start there are no numerals.
  s.numerals_start.reset();
  const gpu::Image plain = draw(s);
  for (std::uint32_t y = 0; y < plain.height; y += 3)
    for (std::uint32_t x = 0; x < plain.width; x += 3) ASSERT_EQ(at(plain, x, y)[1], 0);
}

TEST_F(ScenePixels, PrepareRebuildsOnlyWhatChanged) {
  ScenePipeline p = ScenePipeline::create(context(), testing::frame_format);
  EXPECT_EQ(p.fragment_pipeline(), nullptr);
  EXPECT_EQ(p.tile_layer().size, (SceneBufferSize{1024, 1024}));
  EXPECT_EQ(p.goal_instances().capacity, 0u);

  Scene s = scene(constant_code(), view_uniforms(0.2f), 64, 48);
  auto frame = [&] {
    return draw_frame(context(), p, *draw_scene(s, Scene::Clock::now()), 64, 48);
  };
  frame();
  const WGPURenderPipeline built = p.fragment_pipeline();
  const WGPUTexture tiles = p.tile_layer().texture.get();
  const WGPUTexture characters = p.character_layer().texture.get();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(p.fragment_version(), s.frag_shader.version);
  EXPECT_EQ(p.tile_layer().size, (SceneBufferSize{64, 48}));
  EXPECT_EQ(p.character_layer().size, (SceneBufferSize{64, 48}));

  // The same version and size: nothing is made again.
  frame();
  EXPECT_EQ(p.fragment_pipeline(), built);
  EXPECT_EQ(p.tile_layer().texture.get(), tiles);
  EXPECT_EQ(p.character_layer().texture.get(), characters);

  // A new generation (same id) builds a new fragment pipeline.
  ASSERT_TRUE(s.set_shader(context(), halves_code));
  frame();
  EXPECT_NE(p.fragment_pipeline(), built);
  EXPECT_EQ(p.fragment_version(), s.frag_shader.version);

  // The goal buffer grows to exactly the goals it must hold and is reused for fewer.
  const Instance ring{0.5f, 0.5f, 0.04f, {0.5f, 1, 0.5f}};
  s.goal_instances.assign(3, ring);
  frame();
  EXPECT_EQ(p.goal_instances().capacity, 3u);
  EXPECT_EQ(p.goal_instances().count, 3u);
  const WGPUBuffer goals = p.goal_instances().buffer.get();
  s.goal_instances.assign(2, ring);
  frame();
  EXPECT_EQ(p.goal_instances().buffer.get(), goals);
  EXPECT_EQ(p.goal_instances().capacity, 3u);
  EXPECT_EQ(p.goal_instances().count, 2u);
  s.goal_instances.clear();
  frame();
  EXPECT_EQ(p.goal_instances().count, 0u);

  // A new scene size makes both targets again.
  s.scene_buffer_size = {32, 32};
  frame();
  EXPECT_EQ(p.tile_layer().size, (SceneBufferSize{32, 32}));
  EXPECT_EQ(p.character_layer().size, (SceneBufferSize{32, 32}));
  EXPECT_NE(p.tile_layer().texture.get(), tiles);
  EXPECT_NE(p.character_layer().texture.get(), characters);

  s.visible_characters = 6;
  s.numerals_start = Scene::Clock::now() - 1s;
  frame();
  EXPECT_EQ(p.characters_to_draw(), 6u);
  EXPECT_TRUE(p.numerals());
}

// A shader text listed as upcoming gets its pipeline made, and drawn once into a one-pixel target,
// in a frame before the scene changes to it; the scene's change to it, and back to a text met
// before, takes the pipeline kept for the text. A listed text that does not compile is not tried
// again.
TEST_F(ScenePixels, AnUpcomingShaderIsPreparedAheadAndAKeptOneIsTakenAgain) {
  ScenePipeline p = ScenePipeline::create(context(), testing::frame_format);
  Scene s = scene(constant_code(), view_uniforms(0.2f), 64, 48);
  auto frame = [&] {
    return draw_frame(context(), p, *draw_scene(s, Scene::Clock::now()), 64, 48);
  };
  const gpu::Image constant_picture = frame();
  // The fixed pipelines are drawn ahead first, one per frame, until none is left.
  for (int i = 0; i < 8 && p.warming() != nullptr; ++i) frame();
  ASSERT_EQ(p.warming(), nullptr);
  const WGPURenderPipeline constant_pipeline = p.fragment_pipeline();
  EXPECT_EQ(p.fragment_pipelines().size(), 1u);

  const auto halves = std::make_shared<const std::string>(
      scene_shader_text(varying_interpolation(context()), halves_code));
  s.upcoming_shaders = {std::make_shared<const std::string>("fn fs_main( {"), halves};
  frame();
  EXPECT_EQ(p.warming(), nullptr) << "the broken text makes no pipeline";
  EXPECT_EQ(p.fragment_pipelines().size(), 2u);
  frame();
  const WGPURenderPipeline prepared = p.warming();
  EXPECT_NE(prepared, nullptr);
  EXPECT_EQ(p.fragment_pipelines().size(), 3u);
  frame();
  EXPECT_EQ(p.warming(), nullptr) << "nothing is left to prepare";
  EXPECT_EQ(p.fragment_pipelines().size(), 3u);

  s.upcoming_shaders.clear();
  ASSERT_TRUE(s.set_shader(context(), halves_code));
  const gpu::Image halves_picture = frame();
  EXPECT_EQ(p.fragment_pipeline(), prepared);
  EXPECT_EQ(p.fragment_version(), s.frag_shader.version);
  EXPECT_FALSE(halves_picture.rgba == constant_picture.rgba);

  ASSERT_TRUE(s.set_shader(context(), constant_code()));
  EXPECT_TRUE(frame().rgba == constant_picture.rgba);
  EXPECT_EQ(p.fragment_pipeline(), constant_pipeline);
  EXPECT_EQ(p.fragment_pipelines().size(), 3u);
}

// A scene of no pixels (the window shrunk to nothing in one direction) still draws: its layers
// keep at least one pixel, so the frame is not lost to an invalid target.
TEST_F(ScenePixels, AnEmptySceneSizeStillDrawsTheFrame) {
  for (const SceneBufferSize size : {SceneBufferSize{0, 0}, SceneBufferSize{48, 0}}) {
    Scene s = scene(constant_code(), view_uniforms(0.0f), 1, 1);
    s.scene_buffer_size = size;
    const gpu::Image image =
        draw_frame(context(), pipeline(), *draw_scene(s, Scene::Clock::now()), 32, 32);
    EXPECT_EQ(at(image, 16, 16), background_rgba) << size.width << "x" << size.height;
  }
}

// The toolkit's renderer makes the pipeline on the first scene primitive and keeps it; a linear
// frame format draws too (the layers are then put in unencoded).
TEST_F(ScenePixels, PrimitivesMakeTheirPipelineOnceInTheRenderersStorage) {
  for (WGPUTextureFormat format :
       {WGPUTextureFormat::RGBA8UnormSrgb, WGPUTextureFormat::RGBA8Unorm}) {
    Scene s = scene(constant_code(), view_uniforms(0.0f), 32, 32);
    ui::PipelineStorage storage;
    const ui::Rectangle bounds{0, 0, 32, 32};
    const ui::Viewport viewport{32, 32, 1.0f};
    auto first = draw_scene(s, Scene::Clock::now());
    first->prepare(
        {context(), context().device(), context().queue(), format, storage, bounds, viewport});
    ScenePipeline* made = storage.find<ScenePipeline>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->frame_format(), format);
    auto second = draw_scene(s, Scene::Clock::now());
    second->prepare(
        {context(), context().device(), context().queue(), format, storage, bounds, viewport});
    EXPECT_EQ(storage.find<ScenePipeline>(), made);

    gpu::OffscreenTarget target = gpu::create_offscreen_target(context(), 32, 32, format);
    gpu::CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context().device(), nullptr));
    second->render({encoder.get(), storage, target.view.get(), ui::ClipBounds{0, 0, 32, 32}});
    gpu::submit(context(), std::move(encoder));
    const gpu::Image image = gpu::read_texture(context(), target.texture.get());
    const Rgba want =
        format == WGPUTextureFormat::RGBA8Unorm ? Rgba{1, 1, 1, 255} : background_rgba;
    EXPECT_EQ(at(image, 5, 5), want);
    EXPECT_EQ(at(image, 30, 20), want);
  }
}

using SdfImageDeathTest = ::testing::Test;

TEST(SdfImage, TheEmbeddedDigitsDecodeToOpaqueRgba) {
  for (int digit : {0, 1}) {
    const std::vector<std::uint8_t> pixels =
        sdf_image_pixels(digit == 0 ? model::digits::zero() : model::digits::one(), digit);
    ASSERT_EQ(pixels.size(), 32u * 32u * 4u);
    int inside = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      EXPECT_EQ(pixels[i + 3], 255);
      const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
      inside += std::max(std::min(r, g), std::min(std::max(r, g), b)) > 127;
    }
    EXPECT_GT(inside, 20) << digit;
    EXPECT_LT(inside, 32 * 32 / 2) << digit;
  }
}

TEST(SdfImageDeathTest, AnImageThatDoesNotDecodeAborts) {
  const std::vector<std::uint8_t> not_png{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  EXPECT_DEATH(sdf_image_pixels(not_png, 0), "^Invalid SDF image for 0.\n$");
  EXPECT_DEATH(sdf_image_pixels({}, 1), "^Invalid SDF image for 1.\n$");
}

}  // namespace
}  // namespace glint::scene
