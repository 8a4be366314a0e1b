#include "platform/text/text_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "allocation_counter.hpp"

namespace glint::text {
namespace {

// A missing file records a test failure and yields an empty vector, which register_font then
// refuses.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<uint8_t>& light_bytes() {
  // The file is read once into a function-local static and shared by every test in the process.
  static const auto b =
      read_file(std::string(GLINT_TEST_INCONSOLATA_DIR) + "/inconsolata-latin-300-normal.woff2");
  return b;
}
const std::vector<uint8_t>& bold_bytes() {
  static const auto b =
      read_file(std::string(GLINT_TEST_INCONSOLATA_DIR) + "/inconsolata-latin-700-normal.woff2");
  return b;
}
const std::vector<uint8_t>& mono_bytes() {
  static const auto b = read_file(std::string(GLINT_TEST_MAJOR_MONO_DIR) +
                                  "/major-mono-display-latin-400-normal.woff2");
  return b;
}

// Largest coverage inside a quad's texels.
uint8_t max_coverage(const GlyphAtlas& a, const GlyphQuad& q) {
  uint8_t most = 0;
  for (uint32_t y = 0; y < static_cast<uint32_t>(q.texels.height); ++y) {
    for (uint32_t x = 0; x < static_cast<uint32_t>(q.texels.width); ++x) {
      // The atlas is row-major with width() bytes per row; the quad's float texel corner is cast
      // to whole indices.
      const size_t at =
          (static_cast<size_t>(q.texels.y) + y) * a.width() + static_cast<size_t>(q.texels.x) + x;
      most = std::max(most, a.pixels()[at]);
    }
  }
  return most;
}

// The three fonts registered in the order Light, Major Mono Display, Bold. Inconsolata is
// monospaced: at size 20 every character advances 10 pixels.
class TextEngineTest : public ::testing::Test {
 protected:
  // Registration order fixes the ids: light is index 0, mono 1 and bold 2, matching the FontId
  // members below.
  void SetUp() override { register_all(engine); }

  static void register_all(TextEngine& e) {
    for (const auto* bytes : {&light_bytes(), &mono_bytes(), &bold_bytes()}) {
      auto id = e.register_font(*bytes);
      ASSERT_TRUE(id) << id.error().message;
    }
  }

  TextStyle style(float max_width = kUnbounded) const {
    return TextStyle{.font = light, .size = 20, .line_height = 1.2f, .max_width = max_width};
  }

  static std::vector<std::string> line_texts(std::string_view text, const Layout& l) {
    std::vector<std::string> out;
    for (const LaidLine& line : l.lines) {
      // begin and end are byte offsets into the text given to layout, so the substring is exactly
      // the line's own bytes.
      out.emplace_back(text.substr(line.begin, line.end - line.begin));
    }
    return out;
  }

  uint8_t ink(const GlyphQuad& q) const { return max_coverage(engine.atlas(), q); }

  // Copies the quad's texels row by row, so glyph bitmaps can be compared by value.
  std::vector<uint8_t> bitmap(const GlyphQuad& q) const {
    const GlyphAtlas& a = engine.atlas();
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < static_cast<uint32_t>(q.texels.height); ++y) {
      const size_t row = (static_cast<size_t>(q.texels.y) + y) * a.width();
      const auto* p = &a.pixels()[row + static_cast<size_t>(q.texels.x)];
      out.insert(out.end(), p, p + static_cast<size_t>(q.texels.width));
    }
    return out;
  }

  void expect_quads_inside_atlas_with_ink(const std::vector<GlyphQuad>& quads) const {
    for (const GlyphQuad& q : quads) {
      EXPECT_LE(q.texels.x + q.texels.width, static_cast<float>(engine.atlas().width()));
      EXPECT_LE(q.texels.y + q.texels.height, static_cast<float>(engine.atlas().height()));
      // A coverage above 100 of 255 shows real ink, not just empty space or faint edges.
      EXPECT_GT(ink(q), 100) << "glyph at byte " << q.cluster;
    }
  }

  TextEngine engine;
  const FontId light{0};
  const FontId mono{1};
  const FontId bold{2};
};

