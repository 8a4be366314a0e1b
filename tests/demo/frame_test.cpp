// The application as the window runs it, without the window: an offscreen session of the real
// hooks, fed keys, pointer and frames as the window feeds them, its view rendered on the headless
// device. What a script or the pointer holds must never end a frame or make it cost without
// bound, and the production looks the same at every window size. With GLINT_SCREENSHOT_DIR set,
// the embedded production's frames at 30.5 s are written there as frame-720p.png and
// frame-1080p.png, its intro at 21 s as intro-720p-21s.png.

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "demo/demo_application.hpp"
#include "demo/settings.hpp"
#include "demo_fixture.hpp"
#include "node_view/noodle.hpp"
#include "nodes/editor/view_coordinates.hpp"
#include "nodes/script/script_writer.hpp"
#include "platform/gpu/gpu_fixture.hpp"
#include "platform/ui/offscreen.hpp"
#include "scene/timed_text_overlay.hpp"
#include "simulation/support/generated_script.hpp"
#include "support/allocation_count.hpp"
#include "support/file_faults.hpp"
#include "support/temporary_folder.hpp"

namespace glint::demo {
namespace {

namespace fs = std::filesystem;
namespace file_faults = glint::testing::file_faults;
using namespace std::chrono_literals;

// A save.ron that reads and passes the load's checks: an output node at the origin fed by an x
// input 10^30 graph units to its right.
constexpr std::string_view far_node_script = R"((source: (nodes: [
  (function: Output, visible: Infinite((start: (0))), movements: (tree: {(0): (0.0, 0.0)}), fields: [(tree: {(0): 0.0})]),
  (function: InputX, visible: Infinite((start: (0))), movements: (tree: {(0): (1e30, 0.0)}), fields: []),
 ], node_holes: [], edge_property: directed,
 edges: [Some((1, 0, (visible: Infinite((start: (0))), field_index: 0)))]),
 output: 0, pan_history: (tree: {}), zoom_history: (tree: {}),
 shader_visibility_history: (tree: {}), texts: [], goals: [])
)";

// A script whose shader has a line longer than the shader text's third of the frame, an
// expression without spaces: a line step of four literals into the output; with the shader text
// shown (`{shown}`) or not.
constexpr std::string_view line_step_script = R"((source: (nodes: [
  (function: Output, visible: Infinite((start: (0))), movements: (tree: {(0): (4.0, 0.0)}), fields: [(tree: {(0): 0.0})]),
  (function: LineStep, visible: Infinite((start: (0))), movements: (tree: {(0): (0.0, 0.0)}), fields: [(tree: {(0): 0.5}), (tree: {(0): 1.0}), (tree: {(0): 2.0}), (tree: {(0): 0.25})]),
 ], node_holes: [], edge_property: directed,
 edges: [Some((1, 0, (visible: Infinite((start: (0))), field_index: 0)))]),
 output: 0, pan_history: (tree: {(0): (0.0, 0.0)}), zoom_history: (tree: {(0): 10.0}),
 shader_visibility_history: (tree: {shown}), texts: [], goals: [])
)";

constexpr ui::Size window{1280, 720};

