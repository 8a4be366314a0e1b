#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/draw_list.hpp"
#include "platform/ui/geometry.hpp"

namespace glint::ui {

enum class TokenKind : uint8_t {
  Plain,
  Comment,
  Keyword,
  Type,
  Number,
  Constant,  // true, false
  Attribute,
  Function,         // a call or definition of a user function
  BuiltinFunction,  // sin, mix, textureSample, ...
  Punctuation,
};

struct Token {
  uint32_t begin = 0;
  uint32_t end = 0;
  TokenKind kind = TokenKind::Plain;
  bool operator==(const Token&) const = default;
};

// Splits WGSL source into classified tokens, covering every byte that is not white space. Line
// and (nested) block comments, decimal and hexadecimal numbers with their suffixes, attributes,
// keywords, built-in types and functions are told apart; unknown bytes are plain.
std::vector<Token> tokenize_wgsl(std::string_view source);

// The colour of each token kind in the base16-ocean.dark scheme.
Color base16_ocean_dark(TokenKind kind);

// Colour spans for a text: the WGSL tokens in base16-ocean.dark with every alpha multiplied by
// `alpha`. Plain identifiers and punctuation get no span, so they keep the text's own colour.
std::vector<ColorSpan> highlight_wgsl(std::string_view source, float alpha);

}  // namespace glint::ui