TEST_F(TextEngineTest, ReadsFamilyAndWeightFromTheFonts) {
  ASSERT_EQ(engine.font_count(), 3u);
  EXPECT_EQ(engine.font_info(light).family, "Inconsolata");
  EXPECT_EQ(engine.font_info(light).weight, Weight::Light);
  EXPECT_EQ(engine.font_info(bold).weight, Weight::Bold);
  EXPECT_EQ(engine.font_info(mono).family, "Major Mono Display");
  EXPECT_EQ(engine.font_info(mono).weight, Weight::Normal);
  // Metrics scale linearly with size: doubling 20 to 40 doubles the ascent.
  const FontMetrics m = engine.metrics(light, 20);
  EXPECT_GT(m.ascent, 10);
  EXPECT_GT(m.descent, 1);
  EXPECT_NEAR(engine.metrics(light, 40).ascent, 2 * m.ascent, 1e-4);
}

TEST_F(TextEngineTest, FindsFontsByFamilyAndNearestWeight) {
  struct Case {
    std::string family;
    Weight weight;
    Style style;
    std::optional<uint32_t> expected;
  };
  // Family names must match whole, without regard to case, so "Major Mono" finds nothing. A weight
  // falls back to the nearest face present. Normal and Medium find Light below them, while
  // SemiBold and Black find Bold above. An italic request with no italic face takes the upright
  // one.
  const Case cases[] = {
      {"Inconsolata", Weight::Light, Style::Normal, 0},
      {"inconsolata", Weight::Bold, Style::Normal, 2},
      {"Inconsolata", Weight::Normal, Style::Normal, 0},  // 400 looks below before above
      {"Inconsolata", Weight::Medium, Style::Normal, 0},
      {"Inconsolata", Weight::SemiBold, Style::Normal, 2},  // above 500 looks above first
      {"Inconsolata", Weight::Thin, Style::Normal, 0},
      {"Inconsolata", Weight::Black, Style::Normal, 2},
      {"Inconsolata", Weight::Light, Style::Italic, 0},  // no italic face: the upright one
      {"Major Mono Display", Weight::Normal, Style::Normal, 1},
      {"MAJOR MONO DISPLAY", Weight::Bold, Style::Normal, 1},
      {"Major Mono", Weight::Normal, Style::Normal, std::nullopt},
      {"", Weight::Normal, Style::Normal, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found =
        engine.find_font(FontQuery{.family = c.family, .weight = c.weight, .style = c.style});
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.family << " " << int(c.weight);
    if (found) {
      EXPECT_EQ(found->index, *c.expected) << c.family << " " << int(c.weight);
    }
  }
}

TEST_F(TextEngineTest, RefusesBytesThatAreNoFont) {
  const std::vector<uint8_t> empty;
  const std::vector<uint8_t> junk(500, 0x5a);
  const std::vector<uint8_t> cut(light_bytes().begin(), light_bytes().begin() + 200);
  // An empty buffer, 500 repeated bytes and the first 200 bytes of a real font are each refused,
  // and none of them adds a font.
  for (const auto* bytes : {&empty, &junk, &cut}) {
    EXPECT_FALSE(engine.register_font(*bytes));
  }
  EXPECT_EQ(engine.font_count(), 3u);
}

TEST_F(TextEngineTest, WrapsByWords) {
  struct Case {
    std::string text;
    float max_width;
    std::vector<std::string> lines;
    std::vector<float> widths;
    Wrapping wrapping = Wrapping::Words;
  };
  const float nan = std::nanf("");
  const Wrapping glyphs = Wrapping::WordsAndGlyphs;
  // At 10 per character, "aaa bbb" is 70 wide: it fits a limit of 70 exactly but not 69.5. Limits
  // of 0 and -25 break at every word, while NaN counts as unbounded. Spaces at a break belong to
  // neither line's width. Trailing spaces stay in the line's bytes but not its width, and leading
  // ones count. Each newline, \r\n included, ends a line, and a final newline leaves an empty last
  // line.
  const Case cases[] = {
      {"aaa bbb ccc", kUnbounded, {"aaa bbb ccc"}, {110}},
      {"aaa bbb ccc", 70, {"aaa bbb", "ccc"}, {70, 30}},  // exactly fits
      {"aaa bbb ccc", 69.5f, {"aaa", "bbb", "ccc"}, {30, 30, 30}},
      {"aaa bbb ccc", 0, {"aaa", "bbb", "ccc"}, {30, 30, 30}},
      {"aaa bbb ccc", -25, {"aaa", "bbb", "ccc"}, {30, 30, 30}},
      {"a b", 0, {"a", "b"}, {10, 10}},
      {"aaaaaaaa bb cc", 30, {"aaaaaaaa", "bb", "cc"}, {80, 20, 20}},  // too long stays whole
      {"aa   bb", 30, {"aa", "bb"}, {20, 20}},                         // the spaces at a break go
      {"a  b", kUnbounded, {"a  b"}, {40}},
      {"ab cd   ", kUnbounded, {"ab cd   "}, {50}},  // end spaces do not count
      {"  lead", 0, {"  lead"}, {60}},
      {"aa bb\ncc", kUnbounded, {"aa bb", "cc"}, {50, 20}},
      {"aa\n\nbb\n", kUnbounded, {"aa", "", "bb", ""}, {20, 0, 20, 0}},
      {"one two\r\nthree", kUnbounded, {"one two", "three"}, {70, 50}},
      {"x\ty z", 30, {"x\ty", "z"}, {30, 10}},
      {"", 0, {""}, {0}},
      {"aaa bbb", nan, {"aaa bbb"}, {70}},
      // Wrapping by glyphs too, a word longer than a line is broken where the line is full; the
      // rest of it takes the next line, with the words that fit beside it.
      {"aaaaaaaa bb cc", 30, {"aaa", "aaa", "aa", "bb", "cc"}, {30, 30, 20, 20, 20}, glyphs},
      {"ab abcdefg h", 40, {"ab", "abcd", "efg", "h"}, {20, 40, 30, 10}, glyphs},
      {"  abcdef", 40, {"  ab", "cdef"}, {40, 40}, glyphs},
      {"abc", 5, {"a", "b", "c"}, {10, 10, 10}, glyphs},  // one character a line at the least
      {"aaa bbb", 70, {"aaa bbb"}, {70}, glyphs},
      {"aaaa bbb", 0, {"aaaa", "bbb"}, {40, 30}, glyphs},
      {"aaaa", kUnbounded, {"aaaa"}, {40}, glyphs},
  };
  // One Layout is reused for every case, so each call to layout must replace its lines and glyphs
  // rather than add to them.
  Layout layout;
  for (const Case& c : cases) {
    TextStyle s = style(c.max_width);
    // With WordsAndGlyphs, "ab abcdefg h" at 40 puts the long word on a fresh line and cuts it
    // after four characters. Even at a limit of 5, below one advance, each line takes one
    // character.
    s.wrapping = c.wrapping;
    engine.layout(c.text, s, 0, 0, layout);
    EXPECT_EQ(line_texts(c.text, layout), c.lines) << c.text << " @ " << c.max_width;
    ASSERT_EQ(layout.lines.size(), c.widths.size()) << c.text;
    uint32_t next_glyph = 0;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
      const LaidLine& line = layout.lines[i];
      EXPECT_FLOAT_EQ(line.width, c.widths[i]) << c.text << " line " << i;
      // Every glyph of a line comes from its bytes, in order, after the previous line's.
      EXPECT_GE(line.first_glyph, next_glyph);
      for (uint32_t g = line.first_glyph; g < line.first_glyph + line.glyph_count; ++g) {
        // The cluster is a byte offset into the text; it places each glyph inside its line's byte
        // range.
        EXPECT_GE(layout.glyphs[g].cluster, line.begin);
        EXPECT_LT(layout.glyphs[g].cluster, line.end);
      }
      next_glyph = line.first_glyph + line.glyph_count;
    }
  }
}

