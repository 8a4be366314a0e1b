/*
 * Tests the WGSL tokenizer and the highlighter built on it. tokenize_wgsl returns tokens as byte
 * ranges with a kind, and highlight_wgsl turns them into colour spans with an alpha. kinds()
 * slices each token's text out of the source, so that expectations read as text and kind pairs.
 */
#include "platform/ui/wgsl_highlighter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace glint::ui {
namespace {

// Each token covers the half-open byte range [begin, end) of source. Whitespace yields no token,
// which is why no expected list below contains one.
std::vector<std::pair<std::string, TokenKind>> kinds(std::string_view source) {
  std::vector<std::pair<std::string, TokenKind>> out;
  for (const Token& t : tokenize_wgsl(source))
    out.emplace_back(std::string(source.substr(t.begin, t.end - t.begin)), t.kind);
  return out;
}

TEST(WgslHighlighter, ClassifiesTheTokensOfAShader) {
  using K = TokenKind;
  // The shader covers attributes with arguments, a name after fn, "->" split into two tokens, a
  // generic type, a hex literal with a suffix, an exponent, a float with a leading dot, a line
  // comment ending at the newline, and a nested block comment.
  auto got = kinds(
      "@fragment fn fs_main(@location(0) uv: vec2f) -> @location(0) vec4<f32> {\n"
      "  let v = sin(uv.x * 0x1Fu) + 1.5e-3 + .5; // tail\n"
      "  return my_fn(v, true); /* a /* nested */ block */ }");
  std::vector<std::pair<std::string, TokenKind>> want = {
      {"@fragment", K::Attribute},
      {"fn", K::Keyword},
      {"fs_main", K::Function},
      {"(", K::Punctuation},
      {"@location", K::Attribute},
      {"(", K::Punctuation},
      {"0", K::Number},
      {")", K::Punctuation},
      {"uv", K::Plain},
      {":", K::Punctuation},
      {"vec2f", K::Type},
      {")", K::Punctuation},
      {"-", K::Punctuation},
      {">", K::Punctuation},
      {"@location", K::Attribute},
      {"(", K::Punctuation},
      {"0", K::Number},
      {")", K::Punctuation},
      {"vec4", K::Type},
      {"<", K::Punctuation},
      {"f32", K::Type},
      {">", K::Punctuation},
      {"{", K::Punctuation},
      {"let", K::Keyword},
      {"v", K::Plain},
      {"=", K::Punctuation},
      {"sin", K::BuiltinFunction},
      {"(", K::Punctuation},
      {"uv", K::Plain},
      {".", K::Punctuation},
      {"x", K::Plain},
      {"*", K::Punctuation},
      {"0x1Fu", K::Number},
      {")", K::Punctuation},
      {"+", K::Punctuation},
      {"1.5e-3", K::Number},
      {"+", K::Punctuation},
      {".5", K::Number},
      {";", K::Punctuation},
      {"// tail", K::Comment},
      {"return", K::Keyword},
      {"my_fn", K::Function},
      {"(", K::Punctuation},
      {"v", K::Plain},
      {",", K::Punctuation},
      {"true", K::Constant},
      {")", K::Punctuation},
      {";", K::Punctuation},
      {"/* a /* nested */ block */", K::Comment},
      {"}", K::Punctuation},
  };
  EXPECT_EQ(got, want);
}

TEST(WgslHighlighter, NamesThatOnlyLookLikeTypesStayPlain) {
  // Only the first token is checked: words that start like a type but are not full type names stay
  // Plain.
  for (std::string_view word : {"vector", "vec5", "mat2", "matrix", "f32x", "texture"})
    EXPECT_EQ(tokenize_wgsl(word)[0].kind, TokenKind::Plain) << word;
  // Short forms with a suffix, sized matrices and texture names with an underscore part all count
  // as types.
  for (std::string_view word : {"vec3", "vec4h", "mat4x4f", "mat2x3", "texture_2d", "sampler"})
    EXPECT_EQ(tokenize_wgsl(word)[0].kind, TokenKind::Type) << word;
}

TEST(WgslHighlighter, AnUnterminatedCommentRunsToTheEndAndMultiByteTextStaysWhole) {
  auto got = kinds("x /* open");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], (std::pair<std::string, TokenKind>{"/* open", TokenKind::Comment}));
  // Multi-byte sequences join the neighbouring ASCII letters in one token and are never split by
  // byte; the space separates the two tokens.
  auto utf8 = kinds("\xC3\xA9t\xC3\xA9 \xE2\x80\xA2");
  ASSERT_EQ(utf8.size(), 2u);
  EXPECT_EQ(utf8[0].first, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(utf8[1].first, "\xE2\x80\xA2");
}

TEST(WgslHighlighter, SpansUseTheSchemeWithAlphaScaledAndLeavePlainTextUncoloured) {
  // The alpha argument reaches every span's colour, as the expected colours carry 0.5. Plain and
  // punctuation tokens produce no span.
  auto spans = highlight_wgsl("fn f() { return 1; }", 0.5f);
  // fn, f, return, 1 (identifiers that are calls count as functions; punctuation gets none).
  ASSERT_EQ(spans.size(), 4u);
  // Span ranges are byte offsets, so "fn" covers bytes 0 to 2.
  EXPECT_EQ(spans[0].begin, 0u);
  EXPECT_EQ(spans[0].end, 2u);
  EXPECT_EQ(spans[0].color, Color::from_rgb8(0xb4, 0x8e, 0xad, 0.5f));
  // spans[1] is "f", coloured as a function, and spans[3] is the number "1".
  EXPECT_EQ(spans[1].color, Color::from_rgb8(0x8f, 0xa1, 0xb3, 0.5f));
  EXPECT_EQ(spans[3].color, Color::from_rgb8(0xd0, 0x87, 0x70, 0.5f));
}

}  // namespace
}  // namespace glint::ui
