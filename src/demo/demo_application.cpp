/*
 * Wires Demo into the UI toolkit's application record. boot moves the assets into its closure and
 * builds Demo from them. update, view and subscription forward to Demo's own members.
 */
#include "demo/demo_application.hpp"

#include <memory>
#include <utility>

namespace glint::demo {

ui::Application<Demo, DemoMessage> application(BootAssets assets) {
  return {
      .name = "glintmoor",
      .boot =
          [assets = std::move(assets)](std::shared_ptr<const gpu::Context> gpu) {
            return Demo::create(std::move(gpu), assets);
          },
      .update = [](Demo& state, DemoMessage message) { return state.update(std::move(message)); },
      .view = [](const Demo& state) { return state.view(); },
      .subscription = Demo::subscription,
  };
}

}  // namespace glint::demo