// Shaped paragraphs are kept and found again: a paragraph met before, now at another place in
// another text or in another font, lays out as an engine that never saw it lays it out.
TEST_F(TextEngineTest, AParagraphShapedBeforeLaysOutAsIfFresh) {
  // Compares glyph ids, byte offsets, positions, advances and the block size; the lines are
  // compared only by count.
  auto same = [](const Layout& a, const Layout& b) {
    if (a.glyphs.size() != b.glyphs.size() || a.lines.size() != b.lines.size()) return false;
    for (size_t i = 0; i < a.glyphs.size(); ++i) {
      const LaidGlyph &x = a.glyphs[i], &y = b.glyphs[i];
      if (x.glyph != y.glyph || x.cluster != y.cluster || x.x != y.x || x.advance != y.advance)
        return false;
    }
    return a.bounds.width == b.bounds.width && a.bounds.height == b.bounds.height;
  };
  Layout warm, cached, fresh;
  // Lays the paragraph out alone in both fonts first, so the engine already holds its shapes when
  // it meets the paragraph inside a longer text.
  engine.layout("fn main() {", style(), 0, 0, warm);
  engine.layout("fn main() {", TextStyle{.font = mono, .size = 20}, 0, 0, warm);
  // An engine with the same fonts that never saw the paragraph gives the expected result.
  TextEngine other;
  register_all(other);
  const std::string text = "// prelude\nfn main() {\nfn main() {";
  for (FontId font : {light, mono}) {
    const TextStyle s{.font = font, .size = 20, .line_height = 1.2f};
    engine.layout(text, s, 0, 0, cached);
    other.layout(text, s, 0, 0, fresh);
    EXPECT_TRUE(same(cached, fresh)) << font.index;
    ASSERT_EQ(cached.lines.size(), 3u);
    // The third line is the second copy of the paragraph. Its first glyph's cluster must be the
    // offset of the last "fn" in the whole text, not 0 as when the paragraph was first shaped
    // alone.
    EXPECT_EQ(cached.glyphs[cached.lines[2].first_glyph].cluster, text.rfind("fn"));
  }
}

