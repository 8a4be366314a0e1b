// The application's hooks in a real window under a private X server of 1024 x 768 without a
// window manager, driven by X input events (xdotool) as a user drives it. The window moves and
// changes its size under a pointer that stands still ("switch to windowed", F11, a resize), and
// what the pointer does next happens where it now is in the window: a click, a goal keyed with
// "g", the help of a menu entry. With GLINT_SCREENSHOT_DIR set, the screenshots are written there.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "demo/settings.hpp"
#include "demo_fixture.hpp"
#include "nodes/editor/view_coordinates.hpp"
#include "nodes/script/script_writer.hpp"
#include "platform/ui/run.hpp"
#include "program_run.hpp"
#include "x_screen.hpp"

namespace glint::demo {
namespace {

using testing::at;
using testing::xdotool;

using namespace std::chrono_literals;
using Place = testing::XScreen::Place;
using Clock = std::chrono::steady_clock;

// Where the window stands fullscreen and windowed on the 1024 x 768 screen.
constexpr Place whole{0, 0, 1024, 768};
constexpr Place windowed{0, 96, 1024, 576};

// The title screen's buttons as they look with the pointer elsewhere: "switch to windowed" (or
// "... fullscreen") and "quit".
constexpr testing::Rgb switch_colour{0x3b, 0x3e, 0x44};
constexpr testing::Rgb quit_colour{0xc3, 0x42, 0x3f};

// The X server lives as long as a client holds it: one connection for all the tests.
const testing::XScreen& screen() {
  static const testing::XScreen x;
  return x;
}

// The four-node script, and a goal where the walkers start, reached at once, that puts the sine on
// the node menu.
AnimatedGraph script_with_a_menu() {
  AnimatedGraph script = testing::four_node_script();
  script.goals.push_back(GoalUnlock{{0.25f, 0.75f}, ShaderFunction::Sin});
  return script;
}

// One step of a run: taken in the first frame in which it is ready.
struct Step {
  std::string what;
  std::function<bool()> ready;
  std::function<void()> act = [] {};
};

class Pointer : public ::testing::Test {
 protected:
  // Runs the application in its window through the steps, each within 30 s of the one before (the
  // first within 60 s: the walkers are simulated first); the run ends after the last.
  void run(std::vector<Step> steps) {
    ASSERT_TRUE(screen().is_open()) << "runs under xvfb-run";
    ASSERT_EQ(screen().width(), whole.width);
    ASSERT_EQ(screen().height(), whole.height);
    std::size_t next = 0;
    auto deadline = Clock::now() + 60s;
    auto ran = ui::run(testing::watched_application(assets.assets, state), application_settings(),
                       window_settings(), [&](ui::Window& w, uint64_t) {
                         window = &w;
                         ++frames;
                         if (const Place now = place(); now == last_place) {
                           ++still;
                         } else {
                           last_place = now;
                           still = 0;
                         }
                         if (next == steps.size() || state == nullptr) return;
                         if (Clock::now() > deadline) {
                           ADD_FAILURE() << "no step: " << steps[next].what;
                           next = steps.size();
                         } else if (steps[next].ready()) {
                           steps[next].act();
                           ++next;
                           frames = 0;
                           deadline = Clock::now() + 30s;
                         }
                         if (next == steps.size()) {
                           SDL_Event quit{};
                           quit.type = SDL_QUIT;
                           SDL_PushEvent(&quit);
                         }
                       });
    ASSERT_TRUE(ran) << ran.error();
    if (next < steps.size()) ADD_FAILURE() << "the program ended before: " << steps[next].what;
  }

  // Where the X server has the window.
  Place place() const {
    return screen().place_of(std::get<gpu::XlibWindow>(window->native()).window);
  }
  // The window stands at `p` and is drawn at its size, and has stood there for long enough that
  // the shell has told the application where the pointer now is in it.
  bool placed(Place p) const {
    return last_place == p && still >= 10 &&
           state->scene.scene_buffer_size == scene_size_for(p.width, p.height);
  }

  // "begin" clicked once it is offered, then the track played to 30 s, into the scene.
  std::vector<Step> into_the_scene() {
    return {{"\"begin\" offered", [this] { return state->ready && frames >= 3; },
             [] {
               const testing::Region begin =
                   testing::region_of(screen().grab(), testing::begin_colour);
               xdotool("mousemove " + at(begin.centre_x(), begin.centre_y()) + " click 1");
             }},
            {"begun", [this] { return state->started; },
             [this] { assets.player->set_position(Duration::from_secs(30)); }},
            {"the scene at 30 s",
             [this] { return state->position == Duration::from_secs(30) && frames >= 3; }}};
  }

