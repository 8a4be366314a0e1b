#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "nodes/script/read_failure.hpp"

namespace glint::script {

// Reads the tokens and plain values of the object notation from one text, which must be valid
// UTF-8: white space and comments between tokens, punctuation, identifiers, integers, floats
// rounded to the nearest float, booleans and strings with their escapes; and skips a whole value
// of any form, for the fields a record does not know. It knows nothing of the records that the
// text holds. Every failure throws a ReadFailure with the bytes it concerns.
class NotationScanner {
 public:
  // Values may nest `nesting_limit` levels deep (see Level).
  NotationScanner(std::string_view text, int nesting_limit)
      : text_(text), nesting_limit_(nesting_limit) {}

  // One level of nesting, held while a bracketed value is read: a level beyond the limit fails.
  class Level {
   public:
    explicit Level(NotationScanner& scanner);
    ~Level() { --scanner_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

   private:
    NotationScanner& scanner_;
  };

  [[noreturn]] void fail(std::string message) { fail(std::move(message), pos_, pos_); }
  [[noreturn]] void fail(std::string message, std::size_t start, std::size_t end) {
    throw ReadFailure{std::move(message), start, end};
  }

  // The byte offset reached.
  std::size_t position() const { return pos_; }
  // Skips blanks and gives the offset of the token that follows.
  std::size_t token_start() {
    skip_blank();
    return pos_;
  }
  // Skips white space and comments; stops at the first other character or the end.
  void skip_blank() {
    // Printable ASCII other than "/" is neither white space nor the start of a comment.
    if (!at_end() && current() > ' ' && current() < 0x7F && current() != '/') return;
    skip_white_space_and_comments();
  }
  // Fails unless only white space and comments are left.
  void finish();

  // The next character after blanks; fails at the end of the text.
  char peek() {
    skip_blank();
    if (at_end()) fail_end();
    return current();
  }
  // Consumes the next character after blanks when it is `c`.
  bool consume(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // Consumes `c` or fails with `message`.
  void expect(char c, const char* message) {
    if (!consume(c)) fail(message);
  }
  // After an entry of a bracketed form: a comma, or the closing character, which is then
  // consumed. Returns true when the form is closed (a comma before the closing one is allowed).
  bool entry_end(char close, const char* close_message);

  // Whether an identifier follows the blanks; fails at the end of the text.
  bool at_identifier();
  std::string_view identifier();
  // The identifier after the blanks, or nothing (also at the end of the text).
  std::optional<std::string_view> identifier_if_any();

  // Decimal digits, with an optional "+", that must fit in T (std::uint32_t or std::uint64_t).
  template <class T>
  T integer();
  bool boolean();
  // A decimal number, with or without a fraction or an exponent, rounded to the nearest float;
  // also "inf" and "NaN", each with an optional sign.
  float floating();
  std::string string();

  // Skips one value of any form of the notation, bracketed ones to any depth within the limit.
  void skip_value();

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char current() const { return text_[pos_]; }

  void skip_white_space_and_comments();
  void skip_comment();
  [[noreturn]] void fail_end() { fail("Unexpected end of input"); }
  bool scan_number(std::string_view& literal);
  float to_float(std::string_view literal, std::size_t start);
  std::uint32_t escape();
  void skip_group();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  int nesting_limit_;
};

}  // namespace glint::script