TEST_F(TextEngineTest, InvalidUtf8StillLaysOut) {
  Layout layout;
  const std::string text = "ab \xff\xfe cd";
  // At width 0, "ab", the two invalid bytes and "cd" each take their own line.
  engine.layout(text, style(0), 0, 0, layout);
  EXPECT_EQ(layout.lines.size(), 3u);
  // Whatever the invalid bytes become, no glyph points past the end of the text.
  for (const LaidGlyph& g : layout.glyphs) EXPECT_LT(g.cluster, text.size());
}

TEST_F(TextEngineTest, MeasureGivesTheLaidOutBlock) {
  const char* texts[] = {"", "word", "the quick brown fox jumps over the lazy dog",
                         "a rather long sentence\nwith a second paragraph  and   gaps",
                         "no, it's 0.5!"};
  // The limits are unbounded, wide, fractional, narrow, zero and negative. Size 35 and an anchor
  // at (17, 3) move the block but must not change its measured size.
  const float widths[] = {kUnbounded, 200, 95.5f, 33, 0, -1};
  Layout layout;
  for (FontId font : {light, mono}) {
    for (float line_height : {1.2f, 1.3f}) {
      for (const char* text : texts) {
        for (float w : widths) {
          TextStyle s{.font = font, .size = 35, .line_height = line_height, .max_width = w};
          engine.layout(text, s, 17, 3, layout);
          const Size measured = engine.measure(text, s);
          EXPECT_EQ(measured, (Size{layout.bounds.width, layout.bounds.height}))
              << text << " @ " << w;
          // Height is lines × size × line height: two lines at size 35 and line height 1.2 are 84
          // tall.
          EXPECT_FLOAT_EQ(measured.height,
                          static_cast<float>(layout.lines.size()) * 35 * line_height);
          float widest = 0;
          for (const LaidLine& l : layout.lines) widest = std::max(widest, l.width);
          // Width is the widest line, not the limit.
          EXPECT_EQ(measured.width, widest);
        }
      }
    }
  }
  // Narrower wrapping never gives fewer lines.
  const auto lines = [&](float w) {
    engine.layout(texts[2], style(w), 0, 0, layout);
    return layout.lines.size();
  };
  EXPECT_EQ(lines(kUnbounded), 1u);
  // At 0, each of the nine words of the sentence takes a line.
  EXPECT_EQ(lines(0), 9u);
  EXPECT_LE(lines(200), lines(100));
}

