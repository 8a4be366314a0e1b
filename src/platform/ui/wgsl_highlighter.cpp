/*
 * Splits WGSL source into byte-offset tokens and turns them into coloured spans. tokenize_wgsl
 * scans left to right and picks a branch by the current character: whitespace, comment, number,
 * attribute, word or anything else. Each branch advances past one token. Words are classified
 * against fixed tables of keywords, types and builtins, and an unmatched word followed by '('
 * counts as a call. highlight_wgsl keeps every token that is not plain or punctuation, colours it
 * by kind and scales its alpha.
 */
#include "platform/ui/wgsl_highlighter.hpp"

#include <algorithm>

namespace glint::ui {
namespace {

constexpr std::string_view kKeywords[] = {
    "alias",   "break",      "case",    "const",      "const_assert", "continue",  "continuing",
    "default", "diagnostic", "discard", "else",       "enable",       "fn",        "for",
    "if",      "let",        "loop",    "override",   "requires",     "return",    "struct",
    "switch",  "var",        "while",   "function",   "private",      "workgroup", "uniform",
    "storage", "read",       "write",   "read_write", "bitcast"};

constexpr std::string_view kTypes[] = {"f32",   "f16", "i32",    "u32",     "bool",
                                       "array", "ptr", "atomic", "sampler", "sampler_comparison"};

bool in234(char c) { return c >= '2' && c <= '4'; }
// Accepts no suffix or exactly one component letter f, i, h or u; 'vec3fx' fails because two
// characters remain after the digit.
bool is_suffix(std::string_view rest) {
  return rest.empty() ||
         (rest.size() == 1 && std::string_view("fihu").find(rest[0]) != std::string_view::npos);
}
// vec2 .. vec4 and mat2x2 .. mat4x4, with or without a component suffix (vec3f, mat4x4h).
bool is_vector_or_matrix(std::string_view w) {
  // Example: 'vec3f' has size 5, w[3] is '3' and the rest 'f' passes; 'vec5' fails the digit check
  // and 'vec' is too short.
  if (w.size() >= 4 && w.substr(0, 3) == "vec" && in234(w[3])) return is_suffix(w.substr(4));
  // Example: 'mat4x4h' has w[3] '4', w[4] 'x', w[5] '4' and the rest 'h'; 'mat2x5' fails on w[5].
  if (w.size() >= 6 && w.substr(0, 3) == "mat" && in234(w[3]) && w[4] == 'x' && in234(w[5]))
    return is_suffix(w.substr(6));
  return false;
}

constexpr std::string_view kBuiltins[] = {"abs",
                                          "acos",
                                          "acosh",
                                          "all",
                                          "any",
                                          "arrayLength",
                                          "asin",
                                          "asinh",
                                          "atan",
                                          "atan2",
                                          "atanh",
                                          "ceil",
                                          "clamp",
                                          "cos",
                                          "cosh",
                                          "cross",
                                          "degrees",
                                          "determinant",
                                          "distance",
                                          "dot",
                                          "dpdx",
                                          "dpdy",
                                          "exp",
                                          "exp2",
                                          "faceForward",
                                          "floor",
                                          "fma",
                                          "fract",
                                          "fwidth",
                                          "inverseSqrt",
                                          "length",
                                          "log",
                                          "log2",
                                          "max",
                                          "min",
                                          "mix",
                                          "modf",
                                          "normalize",
                                          "pow",
                                          "radians",
                                          "reflect",
                                          "refract",
                                          "round",
                                          "saturate",
                                          "select",
                                          "sign",
                                          "sin",
                                          "sinh",
                                          "smoothstep",
                                          "sqrt",
                                          "step",
                                          "tan",
                                          "tanh",
                                          "transpose",
                                          "trunc",
                                          "textureSample",
                                          "textureSampleLevel",
                                          "textureLoad",
                                          "textureStore",
                                          "textureDimensions",
                                          "workgroupBarrier",
                                          "storageBarrier",
                                          "pack4x8unorm",
                                          "unpack4x8unorm"};

// Every byte of 0x80 and above counts as an identifier character, so a UTF-8 sequence stays inside
// one word whatever code point it forms.
bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool is_ident(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first match wins, checked in this order: true/false, keywords, types, builtins.
TokenKind classify_word(std::string_view word) {
  if (word == "true" || word == "false") return TokenKind::Constant;
  for (auto k : kKeywords)
    if (word == k) return TokenKind::Keyword;
  for (auto t : kTypes)
    if (word == t) return TokenKind::Type;
  // The 'texture_' prefix covers texture types such as texture_2d, while builtins such as
  // textureSample have no underscore and fall through to the builtin table.
  if (is_vector_or_matrix(word) || word.substr(0, 8) == "texture_") return TokenKind::Type;
  for (auto b : kBuiltins)
    if (word == b) return TokenKind::BuiltinFunction;
  return TokenKind::Plain;
}

}  // namespace

std::vector<Token> tokenize_wgsl(std::string_view s) {
  std::vector<Token> out;
  const std::size_t n = s.size();
  std::size_t i = 0;
  // Token bounds are byte offsets [b, e) into s, narrowed to 32 bits.
  auto push = [&](std::size_t b, std::size_t e, TokenKind k) {
    out.push_back({uint32_t(b), uint32_t(e), k});
  };
  while (i < n) {
    char c = s[i];
    // Whitespace yields no token, so consecutive tokens can leave gaps.
    if (is_space(c)) {
      ++i;
      continue;
    }
    std::size_t b = i;
    // A line comment stops before its newline, which the next pass skips as whitespace.
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') ++i;
      push(b, i, TokenKind::Comment);
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      int depth = 0;
      while (i < n) {
        if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (s[i] == '*' && i + 1 < n && s[i + 1] == '/') {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
      push(b, i, TokenKind::Comment);
    } else if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(s[i + 1]))) {
      // A number starts with a digit or with '.' followed by a digit, so a lone '.' stays
      // punctuation. Hex literals take hex digits and dots, then an optional 'p' exponent with a
      // sign, as in 0x1.8p-3.
      if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        while (i < n && (is_hex(s[i]) || s[i] == '.')) ++i;
        if (i < n && (s[i] == 'p' || s[i] == 'P')) {
          ++i;
          if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
          while (i < n && is_digit(s[i])) ++i;
        }
      } else {
        while (i < n && (is_digit(s[i]) || s[i] == '.')) ++i;
        // In '1.5e-3f' the digits and dot stop at 'e', the exponent takes '-3', and the suffix
        // check below takes the 'f'.
        if (i < n && (s[i] == 'e' || s[i] == 'E')) {
          ++i;
          if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
          while (i < n && is_digit(s[i])) ++i;
        }
      }
      // At most one suffix letter is taken. After a hex literal an 'f' has already been consumed
      // as a hex digit.
      if (i < n && (s[i] == 'i' || s[i] == 'u' || s[i] == 'f' || s[i] == 'h')) ++i;
      push(b, i, TokenKind::Number);
    } else if (c == '@') {
      // An attribute such as '@vertex' is one token, '@' included; a bare '@' becomes a one-byte
      // token.
      ++i;
      while (i < n && is_ident(s[i])) ++i;
      push(b, i, TokenKind::Attribute);
    } else if (is_ident_start(c)) {
      while (i < n && is_ident(s[i])) ++i;
      TokenKind kind = classify_word(s.substr(b, i - b));
      // Only unclassified words are tested, so 'vec3f(' stays Type and 'max(' stays
      // BuiltinFunction. Only spaces and tabs may sit before the '('; with a newline between them
      // the word stays plain.
      if (kind == TokenKind::Plain) {
        std::size_t j = i;
        while (j < n && (s[j] == ' ' || s[j] == '\t')) ++j;
        if (j < n && s[j] == '(') kind = TokenKind::Function;
      }
      push(b, i, kind);
    } else {
      // Every other byte becomes its own token, so '+=' gives two tokens. Bytes of 0x80 and above
      // never start this branch, because is_ident_start takes them.
      ++i;
      // Keep multi-byte UTF-8 sequences whole.
      while (i < n && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
      push(b, i, TokenKind::Punctuation);
    }
  }
  return out;
}

// Plain text and punctuation share one colour, and so do numbers, constants and attributes.
Color base16_ocean_dark(TokenKind kind) {
  switch (kind) {
    case TokenKind::Plain:
    case TokenKind::Punctuation:
      return Color::from_rgb8(0xc0, 0xc5, 0xce);
    case TokenKind::Comment:
      return Color::from_rgb8(0x65, 0x73, 0x7e);
    case TokenKind::Keyword:
      return Color::from_rgb8(0xb4, 0x8e, 0xad);
    case TokenKind::Type:
      return Color::from_rgb8(0xeb, 0xcb, 0x8b);
    case TokenKind::Number:
    case TokenKind::Constant:
    case TokenKind::Attribute:
      return Color::from_rgb8(0xd0, 0x87, 0x70);
    case TokenKind::Function:
      return Color::from_rgb8(0x8f, 0xa1, 0xb3);
    case TokenKind::BuiltinFunction:
      return Color::from_rgb8(0x96, 0xb5, 0xb4);
  }
  // Reached only for a value outside the listed enumerators, which then gets the plain colour.
  return Color::from_rgb8(0xc0, 0xc5, 0xce);
}

// alpha multiplies each colour's own alpha; for example, 0.5 halves it.
std::vector<ColorSpan> highlight_wgsl(std::string_view source, float alpha) {
  std::vector<ColorSpan> spans;
  for (const Token& t : tokenize_wgsl(source)) {
    // Plain words and punctuation get no span, so the spans cover only part of the source, in
    // token order with increasing begin offsets.
    if (t.kind == TokenKind::Plain || t.kind == TokenKind::Punctuation) continue;
    Color c = base16_ocean_dark(t.kind);
    c.a *= alpha;
    spans.push_back({t.begin, t.end, c});
  }
  return spans;
}

}  // namespace glint::ui
