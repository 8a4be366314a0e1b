// The real program as its users run it: started under a private X server (xvfb-run) in a fresh
// working directory with SDL's dummy audio driver, driven by real X input events (xdotool, over
// XTest) and watched through its standard output and screenshots of the screen. With
// GLINT_SCREENSHOT_DIR set, the screenshots are written there (title.png, intro.png, scene.png,
// editing.png).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nodes/editor/view_coordinates.hpp"
#include "nodes/graph/elements/hit_region.hpp"
#include "nodes/script/keyframe.hpp"
#include "nodes/script/script_reader.hpp"
#include "nodes/script/script_writer.hpp"
#include "platform/gpu/readback.hpp"
#include "program_run.hpp"
#include "simulation/support/generated_script.hpp"
#include "support/temporary_folder.hpp"
#include "x_screen.hpp"

namespace glint::demo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using glint::testing::read_file;

using Screen = testing::XScreen;
using testing::begin_colour;
using testing::colours;
using testing::keep;
using testing::Program;
using testing::Region;
using testing::region_of;
using testing::TemporaryFolder;
using testing::title_background;
using testing::wait_for_screen;
using testing::xdotool;

// Where a graph point of the node view lands on the screen, the view filling a canvas of w × h
// pixels at the top-left corner.
std::pair<int, int> screen_of(Vec2 graph, Vec2 pan, float zoom, float w, float h) {
  const float aspect = h / w;
  const Vec2 ndc = graph_to_ndc(graph, pan, zoom, aspect);
  const Vec2 canvas{(ndc.x + 1.0f) / aspect, ndc.y - 1.0f};
  return {int(std::lround(canvas.x * h / 2)), int(std::lround(-canvas.y * h / 2))};
}

AnimatedGraph parse_save(const fs::path& folder) {
  auto script = parse_animation(read_file(folder / "save.ron"));
  if (!script) ADD_FAILURE() << "save.ron does not read: " << script.error().to_string();
  return script ? std::move(script).value() : AnimatedGraph{};
}

// A node the pointer can take at tick k: visible, not the output, resting (its last position key
// at or before k - 8), on screen with room around it.
std::optional<NodeIndex> resting_node(const AnimatedGraph& script, Keyframe k, Vec2 pan, float zoom,
                                      float w, float h) {
  const auto& graph = script.source.graph();
  for (NodeIndex n = 0; n < graph.node_bound(); ++n) {
    const AnimatedNode* node = graph.node_weight(n);
    if (node == nullptr || n == script.output || !node->visible.contains(k)) continue;
    if (node->movements.tree.empty() || node->movements.tree.rbegin()->first.tick + 8 > k.tick)
      continue;
    const auto [x, y] = screen_of(node->movements.tree.rbegin()->second, pan, zoom, w, h);
    if (x > 200 && x < w - 400 && y > 150 && y < h - 150) return n;
  }
  return std::nullopt;
}

// A drag (in pixels) that takes node n from (x, y) to a place on screen with no other node within
// three graph units.
std::pair<int, int> free_drag(const AnimatedGraph& script, NodeIndex n, Keyframe k, int x, int y,
                              float zoom, float w, float h) {
  const float units_per_pixel = 2.0f * zoom / w;
  const Vec2 from = script.source.node_weight(n)->movements.value_at(time_of(k));
  const auto& graph = script.source.graph();
  for (const auto& [dx, dy] : {std::pair{120, 60},
                               {-120, 60},
                               {120, -60},
                               {-120, -60},
                               {0, 120},
                               {0, -120},
                               {200, 0},
                               {-200, 0},
                               {200, 150},
                               {-200, -150}}) {
    if (x + dx < 100 || x + dx > w - 500 || y + dy < 100 || y + dy > h - 100) continue;
    const Vec2 to = from + Vec2{float(dx) * units_per_pixel, -float(dy) * units_per_pixel};
    bool free = true;
    for (NodeIndex m = 0; m < graph.node_bound() && free; ++m) {
      const AnimatedNode* other = graph.node_weight(m);
      if (m == n || other == nullptr || !other->visible.contains(k)) continue;
      const Vec2 d = other->movements.value_at(time_of(k)) - to;
      free = d.x * d.x + d.y * d.y > 9.0f;
    }
    if (free) return {dx, dy};
  }
  return {120, 60};
}

