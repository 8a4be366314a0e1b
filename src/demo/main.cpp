#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <memory>

#include "demo/demo_application.hpp"
#include "demo/settings.hpp"
#include "platform/ui/run.hpp"

int main() {
  using namespace glint;
  // The log goes to standard error, so that standard output holds only the program's own lines
  // (saves, loads, shader errors, goals). Its level filter comes from SPDLOG_LEVEL; the toolkit
  // and the GPU platform log through it.
  spdlog::set_default_logger(std::make_shared<spdlog::logger>(
      "", std::make_shared<spdlog::sinks::stderr_color_sink_mt>()));
  spdlog::cfg::load_env_levels();

  auto ran = ui::run(demo::application(demo::production_assets()), demo::application_settings(),
                     demo::window_settings());
  if (!ran) {
    std::fprintf(stderr, "Error: %s\n", ran.error().c_str());
    return 1;
  }
  return 0;
}