TEST_F(TextEngineTest, AlignsLinesAndBlockAroundTheAnchor) {
  struct Case {
    HorizontalAlign x;
    VerticalAlign y;
    Rectangle bounds;
    float second_line_x;
  };
  // "aaaa\nbb" at size 20, line height 1.2: a block of 40 × 48 whose second line is 20 wide.
  const Case cases[] = {
      {HorizontalAlign::Left, VerticalAlign::Top, {100, 50, 40, 48}, 100},
      {HorizontalAlign::Center, VerticalAlign::Center, {80, 26, 40, 48}, 90},
      {HorizontalAlign::Right, VerticalAlign::Bottom, {60, 2, 40, 48}, 80},
      {HorizontalAlign::Right, VerticalAlign::Top, {60, 50, 40, 48}, 80},
  };
  Layout layout;
  for (const Case& c : cases) {
    TextStyle s = style();
    s.align_x = c.x;
    s.align_y = c.y;
    // The anchor is (100, 50). Center subtracts half the block, giving (80, 26), and centres the
    // 20-wide second line within 40, at 90. Right and Bottom subtract the whole block, giving (60,
    // 2) and a second line at 100 − 20 = 80.
    engine.layout("aaaa\nbb", s, 100, 50, layout);
    EXPECT_EQ(layout.bounds, c.bounds) << int(c.x) << int(c.y);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_FLOAT_EQ(layout.lines[0].x, c.bounds.x);
    EXPECT_FLOAT_EQ(layout.lines[1].x, c.second_line_x);
    for (uint32_t i = 0; i < 2; ++i) {
      const LaidLine& line = layout.lines[i];
      // Line tops step by 24, the line height of 20 × 1.2.
      EXPECT_FLOAT_EQ(line.top, c.bounds.y + 24.0f * static_cast<float>(i));
      // The baseline lies at least an ascent below the top and inside the 24-pixel line. The 0.01
      // allows for rounding.
      EXPECT_GT(line.baseline, line.top + engine.metrics(light, 20).ascent - 0.01f);
      EXPECT_LT(line.baseline, line.top + 24);
      const LaidGlyph& first = layout.glyphs[line.first_glyph];
      EXPECT_FLOAT_EQ(first.x, line.x);
      EXPECT_FLOAT_EQ(first.baseline, line.baseline);
      const LaidGlyph& next = layout.glyphs[line.first_glyph + 1];
      // The second glyph starts one 10-pixel advance after the first.
      EXPECT_FLOAT_EQ(next.x, line.x + 10);
    }
  }
}

TEST_F(TextEngineTest, QuadsPointAtInkInTheAtlasOnThePixelGrid) {
  std::vector<GlyphQuad> quads;
  const std::string text = "Hello, glint!";
  const float scale = 1.25f;
  // The logical origin is (10.3, 20.7) at scale 1.25. Neither coordinate falls on a physical
  // pixel, which puts the snapping below to work.
  engine.append_quads(text, style(), 10.3f, 20.7f, scale, quads);
  ASSERT_EQ(quads.size(), 12u);  // every character but the space
  expect_quads_inside_atlas_with_ink(quads);
  // Only this call has filled the atlas, so its dirty region must cover every quad's texels.
  const auto dirty = engine.atlas().take_dirty();
  ASSERT_TRUE(dirty);
  uint32_t previous_cluster = 0;
  for (const GlyphQuad& q : quads) {
    EXPECT_GE(q.texels.x, static_cast<float>(dirty->x));
    EXPECT_GE(q.texels.y, static_cast<float>(dirty->y));
    EXPECT_LE(q.texels.x + q.texels.width, static_cast<float>(dirty->x + dirty->width));
    EXPECT_LE(q.texels.y + q.texels.height, static_cast<float>(dirty->y + dirty->height));
    // One texel per physical pixel, corners on whole physical pixels.
    EXPECT_NEAR(q.screen.width * scale, q.texels.width, 1e-3);
    EXPECT_NEAR(q.screen.height * scale, q.texels.height, 1e-3);
    EXPECT_NEAR(q.screen.x * scale, std::round(q.screen.x * scale), 1e-3);
    EXPECT_NEAR(q.screen.y * scale, std::round(q.screen.y * scale), 1e-3);
    // Quads come in text order, with clusters that never decrease.
    EXPECT_GE(q.cluster, previous_cluster);
    previous_cluster = q.cluster;
  }
  // The quads sit over the laid-out block.
  const Size size = engine.measure(text, style());
  // One pixel of slack each way, since corners snap to the physical grid and ink need not start
  // exactly at the pen.
  EXPECT_GT(quads.front().screen.x, 10.3f - 1);
  EXPECT_LT(quads.back().screen.x + quads.back().screen.width, 10.3f + size.width + 1);
  for (const GlyphQuad& q : quads) {
    EXPECT_GE(q.screen.y, 20.7f - 1);
    EXPECT_LE(q.screen.y + q.screen.height, 20.7f + size.height + 1);
  }
  // At 1.25 the advance is 12.5 physical pixels: the l's of "Hello" sit half a pixel apart in
  // phase and need two bitmaps; the l of "glint", six advances on, shares the first one.
  EXPECT_NE(quads[2].texels, quads[3].texels);
  EXPECT_EQ(quads[2].texels, quads[7].texels);
}

