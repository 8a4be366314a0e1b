#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "demo/demo.hpp"
#include "demo/demo_application.hpp"
#include "nodes/script/animated_graph.hpp"
#include "test_player.hpp"
#include "tones.hpp"

namespace glint::demo::testing {

using audio::testing::tones;

// The headless context of the test binary.
std::shared_ptr<const gpu::Context> headless_context();

// A script of four nodes at tick 0: an Add of two unlinked literals (0.25 and 0.5) at (-4, 0)
// into a Multiply at (0, 0) by the x input at (-4, -3) into the output at (4, 0); pan (0, 0) and
// zoom 10 keyed at tick 0; no texts and no goals.
AnimatedGraph four_node_script();

// What the application boots from in a test: the script's text (kept here), a test player over
// `song` that boot opens as its sound track and whose clock the test sets, and the character's
// bind positions. The assets refer to the script, so they must not outlive this record.
struct TestAssets {
  std::unique_ptr<const std::string> script;
  BootAssets assets;
  audio::testing::TestPlayer* player;
};
TestAssets test_assets(std::string script, std::span<const std::uint8_t> song = tones());

// A booted application whose player the test drives.
struct Booted {
  Demo demo;
  Task first;  // the first precomputation
  audio::testing::TestPlayer* player;
};

// Boots from the script's text with a test player over `song`, on the headless context.
Booted boot(const AnimatedGraph& script, std::span<const std::uint8_t> song = tones());
Booted boot_text(std::string_view script, std::span<const std::uint8_t> song = tones());

// The application, its update telling `state` where the state is whenever it runs (for tests that
// watch it in a real window, where the runner owns it).
ui::Application<Demo, DemoMessage> watched_application(const BootAssets& assets,
                                                       const Demo*& state);

// The message of a task's step that runs on a worker (its work run here), or of a done step.
DemoMessage run_step(Task::Step& step);

}  // namespace glint::demo::testing
