// The application's hooks in a real window under a private X server whose screen is
// GLINT_SCREEN ("<width>x<height>"): the window opens fullscreen at the screen's size, and the
// scene's render targets are the 16:9 fit of it from the first frame on, not the size the scene
// was booted with.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "demo/demo_application.hpp"
#include "demo/settings.hpp"
#include "demo_fixture.hpp"
#include "nodes/script/script_writer.hpp"
#include "platform/ui/run.hpp"

namespace glint::demo {
namespace {

TEST(FirstFrame, TheSceneHasTheFitOfTheWindowsSize) {
  const char* screen = std::getenv("GLINT_SCREEN");
  ASSERT_NE(screen, nullptr) << "GLINT_SCREEN names the X screen's size";
  unsigned screen_width = 0, screen_height = 0;
  ASSERT_EQ(std::sscanf(screen, "%ux%u", &screen_width, &screen_height), 2) << screen;

  testing::TestAssets assets = testing::test_assets(write_animation(testing::four_node_script()));
  ui::Application<Demo, DemoMessage> app = application(assets.assets);
  // The state, as the update sees it: the observer below reads it after each frame.
  const Demo* state = nullptr;
  app.update = [&state, update = app.update](Demo& demo, DemoMessage message) {
    state = &demo;
    return update(demo, std::move(message));
  };

  std::optional<ui::Size> window;
  std::optional<scene::SceneBufferSize> first, later;
  auto ran = ui::run(std::move(app), application_settings(), window_settings(),
                     [&](ui::Window& w, uint64_t frame) {
                       if (frame == 0) {
                         window = w.logical_size();
                         if (state != nullptr) first = state->scene.scene_buffer_size;
                       }
                       if (frame == 5) {
                         if (state != nullptr) later = state->scene.scene_buffer_size;
                         SDL_Event quit{};
                         quit.type = SDL_QUIT;
                         SDL_PushEvent(&quit);
                       }
                     });
  ASSERT_TRUE(ran) << ran.error();
  ASSERT_TRUE(window);
  EXPECT_EQ(*window, (ui::Size{float(screen_width), float(screen_height)}))
      << "fullscreen at the screen's size";
  const scene::SceneBufferSize fit = scene_size_for(window->width, window->height);
  ASSERT_TRUE(first) << "the update ran before the first frame";
  EXPECT_EQ(*first, fit) << first->width << " x " << first->height;
  ASSERT_TRUE(later);
  EXPECT_EQ(*later, fit);
}

}  // namespace
}  // namespace glint::demo