TEST_F(TextEngineTest, QuadsKeepFractionalAdvances) {
  // The ink of each "l" must move by exactly one advance (12.5 physical pixels at 1.25), not by
  // a whole number of pixels.
  std::vector<GlyphQuad> quads;
  const float scale = 1.25f;
  engine.append_quads("llllllll", style(), 3.1f, 0, scale, quads);
  ASSERT_EQ(quads.size(), 8u);
  std::vector<double> centres;
  for (const GlyphQuad& q : quads) {
    // Each centre is the quad's physical left edge plus the coverage-weighted mean of the texel
    // centres (x + 0.5).
    double sum = 0, weighted = 0;
    for (uint32_t y = 0; y < static_cast<uint32_t>(q.texels.height); ++y) {
      for (uint32_t x = 0; x < static_cast<uint32_t>(q.texels.width); ++x) {
        const double c =
            engine.atlas().pixels()[(static_cast<size_t>(q.texels.y) + y) * engine.atlas().width() +
                                    static_cast<size_t>(q.texels.x) + x];
        sum += c;
        weighted += c * (x + 0.5);
      }
    }
    ASSERT_GT(sum, 0);
    centres.push_back(q.screen.x * scale + weighted / sum);
  }
  for (size_t i = 1; i < centres.size(); ++i) {
    // Each l must sit i × 12.5 physical pixels after the first, within 0.2. Snapping every glyph
    // to whole pixels would miss by up to 0.5.
    EXPECT_NEAR(centres[i] - centres[0], 12.5 * static_cast<double>(i), 0.2) << i;
  }
}

// The counter sees allocations made in C code (strdup's malloc inside the C library) and by
// operator new, in every build, so that a count of zero below means something.
TEST(AllocationCounter, SeesMallocInsideCLibrariesAndOperatorNew) {
  testing::start_counting_allocations();
  // The volatile pointers keep the compiler from removing an allocation whose result is otherwise
  // unused.
  char* volatile copy = strdup("glyph");
  const int after_strdup = testing::stop_counting_allocations();
  std::free(copy);
  testing::start_counting_allocations();
  int* volatile number = new int(7);
  const int after_new = testing::stop_counting_allocations();
  delete number;
  EXPECT_GE(after_strdup, 1);
  EXPECT_GE(after_new, 1);
}

