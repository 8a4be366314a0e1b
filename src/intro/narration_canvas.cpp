#include "intro/narration_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "scene/timed_text_overlay.hpp"

namespace glint::intro {
namespace {

constexpr Duration ms(std::uint64_t n) { return Duration::from_millis(n); }

// Where the stretches of the narration begin.
constexpr Duration naming_start = ms(8'500);
constexpr Duration journey_start = ms(12'500);
constexpr Duration narration_end = ms(24'000);

// The typed names: one letter of the character's name every 0.2142857 s (in nanoseconds, as the
// 32-bit float it is divided by), one of the product name every 0.15 s.
constexpr Duration name_letter = Duration::from_nanos(214'285'712);
constexpr Duration product_letter = ms(150);
constexpr float name_size = 80.0f;
constexpr float product_size = 135.0f;

// A white narration line in the title font that never fades unless given a time to.
void line(ui::Frame& frame, Duration now, const char* content, Duration appear,
          std::optional<Duration> disappear, Vec2 position) {
  const TimedText text{.content = content,
                       .appear = appear,
                       .disappear = disappear,
                       .position = position,
                       .colour = {1.0f, 1.0f, 1.0f, 1.0f},
                       .background = false,
                       .title_font = true};
  scene::draw_timed_text(frame, now, text, frame.width(), 0.0f, true);
}

// A typed name: white text at `alpha` in the title font, at most the frame's width wide. Nothing
// is drawn while it is empty or fully transparent.
void typed(ui::Frame& frame, std::string content, float size, Vec2 position, float alpha) {
  if (content.empty() || !(alpha > 0.0f)) return;
  frame.fill_text(ui::CanvasText{.content = std::move(content),
                                 .position = {position.x, position.y},
                                 .color = {1.0f, 1.0f, 1.0f, alpha},
                                 .font = scene::title_font(),
                                 .size = size,
                                 .line_height = scene::timed_text::line_height,
                                 .max_width = frame.width()});
}

// The first floor(elapsed / per_letter) letters of the name, at most all of them.
std::string typed_prefix(std::string_view name, Duration elapsed, Duration per_letter) {
  const float letters = std::floor(ratio_f32(elapsed, per_letter));
  const std::size_t n = letters > 0.0f ? std::min(name.size(), std::size_t(letters)) : 0;
  return std::string(name.substr(0, n));
}

float fade(float x) { return std::pow(x, scene::timed_text::fade_exponent); }

// Stretch A: who the lifeform is.
void introduction(ui::Frame& frame, Duration t) {
  const float w = frame.width(), h = frame.height();
  line(frame, t, "you were not the first to create a digital lifeform.", ms(200), ms(5'000),
       {0.1f * w, 0.2f * h});
  line(frame, t, "but what does it matter?", ms(2'100), ms(5'200), {0.6f * w, 0.2f * h + 50.0f});
  line(frame, t, "this one is yours.", ms(6'000), ms(7'700), {0.4f * w, 0.7f * h});
}

// Stretch B: the question, and the name typed under it with a blinking cursor.
void naming(ui::Frame& frame, Duration u) {
  const float w = frame.width(), h = frame.height();
  line(frame, u, "give her a name?", Duration::zero(), std::nullopt, {0.3f * w, 0.65f * h - 40.0f});
  const Duration e = u - Duration::from_secs(1);
  std::string shown = typed_prefix(character_name, e, name_letter);
  if (std::fmod(u.as_secs_f32(), 1.0f) > 0.5f) shown += '|';
  typed(frame, std::move(shown), name_size, {0.38f * w, 0.65f * h},
        fade(std::min(1.0f, ratio_f32(e, ms(800)))));
}

// Stretch C: the question and the name fade, the journey is told, the product name is typed and
// fades, and the title shows.
void journey(ui::Frame& frame, Duration v) {
  const float w = frame.width(), h = frame.height();
  line(frame, v, "give her a name?", Duration::zero(), Duration::zero(),
       {0.3f * w, 0.65f * h - 40.0f});
  typed(frame, std::string(character_name), name_size, {0.38f * w, 0.65f * h},
        fade(1.0f - std::min(1.0f, ratio_f32(v, ms(800)))));
  line(frame, v, "you created zubbit to go where you cannot...", ms(2'500), ms(8'500),
       {0.1f * w, 0.7f * h - 60.0f});
  line(frame, v, "into the depths of computational space,", ms(4'000), ms(8'700),
       {0.13f * w, 0.7f * h - 30.0f});
  line(frame, v, "a strange realm that we call", ms(5'200), ms(8'900), {0.3f * w, 0.7f * h});
  const Duration d = v - ms(6'500);
  const Duration g = v - ms(10'000);
  typed(frame, typed_prefix(product_name, d, product_letter), product_size, {0.2f * w, 0.7f * h},
        fade(1.0f - std::min(1.0f, ratio_f32(g, ms(1'500)))));
  line(frame, v, "zubbit's journey // quarvel 2026", ms(7'700), ms(10'000), {0.22f * w, 0.83f * h});
}

}  // namespace

std::vector<ui::Geometry> draw_narration(ui::Context& ctx, Duration time, ui::Size size) {
  ui::Frame frame(ctx, size);
  if (time < naming_start) {
    introduction(frame, time);
  } else if (time < journey_start) {
    naming(frame, time - naming_start);
  } else if (time < narration_end) {
    journey(frame, time - journey_start);
  }
  std::vector<ui::Geometry> geometries;
  geometries.push_back(frame.into_geometry());
  return geometries;
}

}  // namespace glint::intro
