#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "core/duration.hpp"
#include "nodes/script/timed_text.hpp"
#include "platform/ui/widgets/canvas.hpp"

namespace glint::scene {

// The production's embedded fonts: Inconsolata Light (the default), Inconsolata Bold and the
// title font, Major Mono Display.
const ui::Font& light_font();
const ui::Font& bold_font();
const ui::Font& title_font();

// How a timed text looks and moves.
namespace timed_text {
inline constexpr float size = 35.0f;
inline constexpr float line_height = 1.2f;
// The height of a text for its backdrop is measured with this line height.
inline constexpr float measured_line_height = 1.3f;
// The whole text scrambles into view over this long from `appear`; typing starts after it.
inline constexpr Duration scramble_in = Duration::from_millis(400);
inline constexpr Duration per_character = Duration::from_millis(30);
inline constexpr Duration fade_out = Duration::from_millis(800);
inline constexpr float fade_exponent = 2.2f;
inline constexpr float backdrop_alpha = 0.8f;
}  // namespace timed_text

// Draws one timed text into the frame as it looks at time `now` (on the clock of its `appear` and
// `disappear`): nothing up to `appear`; then every word scrambled, fading in over 0.4 s; then the
// content typed one character per 30 ms over a scrambled layer that resolves word by word; then
// the whole content; from `disappear` on, fading out over 0.8 s. The text is wrapped at
// frame_width - right_margin - its x position; with `background` an inverted backdrop lies under
// it once the typing has begun. `title` picks the title font over the default one.
//
// `appear` within 0.4 s of the largest duration, or a content too long to type within the
// largest duration, aborts.
void draw_timed_text(ui::Frame& frame, Duration now, const TimedText& text, float frame_width,
                     float right_margin, bool title);

// The text with its words replaced by random letters (A-Z, a-z), one per byte, except the words
// that end, counting every byte and every space before them, below `limit`. Line feeds split
// lines and spaces split words (two spaces give an empty word); every word is followed by one
// space and every line by a line feed, so the line structure stays. New letters on every call.
std::string scramble_text(std::string_view text, std::size_t limit);

// The height of the text laid out at `size` in `font`, wrapped at `width` as the frame's texts
// are, with the line height of a measurement (1.3).
float measure_text_height(const ui::Frame& frame, std::string_view text, const ui::Font& font,
                          float size, float width);

// The generator of the scrambled letters: one per thread, seeded from the system's entropy
// source when the thread first uses it.
std::mt19937& scramble_generator();
// Reseeds the calling thread's generator, so that the letters that follow are reproducible.
void seed_scramble_generator(std::uint32_t seed);

}  // namespace glint::scene
