#include "scene/timed_text_overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/test_fonts.hpp"

namespace glint::scene {
namespace {

constexpr Duration ms(std::uint64_t n) { return Duration::from_millis(n); }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool all_letters(std::string_view s) { return std::all_of(s.begin(), s.end(), is_letter); }

// Whether `scrambled` has the shape of `text` scrambled with every word replaced: one letter per
// byte of every word, a space after every word and a line feed after every line.
bool fully_scrambled(std::string_view text, std::string_view scrambled) {
  std::string shape;
  for (char c : std::string(text) + "\n") {
    if (c == '\n') {
      shape += " \n";
    } else {
      shape += c == ' ' ? ' ' : '*';
    }
  }
  if (shape.size() != scrambled.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '*' ? !is_letter(scrambled[i]) : scrambled[i] != shape[i]) return false;
  }
  return true;
}

TEST(ScrambleText, AWordStaysOnlyWhileTheCountWithItsOwnBytesIsBelowTheLimit) {
  // "ab" brings the count to 2 < 3 and stays; the space makes it 3; "cd" makes it 5 and goes.
  const std::string three = scramble_text("ab cd", 3);
  ASSERT_EQ(three.size(), 7u);
  EXPECT_EQ(three.substr(0, 3), "ab ");
  EXPECT_TRUE(all_letters(three.substr(3, 2))) << three;
  EXPECT_EQ(three.substr(5), " \n");
  EXPECT_EQ(scramble_text("ab cd", 6), "ab cd \n");
  EXPECT_TRUE(all_letters(scramble_text("ab cd", 5).substr(3, 2)));
  // A two-byte character is a word of two bytes: two letters.
  const std::string accent = scramble_text("\xC3\xA9", 2);
  EXPECT_EQ(accent.size(), 4u);
  EXPECT_TRUE(all_letters(accent.substr(0, 2))) << accent;
}

TEST(ScrambleText, LimitZeroScramblesEveryWordAndKeepsWordsSpacesAndLineFeeds) {
  const struct {
    std::string text;
    std::string shape;  // * for a random letter
  } cases[] = {
      {"one two\n  x\n", "*** *** \n  * \n \n"},  // two spaces give an empty word
      {"", " \n"},                                // an empty text is one empty line
      {"hi\n", "** \n \n"},                       // a final line feed gives a last empty line
      {"a\n\nb", "* \n \n* \n"},
  };
  for (const auto& c : cases) {
    const std::string got = scramble_text(c.text, 0);
    ASSERT_EQ(got.size(), c.shape.size()) << c.text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (c.shape[i] == '*') {
        EXPECT_TRUE(is_letter(got[i])) << c.text << " at " << i;
      } else {
        EXPECT_EQ(got[i], c.shape[i]) << c.text << " at " << i;
      }
    }
  }
  EXPECT_EQ(scramble_text("hi\n", 100), "hi \n \n");
}

TEST(ScrambleText, LettersAreDrawnFromAllFiftyTwoAndASeedRepeatsThem) {
  const std::string word(5200, 'w');
  seed_scramble_generator(7);
  const std::string first = scramble_text(word, 0);
  const std::string second = scramble_text(word, 0);
  seed_scramble_generator(7);
  EXPECT_EQ(scramble_text(word, 0), first);
  EXPECT_NE(first, second);  // new letters on every call
  const std::set<char> seen(first.begin(), first.end() - 2);
  EXPECT_EQ(seen.size(), 52u);
  EXPECT_TRUE(all_letters(std::string(seen.begin(), seen.end())));
}