TEST_F(TextEngineTest, GlyphsInUseCostNoRasterisingNorAllocation) {
  Layout layout;
  std::vector<GlyphQuad> quads;
  const std::string text = "measure twice, cut once\nand again";
  // A limit of 150 wraps "measure twice, cut once", 230 wide, so both wrapping and the explicit
  // newline are exercised.
  const TextStyle s = style(150);
  // The first pass shapes the text, rasterises into the atlas and allocates; the frames below must
  // only reuse what it left.
  engine.layout(text, s, 0, 0, layout);
  // This overload turns an existing Layout into quads, here at scale 2.
  engine.append_quads(layout, 2, quads);
  const std::vector<GlyphQuad> first = quads;
  engine.measure(text, s);
  const uint64_t generation = engine.atlas().generation();
  // Clears the dirty region, so the check below sees only what the frames add.
  engine.atlas().take_dirty();

  testing::start_counting_allocations();
  for (int frame = 0; frame < 3; ++frame) {
    quads.clear();
    engine.layout(text, s, 0, 0, layout);
    engine.append_quads(layout, 2, quads);
    engine.measure(text, s);
    // end_frame follows each frame, and shapes used during the frame survive it.
    engine.end_frame();
  }
  // Zero allocations over three frames, identical quads, nothing to upload and an unchanged
  // generation show that the cached shapes and bitmaps were reused.
  EXPECT_EQ(testing::stop_counting_allocations(), 0);
  EXPECT_EQ(quads, first);
  EXPECT_FALSE(engine.atlas().take_dirty());
  EXPECT_EQ(engine.atlas().generation(), generation);

  // A frame that does not lay the text out lets its shapes go: the next layout shapes it again.
  engine.end_frame();
  testing::start_counting_allocations();
  engine.layout(text, s, 0, 0, layout);
  // Any allocation here shows the text was shaped anew.
  EXPECT_GT(testing::stop_counting_allocations(), 0);
}

TEST_F(TextEngineTest, DifferentFontsGiveDifferentGlyphs) {
  std::vector<GlyphQuad> light_quads, mono_quads, bold_quads;
  TextStyle s = style();
  engine.append_quads("gNa", s, 0, 0, 1, light_quads);
  s.font = mono;
  engine.append_quads("gNa", s, 0, 0, 1, mono_quads);
  s.font = bold;
  engine.append_quads("gNa", s, 0, 0, 1, bold_quads);
  ASSERT_EQ(light_quads.size(), 3u);
  ASSERT_EQ(mono_quads.size(), 3u);
  ASSERT_EQ(bold_quads.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(light_quads[i].texels, mono_quads[i].texels);
    // The same characters must give a different bitmap in each font.
    EXPECT_NE(bitmap(light_quads[i]), bitmap(mono_quads[i])) << i;
    EXPECT_NE(bitmap(light_quads[i]), bitmap(bold_quads[i])) << i;
    const auto total = [](const std::vector<uint8_t>& b) {
      long sum = 0;
      for (uint8_t p : b) sum += p;
      return sum;
    };
    // Bold must carry more than 1.25 times the total coverage of Light for each of the three
    // glyphs; the integer division rounds the bound down.
    EXPECT_GT(total(bitmap(bold_quads[i])), total(bitmap(light_quads[i])) * 5 / 4) << i;
  }
}

TEST_F(TextEngineTest, ScaleFactorSetsThePixelSize) {
  std::vector<GlyphQuad> at1, at2, at3;
  engine.append_quads("H", style(), 0, 0, 1, at1);
  engine.append_quads("H", style(), 0, 0, 2, at2);
  engine.append_quads("H", style(), 0, 0, 3, at3);
  ASSERT_EQ(at1.size(), 1u);
  ASSERT_EQ(at2.size(), 1u);
  ASSERT_EQ(at3.size(), 1u);
  EXPECT_NE(at1[0].texels, at2[0].texels);
  // Texel size follows the scale within one pixel per scale step, since rasterising rounds each
  // size.
  EXPECT_NEAR(at2[0].texels.height, 2 * at1[0].texels.height, 2);
  EXPECT_NEAR(at3[0].texels.height, 3 * at1[0].texels.height, 3);
  EXPECT_NEAR(at3[0].texels.width, 3 * at1[0].texels.width, 3);
  // The same logical size on screen.
  EXPECT_NEAR(at2[0].screen.height, at1[0].screen.height, 1);
  EXPECT_NEAR(at3[0].screen.height, at1[0].screen.height, 1);
  expect_quads_inside_atlas_with_ink(at1);
  expect_quads_inside_atlas_with_ink(at3);
  std::vector<GlyphQuad> none;
  // A scale of 0 or NaN yields no quads at all, rather than empty or invalid ones.
  engine.append_quads("H", style(), 0, 0, 0, none);
  engine.append_quads("H", style(), 0, 0, std::nanf(""), none);
  EXPECT_TRUE(none.empty());
}

