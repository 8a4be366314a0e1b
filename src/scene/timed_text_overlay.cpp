/*
 * Draws timed texts in phases of the playback clock: a scrambled fade-in, then typing with a clear
 * prefix over a scrambled layer, then the full text, then a fade-out. Scrambled letters come from
 * a per-thread Mersenne Twister, so reseeding one thread's generator makes only its letters
 * reproducible. Duration arithmetic on script timings goes through checked helpers that abort on
 * unsigned 64-bit overflow. Float-to-count conversion saturates, so long texts or far times never
 * wrap silently.
 */
#include "scene/timed_text_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/fatal.hpp"
#include "core/utf8.hpp"

namespace glint::scene {

const ui::Font& light_font() {
  // The function-local static builds each font once, on first use, and returns the same object
  // afterwards.
  static const ui::Font font{"Inconsolata", text::Weight::Light};
  return font;
}
const ui::Font& bold_font() {
  static const ui::Font font{"Inconsolata", text::Weight::Bold};
  return font;
}
const ui::Font& title_font() {
  static const ui::Font font{"Major Mono Display", text::Weight::Normal};
  return font;
}

namespace {

Duration checked_add(Duration a, Duration b) {
  // Compares a with max - b, which cannot itself overflow. For example, with b at the maximum, any
  // nonzero a aborts.
  if (a.as_nanos() > std::numeric_limits<std::uint64_t>::max() - b.as_nanos())
    fatal("overflow when adding durations");
  return a + b;
}

Duration checked_mul(Duration d, std::uint64_t factor) {
  // A zero factor skips the test, since the product is 0. Otherwise d * factor exceeds the maximum
  // exactly when d exceeds max / factor under integer division.
  if (factor != 0 && d.as_nanos() > std::numeric_limits<std::uint64_t>::max() / factor)
    fatal("overflow when multiplying duration by scalar");
  return d * factor;
}

// A float count converted to a whole count, saturating at both ends (NaN gives 0).
std::size_t saturating_count(float value) {
  // The negated comparison catches NaN as well as zero and negatives, because every comparison
  // with NaN is false.
  if (!(value > 0.0f)) return 0;
  // The literal is 2^64, exactly representable as a float. At or above it the largest count is
  // returned instead of casting.
  if (value >= 18446744073709551616.0f) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(value);
}

// The bytes of the first `count` characters of a UTF-8 text (all of it when it has fewer).
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // Each decode_utf8 call moves `at` past one character, and the loop also stops at the text's
  // end, so a short text gives all its bytes.
  for (std::size_t i = 0; i < count && at < text.size(); ++i) decode_utf8(text, at);
  return text.substr(0, at);
}

char random_letter(std::mt19937& generator) {
  // Indices 0 to 25 map to A-Z and 26 to 51 to a-z, so every letter of either case is equally
  // likely.
  std::uniform_int_distribution<int> letter(0, 51);
  const int k = letter(generator);
  return k < 26 ? static_cast<char>('A' + k) : static_cast<char>('a' + (k - 26));
}

std::mt19937 seeded_from_entropy() {
  std::random_device entropy;
  // Four entropy words go through a seed_seq, so the generator's state is mixed from more than a
  // single 32-bit value.
  std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
  return std::mt19937(seed);
}

}  // namespace

std::mt19937& scramble_generator() {
  // thread_local gives each thread its own generator, seeded on that thread's first call, so
  // threads drawing at once share no generator state.
  thread_local std::mt19937 generator = seeded_from_entropy();
  return generator;
}

void seed_scramble_generator(std::uint32_t seed) { scramble_generator().seed(seed); }

std::string scramble_text(std::string_view text, std::size_t limit) {
  std::mt19937& generator = scramble_generator();
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t count = 0;
  std::size_t line_start = 0;
  for (;;) {
    // find gives npos when no line feed is left, and min turns that into the text's end, which
    // marks the last line.
    const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
    const std::string_view line = text.substr(line_start, line_end - line_start);
    std::size_t word_start = 0;
    for (;;) {
      const std::size_t word_end = std::min(line.find(' ', word_start), line.size());
      const std::string_view word = line.substr(word_start, word_end - word_start);
      // count sums word bytes plus one per space, but no line feeds. With limit 7 and "ab cd ef",
      // ab ends at 2 and cd at 5, so both are kept. ef ends at 8 and is scrambled.
      count += word.size();
      if (count < limit) {
        out += word;
      } else {
        for (std::size_t i = 0; i < word.size(); ++i) out += random_letter(generator);
      }
      out += ' ';
      count += 1;
      if (word_end == line.size()) break;
      word_start = word_end + 1;
    }
    out += '\n';
    // A text ending in a line feed yields one more, empty line. For "a\n" the output is "a \n \n".
    if (line_end == text.size()) break;
    line_start = line_end + 1;
  }
  return out;
}

