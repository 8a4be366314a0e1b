#include <spdlog/cfg/env.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "demo/demo.hpp"
#include "demo/settings.hpp"
#include "platform/ui/run.hpp"

int main() {
  using namespace glint;
  // The level filter comes from SPDLOG_LEVEL; the toolkit and the GPU platform log through it.
  spdlog::cfg::load_env_levels();

  ui::Application<demo::Demo, demo::DemoMessage> application{
      .name = "glintmoor",
      .boot =
          [](std::shared_ptr<const gpu::Context> gpu) {
            return demo::Demo::create(std::move(gpu), demo::production_assets());
          },
      .update = [](demo::Demo& state,
                   demo::DemoMessage message) { return state.update(std::move(message)); },
      .view = [](const demo::Demo& state) { return state.view(); },
      .subscription = demo::Demo::subscription,
  };
  auto ran = ui::run(std::move(application), demo::application_settings(), demo::window_settings());
  if (!ran) {
    std::fprintf(stderr, "Error: %s\n", ran.error().c_str());
    return 1;
  }
  return 0;
}
