#include "intro/narration_canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/test_fonts.hpp"
#include "scene/timed_text_overlay.hpp"

namespace glint::intro {
namespace {

constexpr Duration ms(std::uint64_t n) { return Duration::from_millis(n); }
constexpr ui::Size frame_size{1920, 1080};
constexpr float W = frame_size.width, H = frame_size.height;

class Narration : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto bytes : ui::testing::fonts()) ASSERT_TRUE(engine_.register_font(bytes));
    ctx_.emplace(engine_, ui::Theme::dark(), text::FontId{0}, 24.0f);
  }

  // The texts of the narration at `t`; the canvas returns exactly one geometry.
  std::vector<ui::TextItem> texts(Duration t) {
    std::vector<ui::Geometry> geometries = draw_narration(*ctx_, t, frame_size);
    EXPECT_EQ(geometries.size(), 1u);
    std::vector<ui::TextItem> out;
    for (auto& item : geometries.at(0).items) {
      EXPECT_TRUE(std::holds_alternative<ui::TextItem>(item)) << "no backdrops in the narration";
      if (auto* text = std::get_if<ui::TextItem>(&item)) out.push_back(*text);
    }
    return out;
  }

  // The text drawn at the given size, if exactly one is.
  std::optional<ui::TextItem> sized(Duration t, float size) {
    std::optional<ui::TextItem> found;
    for (const ui::TextItem& text : texts(t)) {
      if (text.style.size != size) continue;
      EXPECT_FALSE(found) << "two texts of size " << size;
      found = text;
    }
    return found;
  }

  // The text with this content, if one is drawn.
  std::optional<ui::TextItem> with(Duration t, std::string_view content) {
    for (const ui::TextItem& text : texts(t))
      if (text.content == content) return text;
    return std::nullopt;
  }

  text::FontId title() const { return ctx_->font(scene::title_font()); }

  text::TextEngine engine_;
  std::optional<ui::Context> ctx_;
};

float faded(float x) { return std::pow(x, 2.2f); }