float measure_text_height(const ui::Frame& frame, std::string_view text, const ui::Font& font,
                          float size, float width) {
  return frame
      .measure_text(text, frame.text_style(font, size, timed_text::measured_line_height, width))
      .height;
}

void draw_timed_text(ui::Frame& frame, Duration now, const TimedText& text, float frame_width,
                     float right_margin, bool title) {
  namespace tt = timed_text;
  const ui::Font& font = title ? title_font() : light_font();
  // The wrap width is what lies between the text's x and the right margin, and it also gives the
  // backdrop's width.
  const float max_width = frame_width - right_margin - text.position.x;
  // Plain names rather than a structured binding: clang 14 cannot capture bindings in lambdas.
  const float r = text.colour[0];
  const float g = text.colour[1];
  const float b = text.colour[2];
  const float a = text.colour[3];
  const ui::Point at{text.position.x, text.position.y};
  const text::TextStyle style = frame.text_style(font, tt::size, tt::line_height, max_width);

  auto draw = [&](std::string_view content, float alpha) {
    frame.fill_text(content, at, {r, g, b, alpha}, style);
  };
  // The backdrop takes the inverted text colour and the height of the whole content at the
  // measured line height, so it does not grow while typing goes on.
  auto backdrop = [&](float alpha) {
    const float height = measure_text_height(frame, text.content, font, tt::size, max_width);
    frame.fill_rectangle(at, {max_width, height}, ui::Color{1.0f - r, 1.0f - g, 1.0f - b, alpha});
  };
  // How much of the colour's opacity the scrambled layer keeps: less for light texts.
  const float scrambled = 0.4f - 0.2f * r;

  // Both sums are checked, so an appear time near the largest duration, or a content too long to
  // type, aborts rather than wrapping.
  const Duration typing = checked_mul(tt::per_character, text.content.size());
  const Duration full = checked_add(text.appear, tt::scramble_in);

  // The phases are tested latest first, so once disappear has passed the fade-out is drawn even if
  // typing had not finished.
  if (text.disappear && now > *text.disappear) {
    // f falls from 1 to 0 over fade_out and then stays 0. For example, 400 ms past disappear gives
    // f = 0.5, so the backdrop is at 0.4·a and the text at a·0.5^2.2 ≈ 0.22·a.
    const float f = 1.0f - std::min(1.0f, ratio_f32(now - *text.disappear, tt::fade_out));
    if (text.background) backdrop(tt::backdrop_alpha * a * f);
    draw(text.content, a * std::pow(f, tt::fade_exponent));
  } else if (now > full) {
    if (text.background) backdrop(tt::backdrop_alpha * a);
    // now > full in this branch, so the unsigned difference does not wrap.
    const Duration typed = now - full;
    if (typed >= typing) {
      draw(text.content, a);
    } else {
      // n counts whole characters typed, so 95 ms of typing gives floor(95/30) = 3.
      const std::size_t n = saturating_count(std::floor(
          static_cast<float>(typed.as_nanos()) / static_cast<float>(tt::per_character.as_nanos())));
      // The scrambled layer is drawn first, so the clear prefix lies on top of it. Words ending
      // below n appear unscrambled in both layers.
      draw(scramble_text(text.content, n), scrambled * a);
      draw(first_characters(text.content, n), a);
    }
  } else if (now > text.appear) {
    // s rises from 0 towards 1 over scramble_in. A limit of 0 scrambles every word, since no count
    // is below it.
    const float s = ratio_f32(now - text.appear, tt::scramble_in);
    draw(scramble_text(text.content, 0), scrambled * s * a);
  }
}

}  // namespace glint::scene