TEST(EndToEnd, PlaysEditsSavesAndLoadsAsAUserWould) {
  Screen screen;
  ASSERT_TRUE(screen.is_open()) << "runs under xvfb-run";
  const float w = float(screen.width()), h = float(screen.height());
  TemporaryFolder folder("glintmoor-e2e");
  Program program(GLINT_PROGRAM, folder.path);

  // The title screen, then "begin" on it (brighter under the pointer). It says "simulating
  // ferrets..." while the walkers are simulated, but the whole track is simulated in a fraction of
  // a second, often before the window shows its first frame, so that state is not always there to
  // be seen here (the view's tests cover it).
  const auto title = wait_for_screen(screen, 60s, [](const gpu::Image& shot) {
    return region_of(shot, title_background).pixels > int(shot.width * shot.height / 2);
  });
  ASSERT_TRUE(title) << "the title screen\n" << program.err();
  // The window took the pointer to its centre when it went fullscreen.
  xdotool("mousemove 1 1");
  const auto offered = wait_for_screen(screen, 120s, [](const gpu::Image& shot) {
    return region_of(shot, begin_colour).pixels > 200;
  });
  ASSERT_TRUE(offered) << "\"begin\" once the walkers are ready";
  keep(*offered, "title.png");
  const Region begin = region_of(*offered, begin_colour);

  xdotool("mousemove " + std::to_string(begin.centre_x()) + " " + std::to_string(begin.centre_y()) +
          " click 1");
  const auto started = Clock::now();
  const bool intro_shown = wait_for_screen(screen, 30s, [](const gpu::Image& shot) {
                             return region_of(shot, begin_colour).pixels == 0;
                           }).has_value();
  if (!intro_shown) keep(screen.grab(), "failure.png");
  ASSERT_TRUE(intro_shown) << "the title screen gives way to the intro";

  // The intro at about 10 s: its tubes in many colours.
  std::this_thread::sleep_until(started + 10s);
  const gpu::Image intro = screen.grab();
  keep(intro, "intro.png");
  EXPECT_GT(colours(intro), 50u) << "the intro's tubes";

  // The scene and the node graph at about 40 s.
  std::this_thread::sleep_until(started + 40s);
  const gpu::Image scene = screen.grab();
  keep(scene, "scene.png");
  EXPECT_GT(colours(scene), 50u) << "the scene and the node graph";
  EXPECT_NE(scene.rgba, intro.rgba);

  // Paused: "e" and "q" key the view's pan and zoom at the editor's tick, F5 writes the script.
  // The one tick at which the saved histories differ from the embedded script's is the editor's,
  // and the pan and zoom keyed there are those on screen.
  xdotool("key space");
  std::this_thread::sleep_for(2s);
  int saves = 0;
  const auto save_view = [&] {
    xdotool("key e key q key F5");
    EXPECT_TRUE(program.wait_for_output("Saved successfully!\n", 60s, ++saves)) << program.out();
    return parse_save(folder.path);
  };
  const AnimatedGraph first = save_view();
  EXPECT_NE(program.out().find("Saving animation.\n"), std::string::npos);
  const AnimatedGraph embedded = parse_animation(read_file(GLINT_SCRIPT)).value();
  std::vector<Keyframe> keyed;
  for (const auto& [tick, value] : first.pan_history.tree) {
    const auto old = embedded.pan_history.tree.find(tick);
    if (old == embedded.pan_history.tree.end() || old->second != value) keyed.push_back(tick);
  }
  for (const auto& [tick, value] : first.zoom_history.tree) {
    const auto old = embedded.zoom_history.tree.find(tick);
    if ((old == embedded.zoom_history.tree.end() || old->second != value) &&
        std::find(keyed.begin(), keyed.end(), tick) == keyed.end())
      keyed.push_back(tick);
  }
  ASSERT_EQ(keyed.size(), 1u) << "one tick keyed";
  const Keyframe k = keyed.front();
  EXPECT_GE(k.tick, 150u) << "paused after about 40 s";

  // The wheel zooms in around a resting node until the nodes are large enough to work on.
  const std::optional<NodeIndex> n =
      resting_node(first, k, first.pan_history.tree.at(k), first.zoom_history.tree.at(k), w, h);
  ASSERT_TRUE(n) << "a node on screen at tick " << k.tick;
  const Vec2 at = first.source.node_weight(*n)->movements.tree.rbegin()->second;
  AnimatedGraph before = first;
  for (int round = 0; round < 5 && before.zoom_history.tree.at(k) > 20.0f; ++round) {
    const auto [x, y] =
        screen_of(at, before.pan_history.tree.at(k), before.zoom_history.tree.at(k), w, h);
    const int lines = int((before.zoom_history.tree.at(k) - 14.0f) / 0.5f);
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat " +
            std::to_string(lines) + " --delay 30 4");
    std::this_thread::sleep_for(2s);
    before = save_view();
  }
  const Vec2 pan = before.pan_history.tree.at(k);
  const float zoom = before.zoom_history.tree.at(k);
  ASSERT_LT(zoom, 20.0f) << "zoomed in by the wheel";

  // A left drag on the node moves it into a free place; its help shows with the pointer on its
  // "?".
  const auto [x, y] = screen_of(at + Vec2{0.25f, 0}, pan, zoom, w, h);
  const auto [dx, dy] = free_drag(before, *n, k, x, y, zoom, w, h);
  xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 1 mousedown 1");
  for (int step = 1; step <= 6; ++step) {
    xdotool("sleep 0.3 mousemove " + std::to_string(x + dx * step / 6) + " " +
            std::to_string(y + dy * step / 6));
  }
  xdotool("sleep 0.5 mouseup 1");
  // The help circle's own centre is within reach of the output socket, which the hit test takes
  // first; its lower left part is the help button alone.
  const auto [hx, hy] = screen_of(at + help_button_centre + Vec2{0.1f, 0.17f}, pan, zoom, w, h);
  xdotool("sleep 0.5 mousemove " + std::to_string(hx + dx) + " " + std::to_string(hy + dy));
  std::this_thread::sleep_for(4s);
  keep(screen.grab(), "editing.png");

  // F5 writes the edited script: the node has moved by the drag, keyed at the editor's tick.
  xdotool("key F5");
  ASSERT_TRUE(program.wait_for_output("Saved successfully!\n", 60s, ++saves)) << program.out();
  const AnimatedGraph edited = parse_save(folder.path);
  const AnimatedNode* moved = edited.source.node_weight(*n);
  ASSERT_NE(moved, nullptr);
  const auto key = moved->movements.tree.rbegin();
  EXPECT_EQ(key->first, k) << "keyed at the editor's tick";
  const float units_per_pixel = 2.0f * zoom / w;
  EXPECT_NEAR(key->second.x - at.x, float(dx) * units_per_pixel, 4 * units_per_pixel);
  EXPECT_NEAR(key->second.y - at.y, -float(dy) * units_per_pixel, 4 * units_per_pixel);

  // A corrupted save.ron does not load, and the program goes on.
  { std::ofstream(folder.path / "save.ron") << "(source: (nodes: [oops"; }
  xdotool("key F6");
  ASSERT_TRUE(program.wait_for_output("Load error: ", 60s)) << program.out();
  EXPECT_FALSE(program.exited());

  // A script whose node lies 10^30 graph units away loads, and the node view goes on drawing it.
  const std::string far_node =
      "(source: (nodes: [\n"
      "  (function: Output, visible: Infinite((start: (0))), movements: (tree: {(0): (0.0, 0.0)}),"
      " fields: [(tree: {(0): 0.0})]),\n"
      "  (function: InputX, visible: Infinite((start: (0))), movements: (tree: {(0): (1e30, 0.0)}),"
      " fields: []),\n"
      " ], node_holes: [], edge_property: directed,\n"
      " edges: [Some((1, 0, (visible: Infinite((start: (0))), field_index: 0)))]),\n"
      " output: 0, pan_history: (tree: {}), zoom_history: (tree: {}),\n"
      " shader_visibility_history: (tree: {}), texts: [], goals: [])\n";
  { std::ofstream(folder.path / "save.ron") << far_node; }
  const int load_errors = Program::count(program.out(), "Load error: ");
  xdotool("key F6");
  std::this_thread::sleep_for(3s);
  ASSERT_FALSE(program.exited()) << program.err();
  EXPECT_EQ(Program::count(program.out(), "Load error: "), load_errors) << program.out();
  const auto loaded = parse_animation(far_node);
  ASSERT_TRUE(loaded);

  // A save asked for just before quitting is finished, and reported, before the program ends.
  fs::remove(folder.path / "save.ron");
  xdotool("key F5 key Escape");
  EXPECT_EQ(program.wait_exit(120s), 0) << program.err();
  EXPECT_EQ(parse_save(folder.path), *loaded);
  EXPECT_TRUE(program.out().ends_with("Saving animation.\nSaved successfully!\n")) << program.out();
}