  testing::TestAssets assets = testing::test_assets(write_animation(script_with_a_menu()));
  const Demo* state = nullptr;
  ui::Window* window = nullptr;
  uint64_t frames = 0;  // presented since the last step
  Place last_place;     // where the window stood in the last frame
  uint64_t still = 0;   // frames since it came there
};

// "switch to windowed" makes the window 1024 x 576, 96 pixels lower, with its column centred in
// it: "switch to fullscreen" is then just under the pointer, where "quit" lay in the window as it
// was. The second click, without moving, switches back and the program goes on.
TEST_F(Pointer, ASecondClickWithoutMovingActsWhereThePointerIsInTheMovedWindow) {
  gpu::Image windowed_shot;
  run({{"\"begin\" offered", [this] { return state->ready && frames >= 3; },
        [] {
          const testing::Region button = testing::region_of(screen().grab(), switch_colour);
          ASSERT_GT(button.pixels, 0) << "\"switch to windowed\" on the screen";
          xdotool("mousemove " + at(button.centre_x(), button.centre_y()) + " click 1");
        }},
       {"windowed", [this] { return !state->fullscreen && placed(windowed); },
        [&] {
          windowed_shot = screen().grab();
          xdotool("click 1");
        }},
       {"fullscreen again", [this] { return state->fullscreen && placed(whole); }},
       {"still running", [this] { return frames >= 30; }}});
  testing::keep(windowed_shot, "pointer-windowed-1024x768.png");
  // The button under the pointer is "switch to fullscreen", highlighted; "quit" is not.
  EXPECT_EQ(testing::region_of(windowed_shot, switch_colour).pixels, 0);
  EXPECT_GT(testing::region_of(windowed_shot, quit_colour).pixels, 0);
}

// Paused, F11 moves the letterbox's window 96 pixels down the screen, and the letterbox stands
// where it stood: "g" without moving keys a goal at the same world point as before.
TEST_F(Pointer, AGoalKeyedAfterF11StandsAtThePointer) {
  std::vector<Step> steps = into_the_scene();
  std::vector<GoalUnlock> keyed;
  const auto goals = [this] { return state->animated_editor.animation.goals.size(); };
  steps.insert(steps.end(),
               {{"playing", [] { return true; }, [] { xdotool("mousemove 700 400 key space"); }},
                {"paused", [this] { return state->audio.player().is_paused() && frames >= 3; },
                 [] { xdotool("key g"); }},
                {"a goal", [&] { return goals() == 2; },
                 [&] {
                   keyed.push_back(state->animated_editor.animation.goals.back());
                   xdotool("key F11");
                 }},
                {"windowed", [this] { return placed(windowed); }, [] { xdotool("key g"); }},
                {"another goal", [&] { return goals() == 3; },
                 [&] { keyed.push_back(state->animated_editor.animation.goals.back()); }}});
  run(std::move(steps));
  ASSERT_EQ(keyed.size(), 2u);
  EXPECT_FLOAT_EQ(keyed[1].position.x, keyed[0].position.x);
  EXPECT_FLOAT_EQ(keyed[1].position.y, keyed[0].position.y);
}

// Paused and windowed, the pointer on the node menu's entry shows its help; the window made taller
// (as a user makes it) moves the letterbox down under the pointer, off the entry, and the help
// goes.
TEST_F(Pointer, AMenuEntrysHelpGoesWhenAResizeTakesTheEntryFromUnderThePointer) {
  std::vector<Step> steps = into_the_scene();
  const Place taller{windowed.x, windowed.y, windowed.width, 700};
  const float aspect = production_frame.height / production_frame.width;
  // The letterbox of a window as wide as the screen: its scale and its top in the window.
  const auto scale = [](Place in) { return float(in.width) / production_frame.width; };
  const auto top = [&](Place in) {
    return (float(in.height) - scale(in) * production_frame.height) / 2;
  };
  // Where a graph point of the view lands in the window, and the graph point under a place in it.
  const auto window_point = [&](Vec2 graph, Place in) {
    const NodeEditor& editor = state->animated_editor.editor;
    const Vec2 ndc = graph_to_ndc(graph, editor.pan, editor.zoom, aspect);
    return Vec2{(ndc.x + 1) / 2 * production_frame.width * scale(in),
                top(in) + (1 - ndc.y) / 2 * production_frame.height * scale(in)};
  };
  const auto graph_point = [&](Vec2 p, Place in) {
    const NodeEditor& editor = state->animated_editor.editor;
    const Vec2 frame{p.x / scale(in), (p.y - top(in)) / scale(in)};
    return canvas_to_graph(canvas_units(frame, {0, 0}, production_frame.height), editor.pan,
                           editor.zoom, aspect);
  };
  bool on_entry_before = false, on_entry_after = true;
  bool help_after = true;
  gpu::Image over, after;
  steps.insert(
      steps.end(),
      {{"playing", [] { return true; }, [] { xdotool("mousemove 700 400 key space"); }},
       {"paused", [this] { return state->audio.player().is_paused() && frames >= 3; },
        [] { xdotool("key F11"); }},
       {"windowed", [this] { return placed(windowed); },
        [&] {
          const NodeEditor& editor = state->animated_editor.editor;
          ASSERT_FALSE(editor.menu.empty()) << "the goal put a kind on the menu";
          const Vec2 entry = menu_slot_centre(0, editor.pan, editor.zoom, aspect);
          const Vec2 pointer = window_point(entry, windowed);
          const int x = int(std::lround(pointer.x)), y = int(std::lround(pointer.y));
          on_entry_before = menu_entry_hit(graph_point({float(x), float(y)}, windowed), entry);
          on_entry_after = menu_entry_hit(graph_point({float(x), float(y)}, taller), entry);
          xdotool("mousemove " + at(x, windowed.y + y));
        }},
       {"over the entry",
        [this] {
          return std::holds_alternative<OverMenuEntry>(state->animated_editor.editor.interaction) &&
                 frames >= 3;
        },
        [&] {
          over = screen().grab();
          const auto id = std::get<gpu::XlibWindow>(window->native()).window;
          xdotool("windowsize " + std::to_string(id) + " " + at(taller.width, taller.height));
        }},
       {"taller", [&] { return placed(taller); },
        [&] {
          after = screen().grab();
          help_after =
              std::holds_alternative<OverMenuEntry>(state->animated_editor.editor.interaction);
        }}});
  run(std::move(steps));
  testing::keep(over, "pointer-menu-help-1024x576.png");
  testing::keep(after, "pointer-menu-help-after-resize-1024x700.png");
  ASSERT_TRUE(on_entry_before);
  ASSERT_FALSE(on_entry_after) << "the letterbox moves the entry from under the pointer";
  EXPECT_FALSE(help_after) << "the entry's help stayed";
}

}  // namespace
}  // namespace glint::demo
