// The application as the window runs it, without the window: an offscreen session of the real
// hooks, fed keys, pointer and frames as the window feeds them, its view rendered on the headless
// device. What a script or the pointer holds must never end a frame or make it cost without
// bound.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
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
#include "simulation/support/generated_script.hpp"
#include "support/allocation_count.hpp"
#include "support/temporary_folder.hpp"

namespace glint::demo {
namespace {

namespace fs = std::filesystem;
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
  // The three file jobs run side by side: their lines come in any order.
  const std::string why = "save.ron is a named pipe, not a regular file\n";
  const auto count = [&](const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_TRUE(out.starts_with("Saving animation.\n")) << out;
  EXPECT_EQ(count("Load error: " + why), 2u) << out;
  EXPECT_EQ(count("Save error: " + why), 1u) << out;
  EXPECT_EQ(count("Saving failed, error: " + why), 1u) << out;
  EXPECT_EQ(count("\n"), 5u) << out;
  EXPECT_TRUE(fs::is_fifo("save.ron")) << "left as it is";
}

}  // namespace
}  // namespace glint::demo