TEST_F(Narration, TheNameTypesALetterEveryFifthOfASecondBehindABlinkingCursor) {
  const struct {
    std::uint64_t t_ms;
    const char* shown;  // nothing drawn when null
    float alpha;
  } cases[] = {
      {9'200, nullptr, 0},              // the cursor blinks, but still invisible
      {10'200, "zub|", faded(0.875f)},  // e = 0.7 s: three letters, cursor on
      {10'600, "zubbi", 1},             // e = 1.1 s: five letters, cursor off
      {11'000, "zubbit", 1},            // every letter, u mod 1 = 0.5: off
      {11'200, "zubbit|", 1},           // and on again
      {12'100, "zubbit|", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t_ms);
    const std::optional<ui::TextItem> name = sized(ms(c.t_ms), 80);
    if (c.shown == nullptr) {
      EXPECT_FALSE(name);
      continue;
    }
    ASSERT_TRUE(name);
    EXPECT_EQ(name->content, c.shown);
    EXPECT_NEAR(name->color.a, c.alpha, 1e-5f);
    EXPECT_EQ(name->color.r, 1.0f);
    EXPECT_EQ(name->anchor, (ui::Point{0.38f * W, 0.65f * H}));
    EXPECT_EQ(name->style.font, title());
    EXPECT_FLOAT_EQ(name->style.line_height, 1.2f);
    EXPECT_EQ(name->style.max_width, W);
  }
}

TEST_F(Narration, TheQuestionStaysWhileTheNameIsTypedAndBothFadeAfterwards) {
  const std::optional<ui::TextItem> asked = with(ms(10'200), "give her a name?");
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->anchor, (ui::Point{0.3f * W, 0.65f * H - 40}));
  EXPECT_EQ(asked->style.size, 35.0f);
  EXPECT_EQ(asked->style.font, title());
  EXPECT_EQ(asked->color.a, 1.0f);
  // 0.4 s into the journey both are halfway through their 0.8 s fade.
  const std::optional<ui::TextItem> fading = with(ms(12'900), "give her a name?");
  ASSERT_TRUE(fading);
  EXPECT_NEAR(fading->color.a, faded(0.5f), 1e-5f);
  const std::optional<ui::TextItem> name = sized(ms(12'900), 80);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->content, "zubbit");
  EXPECT_NEAR(name->color.a, faded(0.5f), 1e-5f);
  EXPECT_FALSE(sized(ms(13'400), 80));
}

TEST_F(Narration, TheProductNameTypesAndFadesAboveTheTitle) {
  const struct {
    std::uint64_t t_ms;
    const char* shown;
    float alpha;
  } cases[] = {
      {18'900, nullptr, 0},      // not yet typed
      {19'500, "gli", 1},        // d = 0.5 s
      {20'400, "glintmoor", 1},  // d = 1.4 s: all nine letters
      {23'250, "glintmoor", faded(0.5f)},
      {23'999, "glintmoor", faded(1.0f - 1.499f / 1.5f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t_ms);
    const std::optional<ui::TextItem> product = sized(ms(c.t_ms), 135);
    if (c.shown == nullptr) {
      EXPECT_FALSE(product);
      continue;
    }
    ASSERT_TRUE(product);
    EXPECT_EQ(product->content, c.shown);
    EXPECT_NEAR(product->color.a, c.alpha, 1e-4f);
    EXPECT_EQ(product->anchor, (ui::Point{0.2f * W, 0.7f * H}));
    EXPECT_EQ(product->style.font, title());
  }
  // The title, fully typed 0.4 s + 32 characters x 30 ms after it appears at 20.2 s.
  const std::optional<ui::TextItem> title_text =
      with(ms(21'600), "zubbit's journey // quarvel 2026");
  ASSERT_TRUE(title_text);
  EXPECT_EQ(title_text->anchor, (ui::Point{0.22f * W, 0.83f * H}));
  const std::optional<ui::TextItem> gone = with(ms(23'400), "zubbit's journey // quarvel 2026");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->color.a, 0.0f);
}

TEST_F(Narration, LinesStandWhereTheStoryPutsThemInTheTitleFont) {
  const struct {
    std::uint64_t t_ms;
    const char* content;
    ui::Point at;
  } cases[] = {
      {4'000, "you were not the first to create a digital lifeform.", {0.1f * W, 0.2f * H}},
      {4'000, "but what does it matter?", {0.6f * W, 0.2f * H + 50}},
      {7'500, "this one is yours.", {0.4f * W, 0.7f * H}},
      {19'000, "you created zubbit to go where you cannot...", {0.1f * W, 0.7f * H - 60}},
      {19'000, "into the depths of computational space,", {0.13f * W, 0.7f * H - 30}},
      {19'000, "a strange realm that we call", {0.3f * W, 0.7f * H}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const std::optional<ui::TextItem> line = with(ms(c.t_ms), c.content);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->anchor, c.at);
    EXPECT_EQ(line->style.font, title());
    EXPECT_EQ(line->style.size, 35.0f);
    EXPECT_EQ(line->style.max_width, W - c.at.x);
    EXPECT_EQ(line->color.a, 1.0f);
  }
  // Before its line appears nothing of it is drawn; once faded out it is transparent (the last
  // line of the stretch is nearly so when the stretch ends).
  EXPECT_TRUE(texts(ms(100)).empty());
  EXPECT_EQ(texts(ms(1'000)).size(), 2u);  // the first line typing over its scrambled layer
  const std::vector<ui::TextItem> after = texts(ms(8'400));
  EXPECT_EQ(after.size(), 3u);
  for (const ui::TextItem& text : after) EXPECT_LT(text.color.a, 0.02f) << text.content;
}

TEST_F(Narration, NothingFromTwentyFourSecondsOn) {
  for (std::uint64_t t : {24'000, 25'000, 40'000}) {
    const std::vector<ui::Geometry> geometries = draw_narration(*ctx_, ms(t), frame_size);
    ASSERT_EQ(geometries.size(), 1u);
    EXPECT_TRUE(geometries[0].items.empty()) << t;
  }
}

}  // namespace
}  // namespace glint::intro