class Frames : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    ASSERT_FALSE(folder_.path().empty());

    assets_.emplace(testing::test_assets(write_animation(testing::four_node_script())));
    auto created = ui::Offscreen<Demo, DemoMessage>::create(application(assets_->assets),
                                                            application_settings(), window, 1.0f,
                                                            testing::headless_context());
    ASSERT_TRUE(created) << created.error();
    runner_.emplace(std::move(created).value());
    ASSERT_TRUE(runner_->settle());  // the first precomputation

    // "begin", 30 s into the track (the scene with the node graph), paused for editing.
    session().runtime().push(message::Begin{});
    assets_->player->set_position(Duration::from_secs(30));
    frame();
    key(ui::Key::of(ui::NamedKey::Space));
    frame();
    ASSERT_TRUE(demo().audio.player().is_paused());
  }
  void TearDown() override {
    runner_.reset();
    GpuTest::TearDown();
  }

  ui::Session<Demo, DemoMessage>& session() { return runner_->session(); }
  Demo& demo() { return runner_->state(); }
  const NodeEditor& editor() { return demo().animated_editor.editor; }

  void key(ui::Key k) { session().on_event(ui::KeyPressed{std::move(k), {}, {}, false}); }
  void event(const ui::Event& e) { session().on_event(e); }
  // One frame: the frame subscription hears of it, the messages are handled, the view is drawn,
  // prepared and rendered.
  gpu::Image frame() {
    session().on_frame(std::chrono::steady_clock::now());
    return runner_->render();
  }

  // The window pixel of a graph point: the 16:9 view fills the window.
  ui::Point pixel_of(Vec2 graph) {
    const float aspect = window.height / window.width;
    const Vec2 ndc = graph_to_ndc(graph, editor().pan, editor().zoom, aspect);
    return {(ndc.x + 1.0f) / 2.0f * window.width, (1.0f - ndc.y) / 2.0f * window.height};
  }

  // Each test runs in a fresh working directory of its own, left once the session has ended.
  glint::testing::TemporaryWorkingDirectory folder_{"glint-frames"};
  std::optional<testing::TestAssets> assets_;
  std::optional<ui::Offscreen<Demo, DemoMessage>> runner_;
};

// The heap's high-water mark while `body` runs, above what was live when it began.
template <class F>
std::int64_t peak_growth(F&& body) {
  glint::testing::reset_heap_peak();
  const std::int64_t before = glint::testing::heap_live_bytes();
  body();
  glint::testing::end_heap_peak();
  return glint::testing::heap_peak_bytes() - before;
}

TEST_F(Frames, ANodeFarAwayLoadedWithF6IsDrawnAtABoundedCost) {
  { std::ofstream(fs::path("save.ron")) << far_node_script; }
  key(ui::Key::of(ui::NamedKey::F6));
  ASSERT_TRUE(runner_->settle());
  const EditorGraph& graph = editor().graph;
  ASSERT_EQ(graph.stable_graph().node_count(), 2u) << "the script was loaded";
  ASSERT_EQ(graph.stable_graph().link_count(), 1u);

  for (int i = 0; i < 3; ++i) {
    const std::int64_t growth = peak_growth([&] { frame(); });
    EXPECT_LT(growth, std::int64_t{16} << 20) << "frame " << i;
  }
  EXPECT_EQ(context().uncaptured_error_count(), 0u);
}

TEST_F(Frames, ALinkDraggedOutOfAFarZoomedOutViewIsDrawnAtABoundedCost) {
  // Press on the output socket of the Multiply node at (0, 0): a new link follows the pointer.
  const ui::Point socket = pixel_of({0.95f, 0.0f});
  event(ui::CursorMoved{socket});
  frame();
  event(ui::ButtonPressed{ui::MouseButton::Left});
  frame();
  ASSERT_TRUE(std::holds_alternative<LinkingFromOutput>(editor().interaction));

  // The wheel takes the view far out (it has no upper bound), then the pointer goes to a corner:
  // the link being drawn is tens of thousands of graph units long.
  event(ui::WheelScrolled{ui::ScrollUnit::Lines, {0, -40000}});
  event(ui::CursorMoved{{window.width - 2, 2}});
  frame();
  ASSERT_GT(editor().zoom, 20000.0f);
  ASSERT_GT(length_squared(editor().pointer_graph), 1e8f);

  for (int i = 0; i < 3; ++i) {
    const std::int64_t growth = peak_growth([&] { frame(); });
    EXPECT_LT(growth, std::int64_t{16} << 20) << "frame " << i;
  }
  event(ui::ButtonReleased{ui::MouseButton::Left});
  frame();
  EXPECT_EQ(context().uncaptured_error_count(), 0u);
}

// How many pixels of two pictures of one size differ.
std::size_t differing_pixels(const gpu::Image& a, const gpu::Image& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4)
    if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2])
      ++n;
  return n;
}