// A frame over a text engine with the production's fonts; what draw_timed_text records in it.
class TimedTextDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto bytes : ui::testing::fonts()) ASSERT_TRUE(engine_.register_font(bytes));
    ctx_.emplace(engine_, ui::Theme::dark(), text::FontId{0}, 24.0f);
  }

  struct Drawn {
    std::vector<ui::TextItem> texts;
    std::vector<ui::QuadItem> quads;
    std::vector<bool> is_quad;  // the order in which they were recorded
  };
  Drawn draw(Duration now, const TimedText& text, bool title = false) {
    ui::Frame frame(*ctx_, {1000, 600});
    draw_timed_text(frame, now, text, 1000, 100, title);
    Drawn d;
    for (auto& item : frame.into_geometry().items) {
      d.is_quad.push_back(std::holds_alternative<ui::QuadItem>(item));
      if (auto* t = std::get_if<ui::TextItem>(&item)) d.texts.push_back(*t);
      if (auto* q = std::get_if<ui::QuadItem>(&item)) d.quads.push_back(*q);
    }
    return d;
  }
  float measured(std::string_view s, const ui::Font& font, float width) {
    ui::Frame frame(*ctx_, {1000, 600});
    return measure_text_height(frame, s, font, 35, width);
  }
  text::FontId font(const ui::Font& f) const { return ctx_->font(f); }

  text::TextEngine engine_;
  std::optional<ui::Context> ctx_;
};

TimedText ten_characters(std::array<float, 4> colour = {1, 1, 1, 0.5f}) {
  TimedText t;
  t.content = "glint moor";
  t.appear = Duration::from_secs(2);
  t.position = {50, 40};
  t.colour = colour;
  t.background = true;
  return t;
}

