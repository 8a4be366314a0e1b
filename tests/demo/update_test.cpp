// The update's arms, driven through Demo::update with a player whose clock the test sets.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "demo/demo.hpp"
#include "demo_fixture.hpp"
#include "nodes/editor/view_coordinates.hpp"
#include "platform/gpu/gpu_fixture.hpp"

namespace glint::demo {
namespace {

using namespace std::chrono_literals;
using testing::boot;
using testing::four_node_script;

// Drives each arm of Demo::update through a table of cases. Each UpdateCase gets a fresh App
// booted on the four-node script with a test player whose clock the case sets. It may arrange
// state, then sends its messages in order and compares the steps of every returned Task, turned
// into strings by steps_of, with an expected list. Last it checks the captured standard output and
// the resulting state. message_names turns a DemoMessage's variant index into a name, so its order
// must follow DemoMessage's alternatives. A separate test checks key_message's mapping from keys
// to those indices.
constexpr const char* message_names[] = {"TogglePause",
                                         "EditorEvent",
                                         "Precomputed",
                                         "Begin",
                                         "RefreshLiterals",
                                         "ShaderChanged",
                                         "Tick",
                                         "ToggleFullscreen",
                                         "Save",
                                         "Load",
                                         "Saved",
                                         "SaveFailed",
                                         "Loaded",
                                         "LoadFailed",
                                         "Resized",
                                         "KeyZoom",
                                         "KeyPan",
                                         "Quit",
                                         "AddText",
                                         "ToggleShaderVisibility",
                                         "CreateGoal",
                                         "OpenStorePage"};
// Adding an alternative to DemoMessage without naming it here fails the build instead of letting
// steps_of read past the array. A reordering is not caught and would only make the expected step
// names read wrong.
static_assert(std::size(message_names) == std::variant_size_v<DemoMessage>);

// A task as a list of its steps: "Done <message>", "Perform", "Blocking", "Windowed",
// "Fullscreen" or "Exit".
std::vector<std::string> steps_of(const Task& task) {
  // Names are pushed in the order of the task's steps, so an expected list pins the order of steps
  // as well as their kinds.
  std::vector<std::string> names;
  for (const Task::Step& step : task.steps()) {
    if (auto* done = std::get_if<Task::Done>(&step)) {
      // A Done step carries a message, and its variant index picks the name: a Done holding
      // ShaderChanged (index 5) reads "Done ShaderChanged".
      names.push_back(std::string("Done ") + message_names[done->message.index()]);
    } else if (std::holds_alternative<Task::Perform>(step)) {
      names.push_back("Perform");
    } else if (std::holds_alternative<Task::Blocking>(step)) {
      names.push_back("Blocking");
    } else if (auto* mode = std::get_if<Task::SetWindowMode>(&step)) {
      names.push_back(mode->mode == ui::WindowMode::Fullscreen ? "Fullscreen" : "Windowed");
    } else {
      // Any step that is none of the four kinds tested above is named "Exit", so a new kind of
      // step would also print as "Exit".
      names.push_back("Exit");
    }
  }
  return names;
}

// The same value goes into pointer_at's graph_to_ndc call, PointerMoved's aspect and
// PrimaryReleased, so every event in a case is mapped with one aspect.
constexpr float aspect = 0.5f;  // of the canvas the pointer events come from
// The cases expect 10.1 s to key as Keyframe 40 and Keyframe 40 to show at 10 s. That fits a
// quarter-second tick: 10.1 × 4 = 40.4 lands in tick 40.
constexpr Duration at_10_1 = Duration::from_millis(10'100);

// Member order matters here. Each reference is initialised from booted, so booted must stay
// declared first.
struct App {
  testing::Booted booted = boot(four_node_script());
  Demo& demo = booted.demo;
  audio::testing::TestPlayer& player = *booted.player;
  AnimatedGraph& script = demo.animated_editor.animation;
  NodeEditor& editor = demo.animated_editor.editor;

  // The task is returned without running it, so cases compare its steps instead of its effects.
  Task send(DemoMessage m) { return demo.update(std::move(m)); }
  // Plays from t for one frame, its follow-up included.
  void play_at(Duration t) {
    // The clock is set before play so the Tick below sees t. Each follow-up step is run by
    // run_step and its message sent back, so a Done ShaderChanged from the Tick reaches update
    // too.
    player.set_position(t);
    player.play();
    Task follow_up = send(message::Tick{});
    for (Task::Step& step : follow_up.steps()) send(testing::run_step(step));
  }
  // The graph point goes through the editor's current pan and zoom, so a case that moves the view
  // before sending still aims at the same graph point.
  DemoMessage pointer_at(Vec2 graph) const {
    const Vec2 ndc = graph_to_ndc(graph, editor.pan, editor.zoom, aspect);
    return message::EditorEvent{
        PointerMoved{true, {(ndc.x + 1.0f) / aspect, ndc.y - 1.0f}, aspect}};
  }
  // Reads from the animated script's source, where the drag cases expect their edits as keyframed
  // fields and movements.
  const AnimatedNode& script_node(NodeIndex n) const { return *script.source.node_weight(n); }
};

// The four-node script: the output 0 at (4, 0), the Add 1 at (-4, 0) with the literal bubble of
// its socket 0 at (-5.5, 0.25), the x input 2, the Multiply 3.
constexpr NodeIndex add_node = 1;
constexpr Vec2 add_bubble{-5.5f, 0.25f};
// A point on the Add node's body, away from its bubble, so a press there grabs the node. A drag by
// (1, 2) moves it from (-4, 0) to the keyed (-3, 2).
constexpr Vec2 add_body{-3.75f, 0.0f};

// Carries no position; the editor uses the last PointerMoved for it.
DemoMessage press() { return message::EditorEvent{PrimaryPressed{}}; }
// The release carries the aspect that pointer_at's events were built with.
DemoMessage release() { return message::EditorEvent{PrimaryReleased{aspect}}; }

// One message and the steps of the task it returns.
struct Send {
  // Built from the App at send time, so it can read state such as pan, zoom or precompute_serial
  // as the earlier sends left it.
  std::function<DemoMessage(App&)> message;
  // Expected names as produced by steps_of, in order; an empty list means update returned an empty
  // task.
  std::vector<std::string> task;
};
// Captures the message by value, so each call returns its own copy.
template <class M>
std::function<DemoMessage(App&)> just(M m) {
  return [m](App&) -> DemoMessage { return m; };
}

struct UpdateCase {
  // Also used as the parameterised test's name, so it must be unique and made only of letters,
  // digits and underscores.
  std::string name;
  // Runs before standard output is captured, so anything it prints is not checked.
  std::function<void(App&)> arrange = {};
  std::vector<Send> sends;
  // Runs after capture ends, so its own sends may print freely.
  std::function<void(App&)> check = {};
  // A trailing "*" makes this a prefix to match, for output whose tail varies, such as a shader
  // compiler's message.
  std::string printed = "";  // standard output of the sends
};
// A case reads as its name in the test's report.
void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }

class UpdateArms : public gpu::testing::GpuTest,
                   public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateArms, Apply) {
  const UpdateCase& c = GetParam();
  App app;
  if (c.arrange) c.arrange(app);
  ::testing::internal::CaptureStdout();
  for (std::size_t i = 0; i < c.sends.size(); ++i) {
    // Each message is built against the App as the previous sends left it.
    Task task = app.send(c.sends[i].message(app));
    EXPECT_EQ(steps_of(task), c.sends[i].task) << "send " << i;
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // Only the part before the "*" is compared, as a prefix of the output.
  if (c.printed.ends_with("*")) {
    EXPECT_TRUE(printed.starts_with(c.printed.substr(0, c.printed.size() - 1))) << printed;
  } else {
    EXPECT_EQ(printed, c.printed);
  }
  if (c.check) c.check(app);
}

// No steps expected.
const std::vector<std::string> none;
// A playing Tick or a literal drag asks for the literals to be copied again.
const std::vector<std::string> refresh{"Done RefreshLiterals"};
// A change to the graph asks for the shader to be swapped and then precomputation to be performed.
const std::vector<std::string> resimulate{"Done ShaderChanged", "Perform"};

// A script that differs from the four-node one: a Sin node joins it at tick 30, and one text.
AnimatedGraph five_node_script() {
  // Differs from the four-node script in a node and a text, so the Loaded case can see both
  // arrive. The new Sin node becomes node 4, which the check looks up.
  AnimatedGraph script = four_node_script();
  AnimatedNode sin;
  sin.function = ShaderFunction::Sin;
  sin.visible = Interval::infinite(Keyframe{30});
  sin.movements.tree[Keyframe{30}] = {-8, 2};
  sin.fields.emplace_back();
  sin.fields.back().tree[Keyframe{30}] = 0.0f;
  script.source.add_node(std::move(sin));
  // Appears at tick 8 and disappears at tick 12, so a load produces exactly one timed text.
  script.texts.push_back(
      AnimatedText{Keyframe{8}, Keyframe{12}, "loaded", {10, 10}, TextColour::Black, false, false});
  return script;
}

// Each entry names one arm and what its task and state should look like afterwards.
const UpdateCase update_cases[] = {
    {.name = "TickWhilePausedChangesNothing",
     .arrange = [](App& a) { a.player.set_position(at_10_1); },
     .sends = {{just(message::Tick{}), none}},
     .check =
         [](App& a) {
           // Paused, the Tick copies nothing from the player's 10.1 s: the playback time, the
           // scene's time, its literals and the shader text all stay empty or zero.
           EXPECT_EQ(a.demo.animated_editor.playback_time, Duration::zero());
           EXPECT_EQ(a.demo.scene.uniforms.time, 0.0f);
           EXPECT_TRUE(a.demo.scene.literals.empty());
           EXPECT_TRUE(a.demo.shader_text.text().empty());
         }},
    {.name = "TheFirstTickBringsTheShader",
     .arrange =
         [](App& a) {
           // Unlike a later Tick, this first one returns only Done ShaderChanged, with no
           // RefreshLiterals.
           a.player.play();
           a.player.set_position(at_10_1);
         },
     .sends = {{just(message::Tick{}), {"Done ShaderChanged"}}},
     .check = [](App& a) { EXPECT_EQ(a.demo.animated_editor.playback_time, at_10_1); }},
    {.name = "TickWhilePlayingAdvancesTheEditorAndRefreshesTheLiterals",
     .arrange =
         [](App& a) {
           // play_at(10 s) runs a frame with its follow-up first, so the Tick at 10.1 s below is
           // not the first one.
           a.play_at(Duration::from_secs(10));
           a.player.set_position(at_10_1);
           a.editor.menu = {ShaderFunction::Cube};
           // At 10.1 s only the goal at 9 s has been reached, so the menu becomes {Sin} and loses
           // Cube; Abs, due at 11 s, stays locked.
           a.demo.goals = {GoalState{ShaderFunction::Sin, Duration::from_secs(9), {0, 0}},
                           GoalState{ShaderFunction::Abs, Duration::from_secs(11), {0, 0}}};
         },
     .sends = {{just(message::Tick{}), refresh}},
     .check =
         [](App& a) {
           EXPECT_EQ(a.demo.animated_editor.playback_time, at_10_1);
           EXPECT_EQ(a.editor.menu, std::set<ShaderFunction>{ShaderFunction::Sin})
               << "the kinds the goals reached by then unlock";
         }},
    {.name = "RefreshLiteralsCopiesTheLiteralsAndTheSceneInputsOfThePosition",
     .arrange = [](App& a) { a.player.set_position(Duration::from_secs(27)); },
     .sends = {{just(message::RefreshLiterals{}), none}},
     .check =
         [](App& a) {
           // Read straight from the position of 27 s, without any Tick.
           EXPECT_EQ(a.demo.scene.literals, (std::vector<float>{0, 0.25f, 0.5f, 1, 1}));
           EXPECT_EQ(a.demo.scene.uniforms.time, 27.0f);
           EXPECT_FLOAT_EQ(a.demo.scene.uniforms.quadtree, 0.5f * 0.3f)
               << "half faded in, dimmed past the end of the track";
         }},
    {.name = "TogglePauseAfterTheTrackEndedRestartsFromZero",
     .arrange =
         [](App& a) {
           // Finishing at 1.9 s plays the track out, so the next TogglePause must queue the song
           // again from zero.
           a.send(message::Begin{});
           a.player.set_position(Duration::from_millis(1900));
           a.player.finish();
         },
     .sends = {{just(message::TogglePause{}), {"Done ShaderChanged"}},
               {just(message::TogglePause{}), none}},
     .check =
         [](App& a) {
           EXPECT_FALSE(a.player.is_paused());
           // The boot queued one copy; restarting after the end appends a second.
           EXPECT_EQ(a.player.appended(), 2u) << "a fresh copy of the song";
           EXPECT_EQ(a.player.position(), Duration::zero());
         }},
    {.name = "TogglePauseMidTrackPausesAndResumesTheSameSong",
     .arrange = [](App& a) { a.send(message::Begin{}); },
     .sends = {{just(message::TogglePause{}), refresh}, {just(message::TogglePause{}), none}},
     .check =
         [](App& a) {
           EXPECT_FALSE(a.player.is_paused());
           // Pausing and resuming mid-track keeps the one copy queued at boot.
           EXPECT_EQ(a.player.appended(), 1u);
         }},
    // The frame shown was played up to a frame before the track stopped; the pause shows the
    // stopped place, which the refreshes while paused use.
    {.name = "PausingAdvancesToThePlaceWhereTheTrackStopped",
     .arrange =
         [](App& a) {
           // Begin, a played frame at 10 s, and then the clock at 10.1 s, so the shown frame lags
           // where the track stops.
           a.send(message::Begin{});
           a.play_at(Duration::from_secs(10));
           a.player.set_position(at_10_1);
         },
     .sends = {{just(message::TogglePause{}), refresh},
               {just(message::RefreshLiterals{}), none},
               {just(message::Resized{1280, 720}), none}},
     .check =
         [](App& a) {
           EXPECT_TRUE(a.player.is_paused());
           EXPECT_EQ(a.demo.animated_editor.playback_time, at_10_1);
           // Neither the RefreshLiterals nor the Resized sent after pausing moves the time back to
           // the shown frame.
           EXPECT_EQ(a.demo.scene.uniforms.time, 10.1f);
         }},
    {.name = "TogglePauseBeforeBeginLeavesTheTrackWaiting",
     .sends = {{just(message::TogglePause{}), none}, {just(message::Tick{}), none}},
     .check =
         [](App& a) {
           // Without Begin the track stays paused even through a Tick, and nothing is appended.
           EXPECT_TRUE(a.player.is_paused()) << "the title screen holds the track";
           EXPECT_FALSE(a.demo.started);
           EXPECT_EQ(a.player.appended(), 1u);
         }},
    {.name = "BeginPlaysTheQueuedSong",
     .sends = {{just(message::Begin{}), none}},
     .check =
         [](App& a) {
           EXPECT_TRUE(a.demo.started);
           EXPECT_FALSE(a.player.is_paused());
           EXPECT_EQ(a.player.appended(), 1u) << "the song queued at boot";
         }},
    {.name = "BeginAfterTheQueuedSongPlayedOutQueuesItAgain",
     .arrange =
         [](App& a) {
           // The queued song has played out before Begin.
           a.player.set_position(Duration::from_millis(1900));
           a.player.finish();
         },
     .sends = {{just(message::Begin{}), none}},
     .check =
         [](App& a) {
           EXPECT_TRUE(a.demo.started);
           EXPECT_FALSE(a.player.is_paused());
           // Begin queues a second copy and starts it from zero.
           EXPECT_EQ(a.player.appended(), 2u);
           EXPECT_EQ(a.player.position(), Duration::zero());
         }},
    {.name = "EditorEventWhilePlayingIsDropped",
     .arrange = [](App& a) { a.send(message::Begin{}); },
     .sends = {{[](App& a) { return a.pointer_at(add_bubble); }, none}},
     .check =
         [](App& a) {
           // The editor keeps its default pointer and no interaction starts, because playing drops
           // editor events.
           EXPECT_EQ(a.editor.pointer, Vec2{});
           EXPECT_EQ(a.editor.interaction, InteractionState(NoInteraction{}));
         }},
    {.name = "LiteralDragRefreshesPerMoveAndPrecomputesAtTheRelease",
     .sends = {{[](App& a) { return a.pointer_at(add_bubble); }, none},
               {just(press()), none},
               {[](App& a) {
                  // The first move after the press drags the literal by 0.25 and asks for a
                  // refresh; precomputation waits for the release.
                  return a.pointer_at(add_bubble + Vec2{0.25f, 0});
                },
                refresh},
               {[](App& a) {
                  // The last move ends (0.5, 1) from the bubble. The check expects the literal
                  // keyed at 0.75 at Keyframe 0.
                  return a.pointer_at(add_bubble + Vec2{0.5f, 1});
                },
                refresh},
               {just(release()), {"Done RefreshLiterals", "Perform"}}},
     .check =
         [](App& a) {
           EXPECT_NEAR(a.script_node(add_node).fields[0].tree.at(Keyframe{0}), 0.75f, 1e-5f);
           a.send(message::RefreshLiterals{});
           // After a refresh the scene's literal at index 1 carries the dragged value.
           EXPECT_NEAR(a.demo.scene.literals.at(1), 0.75f, 1e-5f);
         }},
    {.name = "DraggingANodeRecordsTheMoveWithoutATask",
     .sends = {{[](App& a) { return a.pointer_at(add_body); }, none},
               {just(press()), none},
               {[](App& a) {
                  return a.pointer_at(add_body + Vec2{1, 2});
                },
                none},
               {just(release()), none}},
     .check =
         [](App& a) {
           // A node drag keys the node's movement at Keyframe 0 and returns no task for any of the
           // four sends.
           const Vec2 at = a.script_node(add_node).movements.tree.at(Keyframe{0});
           EXPECT_NEAR(at.x, -3.0f, 1e-4f);
           EXPECT_NEAR(at.y, 2.0f, 1e-4f);
         }},
    {.name = "DeletingANodeRecompilesAndResimulates",
     .sends = {{[](App& a) { return a.pointer_at(add_body); }, none},
               {just(message::EditorEvent{DeletePressed{}}), resimulate}},
     .check = [](App& a) { EXPECT_FALSE(a.editor.graph.graph.contains_node(add_node)); }},
    {.name = "PrecomputedReplacesTheResultsAndMakesReady",
     .sends = {{[](App& a) -> DemoMessage {
                  // A result with one walker, a camera path of two points and one goal, for the
                  // check to count.
                  Precomputation p;
                  Walker w;
                  w.character.size = 0.5f;
                  p.walkers = {w};
                  p.camera_path = {{1, 2}, {3, 4}};
                  p.goals = {GoalState{ShaderFunction::Sin, Duration::zero(), {5, 6}}};
                  // Stamped with the demo's current precompute_serial, so the result answers the
                  // latest request.
                  return message::Precomputed{p, nullptr, a.demo.precompute_serial};
                },
                none}},
     .check =
         [](App& a) {
           // Accepting the result makes the demo ready and refreshes the scene, which picks up the
           // walker's size 0.5.
           EXPECT_TRUE(a.demo.ready);
           EXPECT_EQ(a.demo.walkers.size(), 1u);
           EXPECT_EQ(a.demo.camera_path.size(), 2u);
           EXPECT_EQ(a.demo.scene.uniforms.character_size, 0.5f) << "the scene was refreshed";
           EXPECT_EQ(a.demo.scene.goal_instances.size(), 1u);
         }},
    {.name = "ShaderChangedShowsTheTextAndSwapsTheShader",
     .arrange = [](App& a) { a.player.set_position(at_10_1); },
     .sends = {{[](App& a) -> DemoMessage {
                  // Code compiled from the editor's own graph, so it should build and be swapped
                  // in.
                  return message::ShaderChanged{compile_graph(a.editor.graph).shader};
                },
                none}},
     .check =
         [](App& a) {
           // A working shader bumps the fragment shader's generation from 0 to 1, and the scene is
           // refreshed at 10.1 s with the script's 5 literals.
           EXPECT_EQ(a.demo.scene.frag_shader.version.generation, 1u);
           EXPECT_NE(a.demo.shader_text.text().find("fn fs_main"), std::string::npos);
           EXPECT_EQ(a.demo.scene.uniforms.time, 10.1f);
           EXPECT_EQ(a.demo.scene.literals.size(), 5u);
         }},
    {.name = "ShaderChangedWithBadCodeKeepsTheShaderAndShowsTheText",
     .sends = {{just(message::ShaderChanged{"fn broken("}), none}},
     .check =
         [](App& a) {
           // A shader that fails to build leaves generation 0 but still shows its text. The error
           // is printed, and its details are matched only by prefix.
           EXPECT_EQ(a.demo.scene.frag_shader.version.generation, 0u);
           EXPECT_EQ(a.demo.shader_text.text(), "fn broken(");
         },
     .printed = "Shader compilation error: *"},
    {.name = "ResizedWiderThan16To9KeepsTheHeight",
     .sends = {{just(message::Resized{3840, 1080}), none}},
     .check =
         [](App& a) {
           // 3840 / 1080 is wider than 16:9, so the height stays at 1080 and the width becomes
           // floor(16 / 9 × 1080) = 1920.
           EXPECT_EQ(a.demo.scene.scene_buffer_size, (scene::SceneBufferSize{1920, 1080}));
           EXPECT_EQ(a.demo.scene.uniforms.aspect_ratio, 1920.0f / 1080.0f);
         }},
    {.name = "ResizedSquareKeepsTheWidth",
     .sends = {{just(message::Resized{1000, 1000}), none}},
     .check =
         [](App& a) {
           // A square is narrower than 16:9, so the width stays at 1000 and the height becomes
           // 1000 × 0.5625 = 562.5, truncated to 562.
           EXPECT_EQ(a.demo.scene.scene_buffer_size, (scene::SceneBufferSize{1000, 562}));
         }},
    {.name = "ResizedToNothingIsNothing",
     .sends = {{just(message::Resized{0, 0}), none}},
     .check =
         [](App& a) {
           // A zero-sized window gives a zero buffer.
           EXPECT_EQ(a.demo.scene.scene_buffer_size, (scene::SceneBufferSize{0, 0}));
         }},
    {.name = "ToggleShaderVisibilityTwiceInOneTickInsertsTheSameValue",
     .arrange =
         [](App& a) {
           // The clock moves on to 20 s after the frame at 10.1 s, but the key goes to the
           // editor's tick 40, not tick 80.
           a.script.shader_visibility_history.tree[Keyframe{0}] = true;
           a.play_at(at_10_1);
           a.player.set_position(Duration::from_secs(20));  // the key is the editor's tick
         },
     .sends = {{just(message::ToggleShaderVisibility{}), none},
               {just(message::ToggleShaderVisibility{}), none}},
     .check =
         [](App& a) {
           // Both toggles in tick 40 write the same value there, false, the opposite of the true
           // keyed at 0.
           EXPECT_EQ(a.script.shader_visibility_history.tree,
                     (std::map<Keyframe, bool>{{Keyframe{0}, true}, {Keyframe{40}, false}}));
         }},
    {.name = "ToggleShaderVisibilityWithNoHistoryShowsTheText",
     .sends = {{just(message::ToggleShaderVisibility{}), none}},
     .check =
         [](App& a) {
           // With no history, the first toggle keys true at Keyframe 0.
           EXPECT_EQ(a.script.shader_visibility_history.tree,
                     (std::map<Keyframe, bool>{{Keyframe{0}, true}}));
         }},
    {.name = "KeyZoomAt10_1sWritesKey40",
     .arrange =
         [](App& a) {
           // The script already holds a zoom of 10 at Keyframe 0, which the new key must leave in
           // place.
           a.play_at(at_10_1);
           a.player.set_position(Duration::from_secs(20));  // the key is the editor's tick
           a.editor.zoom = 7.0f;
         },
     .sends = {{just(message::KeyZoom{}), none}},
     .check =
         [](App& a) {
           EXPECT_EQ(a.script.zoom_history.tree,
                     (std::map<Keyframe, float>{{Keyframe{0}, 10.0f}, {Keyframe{40}, 7.0f}}));
         }},
    {.name = "KeyPanAt10_1sWritesKey40",
     .arrange =
         [](App& a) {
           a.play_at(at_10_1);
           a.editor.pan = {0.5f, -0.25f};
         },
     .sends = {{just(message::KeyPan{}), none}},
     .check =
         [](App& a) {
           // Pan is keyed at tick 40 as well, from the editor's current pan.
           EXPECT_EQ(a.script.pan_history.tree.at(Keyframe{40}), (Vec2{0.5f, -0.25f}));
         }},
    {.name = "AddTextAt10_1sAppearsAt40AndDisappearsAt60",
     .arrange = [](App& a) { a.player.set_position(at_10_1); },
     .sends = {{just(message::AddText{{100, 50}}), none}},
     .check =
         [](App& a) {
           // A text added at tick 40 lasts 20 ticks, to 60, and starts with placeholder content in
           // white at the given frame point.
           EXPECT_EQ(a.script.texts, (std::vector<AnimatedText>{{Keyframe{40},
                                                                 Keyframe{60},
                                                                 "PLACEHOLDER",
                                                                 {100, 50},
                                                                 TextColour::White,
                                                                 false,
                                                                 false}}));
           ASSERT_EQ(a.demo.animated_editor.timed_texts.size(), 1u);
           // The timed copy turns ticks into times: 40 becomes 10 s and 60 becomes 15 s.
           EXPECT_EQ(a.demo.animated_editor.timed_texts[0].appear, Duration::from_secs(10));
           EXPECT_EQ(a.demo.animated_editor.timed_texts[0].disappear, Duration::from_secs(15));
         }},
    {.name = "CreateGoalLandsUnderThePointer",
     .arrange =
         [](App& a) {
           // The goal lands at camera (2, 3) plus pointer (0.5, 0.5), that is (2.5, 3.5), as the
           // printed line also shows.
           a.demo.scene.uniforms.camera_position = {2, 3};
         },
     .sends = {{just(message::CreateGoal{{0.5f, 0.5f}}), {"Perform"}}},
     .check =
         [](App& a) {
           EXPECT_EQ(a.script.goals,
                     (std::vector<GoalUnlock>{{{2.5f, 3.5f}, ShaderFunction::InputX}}));
         },
     .printed = "Creating goal at [2.5, 3.5]\n"},
    {.name = "LoadedKeepsThePlaybackTime",
     .arrange = [](App& a) { a.play_at(at_10_1); },
     .sends = {{just(message::Loaded{Box<AnimatedGraph>(five_node_script())}), resimulate}},
     .check =
         [](App& a) {
           // Loading replaces the script but not the clock, so the editor rebuilds the loaded
           // graph at 10.1 s, where the Sin node keyed at tick 30 is already visible.
           EXPECT_EQ(a.demo.animated_editor.playback_time, at_10_1);
           EXPECT_EQ(a.script, five_node_script());
           const EditorNode* sin = a.editor.graph.graph.node_weight(4);
           ASSERT_NE(sin, nullptr) << "the loaded graph at 10.1 s";
           EXPECT_EQ(sin->function, ShaderFunction::Sin);
           ASSERT_EQ(a.demo.animated_editor.timed_texts.size(), 1u);
           EXPECT_EQ(a.demo.animated_editor.timed_texts[0].content, "loaded");
         }},
    {.name = "LoadFailedChangesNothing",
     .sends = {{just(message::LoadFailed{}), none}},
     .check = [](App& a) { EXPECT_EQ(a.script, four_node_script()); }},
    {.name = "SaveSerialisesTheScriptForTheSaveTask",
     .sends = {{just(message::Save{}), {"Blocking"}}},
     .printed = "Saving animation.\n"},
    {.name = "LoadStartsTheLoadTask", .sends = {{just(message::Load{}), {"Blocking"}}}},
    {.name = "SavedSaysSo",
     .sends = {{just(message::Saved{}), none}},
     .printed = "Saved successfully!\n"},
    {.name = "SaveFailedSaysWhy",
     .sends = {{just(message::SaveFailed{"Permission denied"}), none}},
     .printed = "Saving failed, error: Permission denied\n"},
    {.name = "ToggleFullscreenSwitchesTheWindowMode",
     .sends = {{just(message::ToggleFullscreen{}), {"Windowed"}},
               {just(message::ToggleFullscreen{}), {"Fullscreen"}}},
     .check = [](App& a) { EXPECT_TRUE(a.demo.fullscreen); }},
    {.name = "QuitExits", .sends = {{just(message::Quit{}), {"Exit"}}}},
};

// Each case's own name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Demo, UpdateArms, ::testing::ValuesIn(update_cases),
                         [](const auto& info) { return info.param.name; });

TEST(KeyMap, KeysAnywhereInTheWindow) {
  struct Case {
    ui::Key key;
    std::optional<std::size_t> message;  // the DemoMessage alternative
  };
  // Indices follow message_names: Space is TogglePause (0), Escape Quit (17), F5 Save (8), F6 Load
  // (9), F11 ToggleFullscreen (7), "s" ToggleShaderVisibility (19), "q" KeyZoom (15), "e" KeyPan
  // (16). Capital "S" maps to nothing, so character keys are matched with their case.
  const Case cases[] = {
      {ui::Key::of(ui::NamedKey::Space), 0},
      {ui::Key::of(ui::NamedKey::Escape), 17},
      {ui::Key::of(ui::NamedKey::F5), 8},
      {ui::Key::of(ui::NamedKey::F6), 9},
      {ui::Key::of(ui::NamedKey::F11), 7},
      {ui::Key::of("s"), 19},
      {ui::Key::of("q"), 15},
      {ui::Key::of("e"), 16},
      {ui::Key::of("S"), std::nullopt},
      {ui::Key::of("x"), std::nullopt},
      {ui::Key::of(ui::NamedKey::F1), std::nullopt},
      {ui::Key::of(ui::NamedKey::Shift), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<DemoMessage> m = key_message(ui::KeyPressed{c.key, "", {}, false});
    // Only the alternative is compared, not the message's contents; a key with no message must
    // give an empty optional.
    EXPECT_EQ(m ? std::optional(m->index()) : std::nullopt, c.message)
        << (c.key.named ? "named key" : c.key.character);
  }
}

}  // namespace
}  // namespace glint::demo