// A pause shows the frame of the place where the track stopped, a little after the last frame
// played, and everything that refreshes the scene while paused takes that place: saving the
// script and loading it again unchanged leaves the picture as it was.
TEST_F(Frames, SavingAndLoadingWhilePausedLeaveThePictureAsItWas) {
  // Playing again: a frame at 31 s, then the track goes on for 300 ms before Space stops it.
  key(ui::Key::of(ui::NamedKey::Space));
  assets_->player->set_position(Duration::from_secs(31));
  frame();
  assets_->player->set_position(Duration::from_millis(31'300));
  key(ui::Key::of(ui::NamedKey::Space));
  session().process();
  ASSERT_TRUE(demo().audio.player().is_paused());
  const gpu::Image paused = frame();

  ::testing::internal::CaptureStdout();
  key(ui::Key::of(ui::NamedKey::F5));
  ASSERT_TRUE(runner_->settle());
  const gpu::Image saved = frame();
  key(ui::Key::of(ui::NamedKey::F6));
  ASSERT_TRUE(runner_->settle());  // the load, its shader and its precomputation
  const gpu::Image loaded = frame();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Saving animation.\nSaved successfully!\n");

  EXPECT_EQ(differing_pixels(paused, saved), 0u);
  EXPECT_EQ(differing_pixels(paused, loaded), 0u) << "of " << paused.width * paused.height;
  EXPECT_EQ(demo().animated_editor.playback_time, Duration::from_millis(31'300));
}

// The end of the program waits for nothing that may not end soon: a precomputation of a long
// program over the whole track is stopped, however long it would still take.
TEST_F(Frames, EscapeDuringALongPrecomputationEndsTheProgramSoon) {
  { std::ofstream(fs::path("save.ron")) << write_animation(chain_script(3000)); }
  demo().song_length = Duration::from_secs(140);  // the production's track, not the test's
  const auto loading = std::chrono::steady_clock::now();
  key(ui::Key::of(ui::NamedKey::F6));
  // The load, then its shader and the precomputation of the loaded script.
  for (int i = 0; i < 200 && editor().graph.stable_graph().node_count() < 3000; ++i) {
    session().runtime().wait_for_results(50ms);
    frame();
  }
  ASSERT_GT(editor().graph.stable_graph().node_count(), 3000u) << "the chain was loaded";
  ASSERT_EQ(session().runtime().tasks_in_flight(), 1u) << "its precomputation runs";
  const auto loaded = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(session().runtime().tasks_in_flight(), 1u) << "a precomputation that takes long";

  key(ui::Key::of(ui::NamedKey::Escape));
  frame();
  ASSERT_TRUE(session().exit_requested());
  const auto asked = std::chrono::steady_clock::now();
  session().end();
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_LT(ended - asked, 2s) << "the end waited for the precomputation";
  std::printf("load %lld ms, end %lld ms after Escape\n",
              static_cast<long long>((loaded - loading) / 1ms),
              static_cast<long long>((ended - asked) / 1ms));
}

// A save.ron that is a named pipe holds neither the file jobs nor the end: loads are refused at
// once, a save says why it does not replace it, and Escape ends the program.
TEST_F(Frames, ANamedPipeForASaveFileHoldsNothingUp) {
  ASSERT_EQ(::mkfifo("save.ron", 0600), 0);
  ::testing::internal::CaptureStdout();
  key(ui::Key::of(ui::NamedKey::F6));
  key(ui::Key::of(ui::NamedKey::F6));
  key(ui::Key::of(ui::NamedKey::F5));
  frame();
  ASSERT_TRUE(runner_->settle());
  key(ui::Key::of(ui::NamedKey::Escape));
  frame();
  ASSERT_TRUE(session().exit_requested());
  const auto asked = std::chrono::steady_clock::now();
  session().end();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The three file jobs run side by side, and the loads may report before F5 is handled: the lines
  // come in any order but for the save's own.
  const std::string why = "save.ron is a named pipe, not a regular file\n";
  const auto count = [&](const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Saving animation.\n"), 1u) << out;
  EXPECT_LT(out.find("Saving animation.\n"), out.find("Save error: ")) << out;
  EXPECT_LT(out.find("Save error: "), out.find("Saving failed, error: ")) << out;
  EXPECT_EQ(count("Load error: " + why), 2u) << out;
  EXPECT_EQ(count("Save error: " + why), 1u) << out;
  EXPECT_EQ(count("Saving failed, error: " + why), 1u) << out;
  EXPECT_EQ(count("\n"), 5u) << out;
  EXPECT_TRUE(fs::is_fifo("save.ron")) << "left as it is";
}

// Taking a save's place in the order never waits for the file system: while a save's rename is
// held (a slow network file system), frames keep coming and a second F5 is handled at once, and
// both saves finish once the rename goes on.
TEST_F(Frames, ASlowRenameHoldsNeitherTheFramesNorTheNextSave) {
  ::testing::internal::CaptureStdout();
  file_faults::hold_next_rename(20s);
  key(ui::Key::of(ui::NamedKey::F5));
  frame();
  const bool held = file_faults::wait_for_held_rename(20s);
  for (int i = 0; i < 5; ++i) frame();
  key(ui::Key::of(ui::NamedKey::F5));
  frame();
  EXPECT_TRUE(held) << "the first save renames";
  EXPECT_TRUE(file_faults::rename_held()) << "the frames or the second F5 waited for the rename";
  file_faults::release_rename();
  ASSERT_TRUE(runner_->settle());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Saving animation.\nSaving animation.\nSaved successfully!\nSaved successfully!\n");
  EXPECT_EQ(glint::testing::read_file("save.ron"),
            write_animation(demo().animated_editor.animation));
}

// The embedded production started and played to `position`, drawn offscreen at `size`.
gpu::Image production_frame_at(ui::Size size, Duration position) {
  testing::TestAssets assets = testing::test_assets(std::string(production_assets().script));
  auto created = ui::Offscreen<Demo, DemoMessage>::create(
      application(assets.assets), application_settings(), size, 1.0f, testing::headless_context());
  EXPECT_TRUE(created) << created.error();
  if (!created) return {};
  ui::Offscreen<Demo, DemoMessage> runner = std::move(created).value();
  EXPECT_TRUE(runner.settle(std::chrono::seconds(120)));  // the first precomputation
  runner.session().runtime().push(message::Begin{});
  assets.player->set_position(position);
  // The scrambled letters of the texts being typed are the same in every picture.
  scene::seed_scramble_generator(29);
  runner.session().on_frame(std::chrono::steady_clock::now());
  return runner.render();
}

// The picture scaled down by a whole-and-a-half ratio or any other, each pixel the mean of the
// source pixels its area covers (by their centres).
gpu::Image scaled_down(const gpu::Image& image, std::uint32_t width, std::uint32_t height) {
  gpu::Image out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  const float sx = float(image.width) / float(width), sy = float(image.height) / float(height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      int sum[4] = {0, 0, 0, 0}, n = 0;
      for (auto v = std::uint32_t(std::ceil(y * sy - 0.5f)); float(v) + 0.5f < (y + 1) * sy; ++v)
        for (auto u = std::uint32_t(std::ceil(x * sx - 0.5f)); float(u) + 0.5f < (x + 1) * sx;
             ++u) {
          const auto p = image.pixel(u, v);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
          ++n;
        }
      for (int c = 0; c < 4; ++c)
        out.rgba[(std::size_t(y) * width + x) * 4 + c] = std::uint8_t(sum[c] / std::max(n, 1));
    }
  }
  return out;
}

// The mean difference of two pictures of one size, over the channels red, green and blue.
float mean_difference(const gpu::Image& a, const gpu::Image& b) {
  double total = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i)
    if (i % 4 != 3) total += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return float(total / (double(a.width) * a.height * 3));
}

// The bright, neutral ink of the narration and of white texts inside a region of frame pixels
// (1920 x 1080), in frame pixels.
struct WhiteInk {
  float left = 1e9f, top = 1e9f, right = -1, bottom = -1;
  int count = 0;
};
WhiteInk white_ink(const gpu::Image& image, ui::Rectangle frame_region) {
  const float k = float(image.height) / 1080.0f;
  WhiteInk ink;
  for (auto y = std::uint32_t(frame_region.y * k); y < (frame_region.y + frame_region.height) * k;
       ++y) {
    for (auto x = std::uint32_t(frame_region.x * k); x < (frame_region.x + frame_region.width) * k;
         ++x) {
      const auto p = image.pixel(x, y);
      if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x / k);
      ink.top = std::min(ink.top, y / k);
      ink.right = std::max(ink.right, (x + 1) / k);
      ink.bottom = std::max(ink.bottom, (y + 1) / k);
    }
  }
  return ink;
}

void keep(const gpu::Image& image, const std::string& name) {
  if (const char* dir = std::getenv("GLINT_SCREENSHOT_DIR")) {
    EXPECT_TRUE(gpu::write_png(fs::path(dir) / name, image)) << name;
  }
}

class ProductionFrames : public gpu::testing::GpuTest {};

// At 720p the production shows what it shows at 1080p, scaled: the 1080p frame scaled down is
// the 720p frame but for the edges of shapes and glyphs, and the texts stand and wrap where
// they do at 1080p.
TEST_F(ProductionFrames, At720pTheSceneAndTheIntroAreThe1080pFramesScaled) {
  struct Moment {
    Duration position;
    const char* picture_720p;
    const char* picture_1080p;
    // Where texts stand at this moment, in frame pixels.
    ui::Rectangle texts;
  };
  const Moment moments[] = {
      {Duration::from_millis(30'500), "frame-720p.png", "frame-1080p.png", {0, 0, 1920, 300}},
      {Duration::from_secs(21), "intro-720p-21s.png", nullptr, {0, 600, 1920, 480}},
  };
  for (const Moment& m : moments) {
    const gpu::Image full = production_frame_at({1920, 1080}, m.position);
    const gpu::Image small = production_frame_at({1280, 720}, m.position);
    ASSERT_EQ(full.width, 1920u);
    ASSERT_EQ(small.width, 1280u);
    keep(small, m.picture_720p);
    if (m.picture_1080p != nullptr) {
      keep(full, m.picture_1080p);
    }
    EXPECT_LT(mean_difference(scaled_down(full, 1280, 720), small), 4.0f) << m.picture_720p;

    const WhiteInk at_1080 = white_ink(full, m.texts);
    const WhiteInk at_720 = white_ink(small, m.texts);
    ASSERT_GT(at_1080.count, 500) << m.picture_720p;
    EXPECT_NEAR(at_720.left, at_1080.left, 3.0f) << m.picture_720p;
    EXPECT_NEAR(at_720.top, at_1080.top, 3.0f) << m.picture_720p;
    EXPECT_NEAR(at_720.right, at_1080.right, 3.0f) << m.picture_720p;
    EXPECT_NEAR(at_720.bottom, at_1080.bottom, 3.0f) << m.picture_720p;
  }
  EXPECT_EQ(context().uncaptured_error_count(), 0u);
}

// A PNG read as RGBA; empty when it does not read.
gpu::Image read_png(const fs::path& path) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* decoded = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (decoded == nullptr) return {};
  gpu::Image image{std::uint32_t(width), std::uint32_t(height),
                   std::vector<std::uint8_t>(decoded, decoded + std::size_t(width) * height * 4)};
  stbi_image_free(decoded);
  return image;
}

// The embedded production played to moments of its track, each drawn as one frame at 640 x 360,
// is pixel for pixel the picture kept for it in tests/demo/fixtures/production. The moments lie
// at least half a second after any node or link came or went: how far a new node's preview has
// opened is timed by the clock, not by the track. With GLINT_SCREENSHOT_DIR set the frames are
// written there under the same names, to remake the pictures after a change meant to change
// them.
TEST_F(ProductionFrames, MomentsOfTheTrackArePixelForPixelTheirKeptPictures) {
  testing::TestAssets assets = testing::test_assets(std::string(production_assets().script));
  auto created =
      ui::Offscreen<Demo, DemoMessage>::create(application(assets.assets), application_settings(),
                                               {640, 360}, 1.0f, testing::headless_context());
  ASSERT_TRUE(created) << created.error();
  ui::Offscreen<Demo, DemoMessage> runner = std::move(created).value();
  ASSERT_TRUE(runner.settle(std::chrono::seconds(120)));  // the first precomputation
  runner.session().runtime().push(message::Begin{});
  scene::seed_scramble_generator(29);
  for (const int millis :
       {12'000, 31'000, 43'500, 58'500, 76'000, 91'000, 108'500, 121'000, 141'000}) {
    assets.player->set_position(Duration::from_millis(millis));
    runner.session().on_frame(std::chrono::steady_clock::now());
    const gpu::Image frame = runner.render();
    const std::string name = "production-" + std::to_string(millis) + "ms.png";
    keep(frame, name);
    const gpu::Image kept = read_png(fs::path(GLINT_PRODUCTION_PICTURES) / name);
    if (kept.width != frame.width || kept.height != frame.height) {
      ADD_FAILURE() << name << " is missing or not " << frame.width << " x " << frame.height;
      continue;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); i += 4) {
      differing +=
          !std::equal(frame.rgba.begin() + i, frame.rgba.begin() + i + 4, kept.rgba.begin() + i);
    }
    EXPECT_EQ(differing, 0u) << name << ": pixels that differ";
  }
  EXPECT_EQ(context().uncaptured_error_count(), 0u);
}

// The shader text takes the right third of the frame, inside a padding of 5: a line longer than
// that, an expression without spaces, wraps inside it, and nothing of it is drawn past its right
// edge. The text is what differs between the frame with it shown and the frame without it.
TEST_F(ProductionFrames, TheShaderTextsLongLinesWrapInsideItsThird) {
  const auto script = [](std::string_view shown) {
    std::string text(line_step_script);
    text.replace(text.find("{shown}"), 7, shown);
    return text;
  };
  const auto frame_of = [](const std::string& text) {
    testing::TestAssets assets = testing::test_assets(text);
    auto created =
        ui::Offscreen<Demo, DemoMessage>::create(application(assets.assets), application_settings(),
                                                 {1920, 1080}, 1.0f, testing::headless_context());
    EXPECT_TRUE(created) << created.error();
    if (!created) return gpu::Image{};
    ui::Offscreen<Demo, DemoMessage> runner = std::move(created).value();
    EXPECT_TRUE(runner.settle());
    runner.session().runtime().push(message::Begin{});
    assets.player->set_position(Duration::from_secs(30));
    runner.session().on_frame(std::chrono::steady_clock::now());
    return runner.render();
  };
  const gpu::Image shown = frame_of(script("{(0): true}"));
  const gpu::Image hidden = frame_of(script("{}"));
  ASSERT_EQ(shown.width, 1920u);
  ASSERT_EQ(hidden.width, 1920u);
  keep(shown, "shader-text-1080p.png");

  int left = 1 << 30, right = -1, count = 0;
  for (unsigned y = 0; y < shown.height; ++y) {
    for (unsigned x = 0; x < shown.width; ++x) {
      const auto p = shown.pixel(x, y), q = hidden.pixel(x, y);
      if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
      ++count;
      left = std::min(left, int(x));
      right = std::max(right, int(x));
    }
  }
  ASSERT_GT(count, 1000) << "the shader text is drawn";
  EXPECT_GE(left, 1280 + 5);
  EXPECT_LE(right, 1920 - 5) << "drawn past the third's padding";
  EXPECT_GT(right, 1920 - 5 - 24) << "the long line fills its lines up to the edge";
}

}  // namespace
}  // namespace glint::demo
