/*
 * Builds what the demo tests boot from: a small four-node script, boot assets over a test player,
 * a booted Demo, an application whose update reports its state, and a runner for a task's step.
 * test_assets keeps the script's text on the heap, so the BootAssets that refer to it stay valid
 * when the record moves. boot_text and boot both go through test_assets and then Demo::create on
 * the shared headless context.
 */
#include "demo_fixture.hpp"

#include "nodes/script/script_writer.hpp"
#include "nodes/support/still_script.hpp"
#include "platform/gpu/gpu_fixture.hpp"

namespace glint::demo::testing {

std::shared_ptr<const gpu::Context> headless_context() {
  return gpu::testing::shared_context_ptr();
}

AnimatedGraph four_node_script() {
  AnimatedGraph script;
  glint::testing::StillScript still(script);
  const NodeIndex out = still.node(ShaderFunction::Output, {4, 0}, {0});
  const NodeIndex sum = still.node(ShaderFunction::Add, {-4, 0}, {0.25f, 0.5f});
  const NodeIndex x = still.node(ShaderFunction::InputX, {-4, -3}, {});
  const NodeIndex product = still.node(ShaderFunction::Multiply, {0, 0}, {1, 1});
  still.link(sum, product, 0);
  still.link(x, product, 1);
  still.link(product, out, 0);
  script.output = out;
  script.pan_history.tree[Keyframe{0}] = {0, 0};
  script.zoom_history.tree[Keyframe{0}] = 10.0f;
  return script;
}

TestAssets test_assets(std::string script, std::span<const std::uint8_t> song) {
  auto text = std::make_unique<const std::string>(std::move(script));
  auto player = std::make_unique<audio::testing::TestPlayer>();
  audio::testing::TestPlayer* handle = player.get();
  // The player goes into a shared_ptr so the copyable lambda can hold it, while the raw handle
  // stays with the test for setting its clock.
  auto shared = std::make_shared<std::unique_ptr<audio::testing::TestPlayer>>(std::move(player));
  BootAssets assets{*text,
                    [shared, song]() -> Result<audio::Audio, std::string> {
                      // Moving out of *shared means only the first call gets the player; any later
                      // call passes an empty pointer.
                      return audio::Audio(std::move(*shared), song);
                    },
                    load_character_bind_positions()};
  return TestAssets{std::move(text), std::move(assets), handle};
}

Booted boot_text(std::string_view script, std::span<const std::uint8_t> song) {
  TestAssets test = test_assets(std::string(script), song);
  auto [demo, first] = Demo::create(headless_context(), test.assets);
  return Booted{std::move(demo), std::move(first), test.player};
}

Booted boot(const AnimatedGraph& script, std::span<const std::uint8_t> song) {
  return boot_text(write_animation(script), song);
}

ui::Application<Demo, DemoMessage> watched_application(const BootAssets& assets,
                                                       const Demo*& state) {
  ui::Application<Demo, DemoMessage> app = application(assets);
  // The original update is copied into the lambda, but `state` is taken by reference, so the
  // caller's pointer must outlive the application.
  app.update = [&state, update = app.update](Demo& demo, DemoMessage message) {
    state = &demo;
    return update(demo, std::move(message));
  };
  return app;
}

DemoMessage run_step(Task::Step& step) {
  if (auto* done = std::get_if<Task::Done>(&step)) return done->message;
  // The work gets a default stop_token, on which a stop is never requested, so it always runs to
  // its end here.
  if (auto* perform = std::get_if<Task::Perform>(&step)) return perform->work(std::stop_token{});
  if (auto* blocking = std::get_if<Task::Blocking>(&step)) return blocking->work();
  // A step of no known kind fails the test and yields LoadFailed so the caller still gets a
  // message.
  ADD_FAILURE() << "the step delivers no message";
  return message::LoadFailed{};
}

}  // namespace glint::demo::testing
