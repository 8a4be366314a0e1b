/*
 * Implements the scanner's reading. Each reader skips blanks, checks the next token, moves pos_
 * past it and returns its value, or throws a ReadFailure carrying a byte range. Blank skipping
 * decodes UTF-8 to recognise non-ASCII white space and handles nested block comments. Numbers go
 * through scan_number and from_chars, and decimal_exponent chooses between infinity and zero when
 * a value overflows. skip_value and skip_group recurse through any value, with a Level guarding
 * the depth of each bracket.
 */
#include "nodes/script/notation_scanner.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "core/utf8.hpp"

namespace glint::script {

namespace {

bool is_identifier_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_identifier_char(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Any code point outside this set ends a run of blanks, so other Unicode spaces count as content.
bool is_white_space(std::uint32_t c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

// Returns −1 for a non-hex character; callers test for a negative result.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a value of the notation can start with `c`.
bool starts_value(char c) {
  // Used only to choose between "Expected comma" and the closing message when neither a comma nor
  // the closer follows an entry.
  return c == '(' || c == '[' || c == '{' || c == '"' || c == '\'' || c == '+' || c == '-' ||
         c == '.' || is_digit(c) || is_identifier_start(c);
}

// The power of ten of a decimal literal's first significant digit (saturating); only its sign
// matters.
long long decimal_exponent(std::string_view literal) {
  long long position = 0;  // power of ten of the digit under the cursor
  std::size_t i = literal.front() == '-' ? 1 : 0;
  std::size_t whole = 0;
  for (std::size_t j = i; j < literal.size() && is_digit(literal[j]); ++j) ++whole;
  // `position` starts at the power of the leftmost integer digit: "12e40" has two whole digits, so
  // it starts at 1, the first significant digit is found there, and 1 + 40 = 41 is above zero,
  // which means infinity. "1e-50" gives 0 − 50 = −50, which means zero.
  position = static_cast<long long>(whole) - 1;
  long long first_significant = std::numeric_limits<long long>::min();
  for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
    if (literal[i] == '.') continue;
    if (literal[i] != '0') {
      first_significant = position;
      break;
    }
    --position;
  }
  long long exponent = 0;
  const std::size_t e = literal.find_first_of("eE");
  if (e != std::string_view::npos) {
    std::size_t j = e + 1;
    bool negative = false;
    if (j < literal.size() && (literal[j] == '+' || literal[j] == '-')) {
      negative = literal[j++] == '-';
    }
    for (; j < literal.size(); ++j) {
      // Digits stop accumulating once the exponent reaches a billion, so a huge exponent saturates
      // instead of overflowing.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (literal[j] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // A mantissa of all zeros gives −1, so its value is always zero, whatever its exponent.
  if (first_significant == std::numeric_limits<long long>::min()) return -1;
  return first_significant + exponent;
}

}  // namespace

NotationScanner::Level::Level(NotationScanner& scanner) : scanner_(scanner) {
  // depth_ is raised before the check, so with a limit of 2 two nested brackets pass and the third
  // fails.
  if (++scanner_.depth_ > scanner_.nesting_limit_) {
    scanner_.fail("Exceeded the nesting limit of " + std::to_string(scanner_.nesting_limit_));
  }
}

// --- blanks

void NotationScanner::skip_white_space_and_comments() {
  while (!at_end()) {
    const char c = current();
    // A slash always begins a comment here; skip_comment fails unless a second slash or a star
    // follows it.
    if (c == '/') {
      skip_comment();
      continue;
    }
    std::size_t next = pos_;
    // Decoding works on a copy of the position, so a character that is not white space is left
    // unconsumed.
    const std::uint32_t code = decode_utf8(text_, next);
    if (!is_white_space(code)) return;
    pos_ = next;
  }
}

void NotationScanner::skip_comment() {
  const std::size_t start = pos_;
  // A lone slash at the very end fails as end of input, pointing just past it.
  if (pos_ + 1 >= text_.size()) {
    ++pos_;
    fail_end();
  }
  const char kind = text_[pos_ + 1];
  if (kind == '/') {
    // A line comment stops at the newline without consuming it; the white-space loop consumes it
    // next.
    const std::size_t line_end = text_.find('\n', pos_);
    pos_ = line_end == std::string_view::npos ? text_.size() : line_end;
    return;
  }
  if (kind != '*') {
    std::size_t after = pos_ + 1;
    decode_utf8(text_, after);
    std::string message = "Unexpected char '";
    // The message quotes the whole character after the slash, multibyte ones included.
    message.append(text_, pos_ + 1, after - pos_ - 1);
    message += '\'';
    fail(std::move(message), start, after);
  }
  // Block comments nest.
  pos_ += 2;
  std::size_t open = 1;
  while (open > 0) {
    // With fewer than two bytes left, no closer can follow.
    if (pos_ + 1 >= text_.size()) fail("Unclosed block comment", start, text_.size());
    if (text_[pos_] == '/' && text_[pos_ + 1] == '*') {
      ++open;
      pos_ += 2;
    } else if (text_[pos_] == '*' && text_[pos_ + 1] == '/') {
      --open;
      pos_ += 2;
    } else {
      ++pos_;
    }
  }
}

void NotationScanner::finish() {
  skip_blank();
  if (!at_end()) fail("Non-whitespace trailing characters");
}

// --- punctuation

bool NotationScanner::entry_end(char close, const char* close_message) {
  // A comma followed by the closer ends the form, which allows a trailing comma; a comma followed
  // by anything else means another entry.
  if (consume(',')) return consume(close);
  if (consume(close)) return true;
  // When the next character could start a value, the likely fault is a missing comma rather than a
  // missing closer.
  fail(starts_value(current()) ? "Expected comma" : close_message);
}

// --- identifiers

bool NotationScanner::at_identifier() { return is_identifier_start(peek()); }

std::string_view NotationScanner::identifier() {
  if (!at_identifier()) fail("Expected identifier");
  const std::size_t start = pos_;
  while (!at_end() && is_identifier_char(current())) ++pos_;
  return text_.substr(start, pos_ - start);
}

std::optional<std::string_view> NotationScanner::identifier_if_any() {
  skip_blank();
  // Unlike at_identifier, this returns nothing at the end of the text instead of failing.
  if (at_end() || !is_identifier_start(current())) return std::nullopt;
  return identifier();
}

// --- plain values

template <class T>
T NotationScanner::integer() {
  const std::size_t start = token_start();
  // A leading "+" is allowed but "−" is not, so a negative number fails as "Expected integer".
  if (!at_end() && current() == '+') ++pos_;
  if (at_end() || !is_digit(current())) {
    // pos_ is reset so that the failure points at the start of the token, not past the sign.
    pos_ = start;
    fail(at_end() ? "Unexpected end of input" : "Expected integer");
  }
  T value = 0;
  bool overflow = false;
  while (!at_end() && is_digit(current())) {
    const T digit = static_cast<T>(current() - '0');
    // For std::uint32_t the test is value > (4294967295 − digit) / 10. At 429496729 a digit 6
    // gives a bound of 429496728, which is an overflow, while a digit 5 gives 429496729, which is
    // accepted as 4294967295.
    if (value > (std::numeric_limits<T>::max() - digit) / 10) overflow = true;
    if (!overflow) value = static_cast<T>(value * 10 + digit);
    // Digits keep being consumed after an overflow, so the failure spans the whole number.
    ++pos_;
  }
  if (overflow) fail("Integer is out of bounds", start, pos_);
  return value;
}

template std::uint32_t NotationScanner::integer<std::uint32_t>();
template std::uint64_t NotationScanner::integer<std::uint64_t>();

bool NotationScanner::boolean() {
  const std::size_t start = token_start();
  if (at_identifier()) {
    const std::string_view word = identifier();
    if (word == "true") return true;
    if (word == "false") return false;
  }
  // Any word other than true or false is rejected with pos_ back at its start.
  pos_ = start;
  fail("Expected boolean");
}

// Scans a number in the notation's decimal forms; returns false without moving when there is
// none. Sets `literal` to the digits without a leading "+".
bool NotationScanner::scan_number(std::string_view& literal) {
  const std::size_t start = pos_;
  std::size_t at = pos_;
  if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
  const std::size_t sign_end = at;
  std::size_t digits = 0;
  while (at < text_.size() && is_digit(text_[at])) ++at, ++digits;
  if (at < text_.size() && text_[at] == '.') {
    ++at;
    while (at < text_.size() && is_digit(text_[at])) ++at, ++digits;
  }
  if (digits == 0) return false;
  // An exponent is taken only when at least one digit follows it; otherwise the "e" is left
  // unread, so "1e" scans as "1".
  if (at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) {
    std::size_t e = at + 1;
    if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
    if (e < text_.size() && is_digit(text_[e])) {
      while (e < text_.size() && is_digit(text_[e])) ++e;
      at = e;
    }
  }
  // The "+" is dropped because std::from_chars does not accept a leading plus.
  const std::size_t literal_start = text_[start] == '+' ? sign_end : start;
  literal = text_.substr(literal_start, at - literal_start);
  pos_ = at;
  return true;
}

float NotationScanner::floating() {
  const std::size_t start = token_start();
  if (at_end()) fail_end();
  bool negative = false;
  std::size_t at = pos_;
  if (text_[at] == '+' || text_[at] == '-') negative = text_[at++] == '-';
  // After an optional sign, only the words inf and NaN are accepted; any other identifier fails.
  if (at < text_.size() && is_identifier_start(text_[at])) {
    std::size_t end = at;
    while (end < text_.size() && is_identifier_char(text_[end])) ++end;
    const std::string_view word = text_.substr(at, end - at);
    if (word == "inf" || word == "NaN") {
      pos_ = end;
      const float v = word == "inf" ? std::numeric_limits<float>::infinity()
                                    : std::numeric_limits<float>::quiet_NaN();
      return negative ? -v : v;
    }
    fail("Expected float");
  }
  std::string_view literal;
  if (!scan_number(literal)) fail("Expected float");
  return to_float(literal, start);
}

// Rounds a decimal literal to the nearest float; beyond the float range that is an infinity,
// below it zero.
float NotationScanner::to_float(std::string_view literal, std::size_t start) {
  float value = 0.0f;
  const char* first = literal.data();
  const char* last = first + literal.size();
  auto result = std::from_chars(first, last, value);
  // Success requires the whole literal to be consumed without error; any failure other than out of
  // range is a syntax failure spanning the token.
  if (result.ec == std::errc() && result.ptr == last) return value;
  if (result.ec != std::errc::result_out_of_range) fail("Expected float", start, pos_);
  // Out of range means the nearest float is an infinity or zero; which one, the decimal
  // exponent tells.
  const bool negative = literal.front() == '-';
  // A decimal exponent above zero means the magnitude is at least 10, so an out-of-range value
  // must be too large; otherwise it is too small. For example, "1e39" gives 39 and so infinity,
  // and "1e-50" gives −50 and so 0.
  const float magnitude =
      decimal_exponent(literal) > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
  return negative ? -magnitude : magnitude;
}

std::string NotationScanner::string() {
  const std::size_t start = token_start();
  if (at_end()) fail_end();
  if (current() != '"') fail("Expected string");
  ++pos_;
  std::string out;
  for (;;) {
    // Raw bytes, newlines and multibyte UTF-8 included, are copied one at a time; only a backslash
    // is interpreted.
    if (at_end()) fail("Expected end of string", start, pos_);
    const char c = current();
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c == '\\') {
      append_utf8(out, escape());
    } else {
      out += c;
      ++pos_;
    }
  }
}

// An escape after a backslash in a string or character: the code point it stands for.
std::uint32_t NotationScanner::escape() {
  const std::size_t start = pos_;
  ++pos_;
  // The failure spans the backslash and the whole character after it.
  auto unknown = [&]() -> std::uint32_t {
    std::size_t after = pos_;
    if (after < text_.size()) decode_utf8(text_, after);
    fail("Unknown escape character", start, after);
  };
  if (at_end()) fail("Expected end of string", start, pos_);
  const char c = current();
  switch (c) {
    case '\\':
      ++pos_;
      return '\\';
    case '"':
      ++pos_;
      return '"';
    case '\'':
      ++pos_;
      return '\'';
    case 'n':
      ++pos_;
      return '\n';
    case 'r':
      ++pos_;
      return '\r';
    case 't':
      ++pos_;
      return '\t';
    case '0':
      ++pos_;
      return 0;
    case 'x': {
      // Exactly two hex digits must follow; "\x41" gives 4 × 16 + 1 = 65.
      if (pos_ + 2 >= text_.size()) return unknown();
      const int high = hex_value(text_[pos_ + 1]);
      const int low = hex_value(text_[pos_ + 2]);
      if (high < 0 || low < 0) return unknown();
      pos_ += 3;
      return static_cast<std::uint32_t>(high * 16 + low);
    }
    case 'u': {
      std::size_t at = pos_ + 1;
      if (at >= text_.size() || text_[at] != '{') return unknown();
      ++at;
      std::uint32_t code = 0;
      std::size_t digits = 0;
      // At most six hex digits are read, so a seventh leaves a non-brace at `at` and fails. Code
      // points above 0x10FFFF and surrogates are rejected below.
      while (at < text_.size() && hex_value(text_[at]) >= 0 && digits < 6) {
        code = code * 16 + static_cast<std::uint32_t>(hex_value(text_[at]));
        ++at;
        ++digits;
      }
      if (digits == 0 || at >= text_.size() || text_[at] != '}' || code > 0x10FFFF ||
          (code >= 0xD800 && code <= 0xDFFF)) {
        return unknown();
      }
      pos_ = at + 1;
      return code;
    }
    default:
      return unknown();
  }
}

// --- skipping a value of an unknown field: any value of the notation, kept or not

void NotationScanner::skip_value() {
  // peek fails at the end of the text, so there is always a character to dispatch on.
  const char c = peek();
  const std::size_t start = pos_;
  if (c == '(' || c == '[' || c == '{') {
    skip_group();
    return;
  }
  if (c == '"') {
    string();
    return;
  }
  if (c == '\'') {
    ++pos_;
    if (at_end()) fail("Expected end of character", start, pos_);
    if (current() == '\\') {
      escape();
    } else {
      // Any single character between the quotes, multibyte ones included, is accepted; decode_utf8
      // moves pos_ past it.
      decode_utf8(text_, pos_);
    }
    if (at_end() || current() != '\'') fail("Expected end of character", start, pos_);
    ++pos_;
    return;
  }
  if (is_identifier_start(c)) {
    identifier();
    skip_blank();
    // An identifier followed by a parenthesised group is skipped together with it as a single
    // value.
    if (!at_end() && current() == '(') skip_group();
    return;
  }
  if (c == '+' || c == '-' || c == '.' || is_digit(c)) {
    // Numbers are skipped through floating, so they follow the float syntax; an out-of-range
    // number saturates instead of failing.
    floating();
    return;
  }
  fail("Expected identifier");
}

// "(" … ")", "[" … "]" or "{" … "}": values separated by commas, each optionally followed by
// ":" and a second value (field names and map keys).
void NotationScanner::skip_group() {
  const char open = current();
  const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
  const char* close_message = open == '('   ? "Expected closing `)`"
                              : open == '[' ? "Expected closing `]`"
                                            : "Expected closing `}`";
  // The Level is held while the group is read, so nested groups count toward the limit and the
  // depth drops again on return.
  Level level(*this);
  ++pos_;
  // An empty group closes immediately, while one with entries may still end in a trailing comma
  // through entry_end.
  if (consume(close)) return;
  do {
    skip_value();
    // In parentheses and braces an entry may be a "key: value" pair; square brackets hold only
    // single values.
    if (open != '[' && consume(':')) skip_value();
  } while (!entry_end(close, close_message));
}

}  // namespace glint::script