TEST_F(TimedTextDrawing, ScramblesInThenTypesOverTheScrambledRestThenShowsTheWholeText) {
  const TimedText t = ten_characters();
  const float a = t.colour[3];
  const float wrap = 1000 - 100 - 50;

  EXPECT_TRUE(draw(Duration::from_secs(2), t).is_quad.empty());

  // Half way through the scramble-in: every word scrambled at half of the scrambled opacity
  // (0.2 for white), no backdrop yet.
  Drawn in = draw(ms(2200), t);
  ASSERT_EQ(in.is_quad, std::vector<bool>{false});
  EXPECT_TRUE(fully_scrambled(t.content, in.texts[0].content)) << in.texts[0].content;
  EXPECT_FLOAT_EQ(in.texts[0].color.a, 0.2f * 0.5f * a);

  // 95 ms into the typing: the backdrop, the scrambled layer that keeps nothing yet ("gli" is
  // one word of five bytes) and the three typed characters over it.
  Drawn typing = draw(ms(2495), t);
  ASSERT_EQ(typing.is_quad, (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(fully_scrambled(t.content, typing.texts[0].content));
  EXPECT_FLOAT_EQ(typing.texts[0].color.a, 0.2f * a);
  EXPECT_EQ(typing.texts[1].content, "gli");
  EXPECT_FLOAT_EQ(typing.texts[1].color.a, a);
  const ui::QuadItem& backdrop = typing.quads[0];
  EXPECT_EQ(backdrop.bounds,
            (ui::Rectangle{50, 40, wrap, measured(t.content, light_font(), wrap)}));
  EXPECT_EQ(std::get<ui::Color>(backdrop.fill), (ui::Color{0, 0, 0, 0.8f * a}));
  for (const ui::TextItem& item : typing.texts) {
    EXPECT_EQ(item.anchor, (ui::Point{50, 40}));
    EXPECT_EQ(item.style.font, font(light_font()));
    EXPECT_EQ(item.style.size, 35.0f);
    EXPECT_EQ(item.style.line_height, 1.2f);
    EXPECT_EQ(item.style.max_width, wrap);
    EXPECT_EQ(item.style.align_x, text::HorizontalAlign::Left);
    EXPECT_EQ(item.style.align_y, text::VerticalAlign::Top);
  }

  // Late in the typing the first word stands unscrambled under the typed prefix.
  Drawn late = draw(ms(2699), t);
  ASSERT_EQ(late.texts.size(), 2u);
  EXPECT_EQ(late.texts[0].content.substr(0, 6), "glint ");
  EXPECT_TRUE(all_letters(late.texts[0].content.substr(6, 4)));
  EXPECT_EQ(late.texts[1].content, "glint moo");

  // From 2.7 s on the whole text, for the rest of the track when it never fades.
  for (Duration now : {ms(2700), Duration::from_secs(140)}) {
    Drawn full = draw(now, t);
    ASSERT_EQ(full.is_quad, (std::vector<bool>{true, false}));
    EXPECT_EQ(full.texts[0].content, t.content);
    EXPECT_EQ(full.texts[0].color, (ui::Color{1, 1, 1, a}));
  }
}

TEST_F(TimedTextDrawing, FadesOutWithTheBackdropFromDisappear) {
  TimedText t = ten_characters({0.2f, 0.4f, 0.6f, 1.0f});
  t.disappear = Duration::from_secs(10);
  Drawn at_start = draw(Duration::from_secs(10), t);
  EXPECT_EQ(at_start.texts.back().color.a, 1.0f);  // strictly after disappear only

  Drawn half = draw(ms(10400), t);
  ASSERT_EQ(half.is_quad, (std::vector<bool>{true, false}));
  EXPECT_EQ(half.texts[0].content, t.content);
  EXPECT_NEAR(half.texts[0].color.a, 0.2176f, 1e-4f);
  EXPECT_EQ(half.texts[0].color.r, 0.2f);
  const auto backdrop = std::get<ui::Color>(half.quads[0].fill);
  EXPECT_FLOAT_EQ(backdrop.a, 0.4f);
  EXPECT_NEAR(backdrop.r, 0.8f, 1e-6f);
  EXPECT_NEAR(backdrop.g, 0.6f, 1e-6f);
  EXPECT_NEAR(backdrop.b, 0.4f, 1e-6f);

  Drawn gone = draw(Duration::from_secs(12), t);
  EXPECT_EQ(gone.texts[0].color.a, 0.0f);
  EXPECT_EQ(std::get<ui::Color>(gone.quads[0].fill).a, 0.0f);

  // Without a backdrop only the text is drawn.
  t.background = false;
  EXPECT_EQ(draw(ms(10400), t).is_quad, std::vector<bool>{false});
}

TEST_F(TimedTextDrawing, BlackTextScramblesAtFortyPercentAndTheTitleFontIsUsedWhenAsked) {
  const TimedText t = ten_characters({0, 0, 0, 1});
  EXPECT_FLOAT_EQ(draw(ms(2400), t).texts[0].color.a, 0.4f);
  Drawn typing = draw(ms(2495), t);
  EXPECT_FLOAT_EQ(typing.texts[0].color.a, 0.4f);
  EXPECT_EQ(std::get<ui::Color>(typing.quads[0].fill), (ui::Color{1, 1, 1, 0.8f}));

  Drawn title = draw(ms(2495), t, true);
  EXPECT_EQ(title.texts[0].style.font, font(title_font()));
  EXPECT_EQ(title.quads[0].bounds.height, measured(t.content, title_font(), 850));
  EXPECT_NE(font(title_font()), font(light_font()));
}

TEST_F(TimedTextDrawing, TheBackdropIsAsHighAsTheWrappedTextMeasuredAtLineHeightOnePointThree) {
  TimedText t = ten_characters();
  t.content = "first line\nsecond line";
  EXPECT_FLOAT_EQ(measured(t.content, light_font(), 850), 2 * 35 * 1.3f);
  // Closer to the right edge than the margin: no width left, every word on its own line.
  t.position.x = 950;
  Drawn narrow = draw(Duration::from_secs(5), t);
  EXPECT_EQ(narrow.texts[0].style.max_width, -50.0f);
  EXPECT_FLOAT_EQ(narrow.quads[0].bounds.height, 4 * 35 * 1.3f);
}

TEST(TimedTextDeathTest, AnAppearanceTooCloseToTheLargestDurationAborts) {
  TimedText t;
  t.content = "x";
  t.appear = Duration::max() - ms(399);
  text::TextEngine engine;
  ui::Context ctx(engine, ui::Theme::dark(), text::FontId{0}, 24.0f);
  ui::Frame frame(ctx, {100, 100});
  EXPECT_DEATH(draw_timed_text(frame, Duration::zero(), t, 100, 0, false),
               "overflow when adding durations");
}

}  // namespace
}  // namespace glint::scene