// Nothing in the working folder or in a script holds the program: a save.ron that is a named pipe
// is refused by F6 and F5 at once, and Escape ends the program soon while a script of a long
// program is being simulated.
TEST(EndToEnd, NeitherANamedPipeNorALongSimulationHoldsTheEnd) {
  Screen screen;
  ASSERT_TRUE(screen.is_open()) << "runs under xvfb-run";
  TemporaryFolder folder("glintmoor-e2e");
  ASSERT_EQ(::mkfifo((folder.path / "save.ron").c_str(), 0600), 0);
  Program program(GLINT_PROGRAM, folder.path, {}, {"SPDLOG_LEVEL=debug"});
  ASSERT_TRUE(wait_for_screen(screen, 60s,
                              [](const gpu::Image& shot) {
                                return region_of(shot, title_background).pixels >
                                       int(shot.width * shot.height / 2);
                              }))
      << "the title screen\n"
      << program.err();

  xdotool("key F6 key F6 key F5");
  const std::string why = "save.ron is a named pipe, not a regular file\n";
  EXPECT_TRUE(program.wait_for_output("Load error: " + why, 30s, 2)) << program.out();
  EXPECT_TRUE(program.wait_for_output("Saving failed, error: " + why, 30s)) << program.out();
  EXPECT_TRUE(fs::is_fifo(folder.path / "save.ron"));

  // The simulation of the loaded script is the second to start (the first is boot's); the log
  // says when it starts and how it ends. A chain this long takes the simulation many seconds.
  fs::remove(folder.path / "save.ron");
  { std::ofstream(folder.path / "save.ron") << write_animation(chain_script(30000)); }
  xdotool("key F6");
  ASSERT_TRUE(program.wait_for_error("Simulation 2 of the walkers started", 60s)) << program.err();
  std::this_thread::sleep_for(1s);  // well under way
  ASSERT_FALSE(program.exited()) << program.err();
  ASSERT_EQ(Program::count(program.err(), "Simulation 2 of the walkers finished"), 0)
      << "the simulation had ended before Escape\n"
      << program.err();
  xdotool("key Escape");
  const auto asked = Clock::now();
  EXPECT_EQ(program.wait_exit(60s), 0) << program.err();
  const auto ended = Clock::now() - asked;
  EXPECT_LT(ended, 5s) << "the end waited for the simulation";
  EXPECT_EQ(Program::count(program.err(), "Simulation 2 of the walkers stopped"), 1)
      << program.err();
  std::printf(
      "Escape ended the program after %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(ended).count()));
}

// However many loads of a save.ron whose reads hang are in flight (a network file system whose
// server has stopped answering), F5 writes save.ron at once and Escape ends the program soon.
TEST(EndToEnd, LoadsThatHangHoldNeitherASaveNorTheEnd) {
  Screen screen;
  ASSERT_TRUE(screen.is_open()) << "runs under xvfb-run";
  TemporaryFolder folder("glintmoor-e2e");
  { std::ofstream(folder.path / "save.ron") << "the old save"; }
  // The library is no sanitizer runtime, yet it comes first in a sanitizer build's program.
  const char* asan = std::getenv("ASAN_OPTIONS");
  Program program(
      GLINT_PROGRAM, folder.path, {},
      {std::string("LD_PRELOAD=") + GLINT_STUCK_SAVE_READS,
       std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"});
  ASSERT_TRUE(wait_for_screen(screen, 60s,
                              [](const gpu::Image& shot) {
                                return region_of(shot, title_background).pixels >
                                       int(shot.width * shot.height / 2);
                              }))
      << "the title screen\n"
      << program.err();

  std::string keys;
  for (int i = 0; i < 16; ++i) keys += " key F6";
  xdotool(keys);
  // As many reads hang as the loads may have threads; the other loads wait for one.
  ASSERT_TRUE(program.wait_for_error("A read of save.ron hangs\n", 30s, 8)) << program.err();
  xdotool("key F5");
  const auto saving = Clock::now();
  ASSERT_TRUE(program.wait_for_output("Saved successfully!\n", 30s)) << program.out();
  const auto saved = Clock::now() - saving;
  const AnimatedGraph embedded = parse_animation(read_file(GLINT_SCRIPT)).value();
  EXPECT_EQ(parse_save(folder.path), embedded);
  EXPECT_EQ(Program::count(program.out(), "Load error: "), 0) << program.out();

  xdotool("key Escape");
  const auto asked = Clock::now();
  EXPECT_EQ(program.wait_exit(60s), 0) << program.err();
  const auto ended = Clock::now() - asked;
  EXPECT_LT(ended, 5s) << "the end waited for the loads";
  using std::chrono::milliseconds;
  std::printf("F5 saved after %lld ms, Escape ended the program after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(saved).count()),
              static_cast<long long>(std::chrono::duration_cast<milliseconds>(ended).count()));
}

// A normal start, to "begin" on the title screen and out by Escape, at the default log level: the
// output stays empty, the log (on the error stream) holds one line, the GPU's, and nothing of the
// GPU library reaches either stream by itself.
TEST(EndToEnd, ANormalStartLogsOneLineAboutTheGpuAndNothingOfTheLibrary) {
  Screen screen;
  ASSERT_TRUE(screen.is_open()) << "runs under xvfb-run";
  TemporaryFolder folder("glintmoor-e2e");
  Program program(GLINT_PROGRAM, folder.path, {"SPDLOG_LEVEL"});
  const auto title = wait_for_screen(screen, 60s, [](const gpu::Image& shot) {
    return region_of(shot, title_background).pixels > int(shot.width * shot.height / 2);
  });
  ASSERT_TRUE(title) << "the title screen\n" << program.out() << program.err();
  xdotool("mousemove 1 1");  // off "begin", which is brighter under the pointer
  const auto offered = wait_for_screen(screen, 120s, [](const gpu::Image& shot) {
    return region_of(shot, begin_colour).pixels > 200;
  });
  ASSERT_TRUE(offered) << "\"begin\"\n" << program.out() << program.err();
  xdotool("key Escape");
  ASSERT_EQ(program.wait_exit(60s), 0) << program.err();

  // Log lines read "[time] [level] message"; the library's own read "Level: message".
  EXPECT_EQ(program.out(), "");
  std::vector<std::string> logged;
  std::istringstream err(program.err());
  for (std::string line; std::getline(err, line);) {
    if (line.starts_with("[") && line.find("] [") != std::string::npos) logged.push_back(line);
    for (std::string_view level : {"Debug: ", "Info: ", "Warning: ", "Error: "})
      EXPECT_FALSE(line.starts_with(level)) << program.err();
  }
  ASSERT_EQ(logged.size(), 1u) << program.err();
  EXPECT_NE(logged[0].find("] [info] GPU: "), std::string::npos) << logged[0];
}

TEST(EndToEnd, WithoutADisplayItSaysWhyAndFails) {
  TemporaryFolder folder("glintmoor-e2e");
  Program program(GLINT_PROGRAM, folder.path, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(program.wait_exit(60s), 1);
  EXPECT_TRUE(program.err().starts_with("Error: ")) << program.err();
}

}  // namespace
}  // namespace glint::demo