TEST(TextEngineAtlas, GrowsKeepingEarlierGlyphs) {
  // A small atlas, 64 wide to start, so 36 glyphs at size 30 force it to grow.
  TextEngine engine(64, 1024);
  for (const auto* bytes : {&light_bytes(), &mono_bytes()})
    ASSERT_TRUE(engine.register_font(*bytes));
  const TextStyle s{.font = FontId{0}, .size = 30};
  std::vector<GlyphQuad> early, late;
  engine.append_quads("abc", s, 0, 0, 1, early);
  // The generation is taken after the first glyphs, so a change shows that the atlas grew.
  const uint64_t generation = engine.atlas().generation();
  engine.append_quads("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", s, 0, 0, 1, late);
  EXPECT_GT(engine.atlas().width(), 64u);
  EXPECT_NE(engine.atlas().generation(), generation);
  EXPECT_EQ(engine.atlas().clear_count(), 0u);
  // Texel places given out before growing still hold the same glyphs.
  std::vector<GlyphQuad> again;
  engine.append_quads("abc", s, 0, 0, 1, again);
  // The same texel places come back, so quads made before growing stay valid without being
  // rebuilt.
  EXPECT_EQ(again, early);
  for (const GlyphQuad& q : early) EXPECT_GT(max_coverage(engine.atlas(), q), 100);
}

TEST(TextEngineAtlas, FullAtlasIsClearedForTheGlyphsNowInUse) {
  TextEngine engine(64, 128);
  ASSERT_TRUE(engine.register_font(light_bytes()));
  std::vector<GlyphQuad> quads;
  // Fill most of the atlas with one size, then ask for another size.
  engine.append_quads("abcdefghijklmnopqrstuvwxyz", TextStyle{.font = FontId{0}, .size = 24}, 0, 0,
                      1, quads);
  // The lowercase alphabet at size 24 fits without a clear.
  ASSERT_EQ(engine.atlas().clear_count(), 0u);
  quads.clear();
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The capitals at size 30 need more room than is left. The engine clears once and then fits all
  // 26.
  engine.append_quads(text, TextStyle{.font = FontId{0}, .size = 30}, 0, 0, 1, quads);
  EXPECT_EQ(engine.atlas().clear_count(), 1u);
  ASSERT_EQ(quads.size(), text.size());
  for (size_t i = 0; i < quads.size(); ++i) {
    // Clusters run from 0 to 25: after the clear, every capital is drawn, one per byte.
    EXPECT_EQ(quads[i].cluster, i);
    EXPECT_GT(max_coverage(engine.atlas(), quads[i]), 100) << i;
  }
  // Text that cannot fit even into an empty atlas gives the glyphs that fit, once.
  quads.clear();
  // At size 90 the alphabet cannot fit even an empty atlas. There is one more clear, and then only
  // the glyphs that fit.
  engine.append_quads(text, TextStyle{.font = FontId{0}, .size = 90}, 0, 0, 1, quads);
  EXPECT_EQ(engine.atlas().clear_count(), 2u);
  EXPECT_GT(quads.size(), 0u);
  EXPECT_LT(quads.size(), text.size());
  for (const GlyphQuad& q : quads) EXPECT_GT(max_coverage(engine.atlas(), q), 100);
  // A glyph larger than the largest atlas is left out without clearing what the atlas holds.
  quads.clear();
  // At size 400 a single W is larger than the atlas's largest size, so it is dropped and the clear
  // count stays at 2.
  engine.append_quads("W", TextStyle{.font = FontId{0}, .size = 400}, 0, 0, 1, quads);
  EXPECT_TRUE(quads.empty());
  EXPECT_EQ(engine.atlas().clear_count(), 2u);
}

TEST_F(TextEngineTest, HugeTextIsDrawnFromScaledBitmaps) {
  std::vector<GlyphQuad> quads;
  TextStyle s = style();
  // Size 3000 at scale 2 is 6000 physical pixels, far beyond the atlas.
  s.size = 3000;
  engine.append_quads("I", s, 0, 0, 2, quads);
  ASSERT_EQ(quads.size(), 1u);
  // The bitmap is capped at 1024 texels high and stretched on screen.
  EXPECT_LE(quads[0].texels.height, 1024);
  EXPECT_NEAR(quads[0].screen.height / s.size, 0.6, 0.15);  // a capital's height
  expect_quads_inside_atlas_with_ink(quads);
}

}  // namespace
}  // namespace glint::text
