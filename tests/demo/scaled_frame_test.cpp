// The real program on a private X server whose screen is GLINT_SCREEN ("<width>x<height>"),
// driven by X input events (xdotool): the production is laid out in a frame of 1920 x 1080
// pixels shown scaled to the letterbox, so a script's text stands where its author put it in that
// frame, and "t" keys a text at the pointer's place in it, whatever the screen's size.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "nodes/script/script_reader.hpp"
#include "program_run.hpp"
#include "support/temporary_folder.hpp"
#include "x_screen.hpp"

namespace glint::demo {
namespace {

using testing::xdotool;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using glint::testing::read_file;

// The screen's letterbox: where a point of the 1920 x 1080 frame lands.
struct Letterbox {
  float x0, y0, scale;
  Letterbox(float w, float h) {
    const float fw = w / h > 16.0f / 9.0f ? std::floor(16.0f / 9.0f * h) : w;
    const float fh = w / h > 16.0f / 9.0f ? h : std::floor(0.5625f * w);
    x0 = (w - fw) / 2;
    y0 = (h - fh) / 2;
    scale = fh / 1080.0f;
  }
  float x(float frame_x) const { return x0 + scale * frame_x; }
  float y(float frame_y) const { return y0 + scale * frame_y; }
};

// The box of the pixels that differ between two screenshots inside a region of the screen.
struct Change {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
Change change(const gpu::Image& a, const gpu::Image& b, int x0, int y0, int x1, int y1) {
  Change c;
  for (int y = std::max(y0, 0); y < std::min(y1, int(a.height)); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, int(a.width)); ++x) {
      const auto p = a.pixel(unsigned(x), unsigned(y)), q = b.pixel(unsigned(x), unsigned(y));
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(p[k]) - int(q[k])));
      if (d < 60) continue;
      ++c.count;
      c.left = std::min(c.left, x);
      c.top = std::min(c.top, y);
      c.right = std::max(c.right, x + 1);
      c.bottom = std::max(c.bottom, y + 1);
    }
  }
  return c;
}

// The screen once a region of it has stopped changing: two screenshots half a second apart are
// the same there (a slow build may still be drawing what a load brought; elsewhere a text being
// typed changes its scrambled letters in every frame, even while paused).
template <class Region>
gpu::Image settled(const testing::XScreen& screen, Region changes_between) {
  gpu::Image last = screen.grab();
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(500ms);
    gpu::Image now = screen.grab();
    if (changes_between(last, now).count == 0) return now;
    last = std::move(now);
  }
  ADD_FAILURE() << "the screen did not settle";
  return last;
}

TEST(ScaledFrame, AScriptsTextAndAKeyedTextStandInTheFrameWhereTheyWerePut) {
  testing::XScreen screen;
  ASSERT_TRUE(screen.is_open()) << "runs under xvfb-run";
  const char* size = std::getenv("GLINT_SCREEN");
  ASSERT_NE(size, nullptr) << "GLINT_SCREEN names the X screen's size";
  ASSERT_EQ(std::to_string(screen.width()) + "x" + std::to_string(screen.height()), size);
  const Letterbox box(float(screen.width()), float(screen.height()));
  testing::TemporaryFolder folder("glintmoor-scaled");
  testing::Program program(GLINT_PROGRAM, folder.path);

  const auto title = testing::wait_for_screen(screen, 60s, [](const gpu::Image& shot) {
    return testing::region_of(shot, testing::title_background).pixels >
           int(shot.width * shot.height / 2);
  });
  ASSERT_TRUE(title) << "the title screen\n" << program.err();
  // The window took the pointer to its centre, over "begin", when it went fullscreen.
  xdotool("mousemove 1 1");
  const auto offered = testing::wait_for_screen(screen, 120s, [](const gpu::Image& shot) {
    return testing::region_of(shot, testing::begin_colour).pixels > 200;
  });
  ASSERT_TRUE(offered) << "\"begin\" once the walkers are ready\n" << program.err();
  const testing::Region begin = testing::region_of(*offered, testing::begin_colour);
  xdotool("mousemove " + std::to_string(begin.centre_x()) + " " + std::to_string(begin.centre_y()) +
          " click 1");
  // Into the scene, then paused: the picture stands still. The embedded script loaded as it is
  // shows what the one with a text more is compared with.
  std::this_thread::sleep_for(28s);
  xdotool("mousemove 0 0 key space");
  // Where the text goes, and room around it.
  const auto around_text = [&](const gpu::Image& a, const gpu::Image& b) {
    return change(a, b, int(box.x(560)), int(box.y(360)), int(box.x(1100)), int(box.y(480)));
  };
  std::string script = read_file(GLINT_SCRIPT);
  { std::ofstream(folder.path / "save.ron") << script; }
  xdotool("sleep 1 key F6");
  std::this_thread::sleep_for(3s);
  const gpu::Image before = settled(screen, around_text);

  // The embedded script with one more text, from the start on, at (600, 400) of the frame.
  const std::size_t texts = script.find("texts: [");
  ASSERT_NE(texts, std::string::npos);
  script.insert(texts + 8,
                "(appear: (0), disappear: (4000), content: \"AUTHORED HERE\", "
                "position: (600.0, 400.0), colour: White, background: false, title_font: "
                "false),");
  { std::ofstream(folder.path / "save.ron") << script; }
  xdotool("key F6");
  ASSERT_TRUE(testing::wait_for_screen(screen, 30s, [&](const gpu::Image& shot) {
    return around_text(before, shot).count > 50;
  })) << "the loaded text shows";
  const gpu::Image after = settled(screen, around_text);
  testing::keep(after, "scaled-" + std::string(size) + ".png");

  // The text's ink begins just right of and below its corner and is as long as its 13
  // characters at 35 frame pixels (about 0.5 of the size each), scaled.
  const Change text = around_text(before, after);
  EXPECT_GE(text.left, box.x(600) - 1);
  EXPECT_LE(text.left, box.x(608));
  EXPECT_GE(text.top, box.y(400) - 1);
  EXPECT_LE(text.top, box.y(420));
  const float frame_width = float(text.right - text.left) / box.scale;
  EXPECT_GT(frame_width, 13 * 35 * 0.4f);
  EXPECT_LT(frame_width, 13 * 35 * 0.6f);
  const float frame_height = float(text.bottom - text.top) / box.scale;
  EXPECT_LT(frame_height, 35 * 1.2f) << "one line";

  // "t" with the pointer at (1000, 700) of the frame keys a text there, in frame pixels.
  xdotool("mousemove " + std::to_string(std::lround(box.x(1000))) + " " +
          std::to_string(std::lround(box.y(700))) + " sleep 0.5 key t sleep 0.5 key F5");
  ASSERT_TRUE(program.wait_for_output("Saved successfully!\n", 60s)) << program.out();
  auto saved = parse_animation(read_file(folder.path / "save.ron"));
  ASSERT_TRUE(saved) << saved.error().to_string();
  const auto keyed = std::find_if(saved->texts.begin(), saved->texts.end(),
                                  [](const AnimatedText& t) { return t.content == "PLACEHOLDER"; });
  ASSERT_NE(keyed, saved->texts.end());
  EXPECT_NEAR(keyed->position.x, 1000.0f, 1.0f / box.scale);
  EXPECT_NEAR(keyed->position.y, 700.0f, 1.0f / box.scale);

  xdotool("key Escape");
  EXPECT_EQ(program.wait_exit(60s), 0) << program.err();
}

}  // namespace
}  // namespace glint::demo
