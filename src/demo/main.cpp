#include <spdlog/cfg/env.h>

#include <cstdio>

#include "demo/demo_application.hpp"
#include "demo/settings.hpp"
#include "platform/ui/run.hpp"

int main() {
  using namespace glint;
  // The level filter comes from SPDLOG_LEVEL; the toolkit and the GPU platform log through it.
  spdlog::cfg::load_env_levels();

  auto ran = ui::run(demo::application(demo::production_assets()), demo::application_settings(),
                     demo::window_settings());
  if (!ran) {
    std::fprintf(stderr, "Error: %s\n", ran.error().c_str());
    return 1;
  }
  return 0;
}
