#include "nodes/script/script_reader.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "nodes/script/script_schema.hpp"
#include "nodes/script/text_escapes.hpp"

namespace glint {

std::string ScriptError::to_string() const {
  auto position = [](TextPosition p) {
    return std::to_string(p.line) + ":" + std::to_string(p.column);
  };
  std::string text = position(start);
  if (end != start) text += "-" + position(end);
  return text + ": " + message;
}

namespace {

// Thrown inside the reader only; parse_animation turns it into a ScriptError.
struct Failure {
  std::string message;
  std::size_t start;
  std::size_t end;
};

std::string quoted(std::string_view name) {
  std::string text = "`";
  text += name;
  text += '`';
  return text;
}

// "expected `a` instead", "expected either `a` or `b` instead",
// "expected one of `a`, `b`, or `c` instead".
std::string expected_names(std::span<const std::string_view> names) {
  if (names.size() == 1) return "expected " + quoted(names[0]) + " instead";
  if (names.size() == 2) {
    return "expected either " + quoted(names[0]) + " or " + quoted(names[1]) + " instead";
  }
  std::string text = "expected one of " + quoted(names[0]);
  for (std::size_t i = 1; i + 1 < names.size(); ++i) text += ", " + quoted(names[i]);
  return text + ", or " + quoted(names.back()) + " instead";
}

bool is_identifier_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_identifier_char(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where each present link of a graph record names its ends, for the messages of the rebuild.
struct EdgeSpans {
  std::size_t source_start, source_end, target_start, target_end;
};

struct GraphRecord {
  std::vector<AnimatedNode> nodes;
  std::vector<std::uint32_t> holes;
  std::vector<std::pair<std::size_t, std::size_t>> hole_spans;
  std::vector<std::optional<AnimatedNodeGraph::Graph::Link>> edges;
  std::vector<EdgeSpans> edge_spans;  // one per present edge, in order
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  AnimatedGraph root() {
    AnimatedGraph a;
    read(a);
    skip_blank();
    if (!at_end()) fail("Non-whitespace trailing characters");
    return a;
  }

 private:
  using UnknownFields = script::UnknownFields;

  // --- failures
  [[noreturn]] void fail(std::string message) { fail(std::move(message), pos_, pos_); }
  [[noreturn]] void fail(std::string message, std::size_t start, std::size_t end) {
    throw Failure{std::move(message), start, end};
  }
  [[noreturn]] void fail_end() { fail("Unexpected end of input"); }

  // --- nesting
  struct Level {
    explicit Level(Reader& r) : reader(r) {
      if (++reader.depth_ > script_nesting_limit) {
        reader.fail("Exceeded the nesting limit of " + std::to_string(script_nesting_limit));
      }
    }
    ~Level() { --reader.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    Reader& reader;
  };

  // --- characters
  bool at_end() const { return pos_ >= text_.size(); }
  char current() const { return text_[pos_]; }

  // Skips white space and comments; stops at the first other character.
  void skip_blank() {
    while (!at_end()) {
      const char c = current();
      if (c == '/') {
        skip_comment();
        continue;
      }
      std::size_t next = pos_;
      const std::uint32_t code = decode_utf8(text_, next);
      if (!is_white_space(code)) return;
      pos_ = next;
    }
  }

  void skip_comment() {
    const std::size_t start = pos_;
    if (pos_ + 1 >= text_.size()) {
      ++pos_;
      fail_end();
    }
    const char kind = text_[pos_ + 1];
    if (kind == '/') {
      const std::size_t line_end = text_.find('\n', pos_);
      pos_ = line_end == std::string_view::npos ? text_.size() : line_end;
      return;
    }
    if (kind != '*') {
      std::size_t after = pos_ + 1;
      decode_utf8(text_, after);
      std::string message = "Unexpected char '";
      message.append(text_, pos_ + 1, after - pos_ - 1);
      message += '\'';
      fail(std::move(message), start, after);
    }
    // Block comments nest.
    pos_ += 2;
    std::size_t open = 1;
    while (open > 0) {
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

  // The next character after blanks; fails at the end of the text.
  char peek() {
    skip_blank();
    if (at_end()) fail_end();
    return current();
  }
  bool consume(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  void expect(char c, const char* message) {
    if (!consume(c)) fail(message);
  }
  bool starts_value(char c) const {
    return c == '(' || c == '[' || c == '{' || c == '"' || c == '\'' || c == '+' || c == '-' ||
           c == '.' || is_digit(c) || is_identifier_start(c);
  }
  // After an entry: a comma, or the closing character, which is then consumed. Returns true
  // when the enclosing form is closed.
  bool entry_end(char close, const char* close_message) {
    if (consume(',')) return consume(close);
    if (consume(close)) return true;
    fail(starts_value(current()) ? "Expected comma" : close_message);
  }

  // --- identifiers
  bool at_identifier() { return is_identifier_start(peek()); }
  std::string_view identifier() {
    if (!at_identifier()) fail("Expected identifier");
    const std::size_t start = pos_;
    while (!at_end() && is_identifier_char(current())) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  template <std::size_t N>
  std::size_t variant(std::string_view enumeration, const std::array<std::string_view, N>& names) {
    const std::size_t start = (skip_blank(), pos_);
    const std::string_view name = identifier();
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == name) return i;
    }
    fail("Unexpected variant named " + quoted(name) + " in enum " + quoted(enumeration) + ", " +
             expected_names(names),
         start, pos_);
  }

  // --- records
  // Reads "(" fields ")", optionally preceded by the record's name; field(i) reads the value of
  // the i-th of `names`. Unknown fields are skipped or refused; a field may occur only once and
  // every field must occur except those whose bit is set in `optional_mask`.
  template <std::size_t N, class Field>
  void record(std::string_view name, const std::array<std::string_view, N>& names,
              UnknownFields unknown, std::size_t optional_mask, Field field,
              bool allow_name = true) {
    const std::size_t start = (skip_blank(), pos_);
    if (allow_name && at_identifier()) {
      const std::string_view found = identifier();
      if (found != name) {
        fail("Expected struct " + quoted(name) + " but found " + quoted(found), start, pos_);
      }
    }
    if (!consume('(')) fail("Expected opening `(` for struct " + quoted(name));
    Level level(*this);
    std::array<bool, N> seen{};
    if (!consume(')')) {
      do {
        const std::size_t field_start = (skip_blank(), pos_);
        const std::string_view found = identifier();
        const std::size_t field_end = pos_;
        expect(':', "Expected colon");
        std::size_t index = N;
        for (std::size_t i = 0; i < N; ++i) {
          if (names[i] == found) index = i;
        }
        if (index == N) {
          if (unknown == UnknownFields::Refuse) {
            fail("Unexpected field named " + quoted(found) + " in " + quoted(name) + ", " +
                     expected_names(names),
                 field_start, field_end);
          }
          skip_value();
        } else {
          if (seen[index]) {
            fail("Unexpected duplicate field named " + quoted(found) + " in " + quoted(name),
                 field_start, field_end);
          }
          seen[index] = true;
          field(index);
        }
      } while (!entry_end(')', "Expected closing `)`"));
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && (optional_mask & (std::size_t{1} << i)) == 0) {
        fail("Unexpected missing field named " + quoted(names[i]) + " in " + quoted(name), start,
             pos_);
      }
    }
  }

  // --- plain values
  template <class T>
  T integer() {
    const std::size_t start = (skip_blank(), pos_);
    if (!at_end() && current() == '+') ++pos_;
    if (at_end() || !is_digit(current())) {
      pos_ = start;
      fail(at_end() ? "Unexpected end of input" : "Expected integer");
    }
    T value = 0;
    bool overflow = false;
    while (!at_end() && is_digit(current())) {
      const T digit = static_cast<T>(current() - '0');
      if (value > (std::numeric_limits<T>::max() - digit) / 10) overflow = true;
      if (!overflow) value = static_cast<T>(value * 10 + digit);
      ++pos_;
    }
    if (overflow) fail("Integer is out of bounds", start, pos_);
    return value;
  }

  bool boolean() {
    const std::size_t start = (skip_blank(), pos_);
    if (at_identifier()) {
      const std::string_view word = identifier();
      if (word == "true") return true;
      if (word == "false") return false;
    }
    pos_ = start;
    fail("Expected boolean");
  }

  // Scans a number in the notation's decimal forms; returns false without moving when there is
  // none. Sets `literal` to the digits without a leading "+".
  bool scan_number(std::string_view& literal) {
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
    if (at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) {
      std::size_t e = at + 1;
      if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
      if (e < text_.size() && is_digit(text_[e])) {
        while (e < text_.size() && is_digit(text_[e])) ++e;
        at = e;
      }
    }
    const std::size_t literal_start = text_[start] == '+' ? sign_end : start;
    literal = text_.substr(literal_start, at - literal_start);
    pos_ = at;
    return true;
  }

  float floating() {
    const std::size_t start = (skip_blank(), pos_);
    if (at_end()) fail_end();
    bool negative = false;
    std::size_t at = pos_;
    if (text_[at] == '+' || text_[at] == '-') negative = text_[at++] == '-';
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
  float to_float(std::string_view literal, std::size_t start) {
    float value = 0.0f;
    const char* first = literal.data();
    const char* last = first + literal.size();
    auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc() && result.ptr == last) return value;
    if (result.ec != std::errc::result_out_of_range) fail("Expected float", start, pos_);
    // Out of range means the nearest float is an infinity or zero; which one, the decimal
    // exponent tells.
    const bool negative = literal.front() == '-';
    const float magnitude =
        decimal_exponent(literal) > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -magnitude : magnitude;
  }

  // The power of ten of the literal's first significant digit (saturating); only its sign
  // matters.
  static long long decimal_exponent(std::string_view literal) {
    long long position = 0;  // power of ten of the digit under the cursor
    std::size_t i = literal.front() == '-' ? 1 : 0;
    std::size_t whole = 0;
    for (std::size_t j = i; j < literal.size() && is_digit(literal[j]); ++j) ++whole;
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
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (literal[j] - '0');
      }
      if (negative) exponent = -exponent;
    }
    if (first_significant == std::numeric_limits<long long>::min()) return -1;
    return first_significant + exponent;
  }

  std::string string() {
    const std::size_t start = (skip_blank(), pos_);
    if (at_end()) fail_end();
    if (current() != '"') fail("Expected string");
    ++pos_;
    std::string out;
    for (;;) {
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
  std::uint32_t escape() {
    const std::size_t start = pos_;
    ++pos_;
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

  // --- composite values of the script
  Keyframe tick() {
    const std::size_t start = (skip_blank(), pos_);
    if (at_identifier()) {
      const std::string_view found = identifier();
      if (found != "Keyframe") {
        fail("Expected struct `Keyframe` but found " + quoted(found), start, pos_);
      }
    }
    if (!consume('(')) fail("Expected opening `(` for struct `Keyframe`");
    Level level(*this);
    const Keyframe k{integer<std::uint32_t>()};
    consume(',');
    expect(')', "Expected closing `)`");
    return k;
  }

  Vec2 vec2() {
    expect('(', "Expected opening `(`");
    Level level(*this);
    Vec2 v;
    v.x = floating();
    expect(',', "Expected comma");
    v.y = floating();
    consume(',');
    expect(')', "Expected closing `)`");
    return v;
  }

  // --- values of the script, each read into its place
  void read(std::uint32_t& v) { v = integer<std::uint32_t>(); }
  void read(std::uint64_t& v) { v = integer<std::uint64_t>(); }
  void read(float& v) { v = floating(); }
  void read(bool& v) { v = boolean(); }
  void read(Keyframe& k) { k = tick(); }
  void read(Vec2& v) { v = vec2(); }
  void read(std::string& text) { text = string(); }

  template <script::NamedEnumeration E>
  void read(E& e) {
    using Names = script::Enumeration<E>;
    e = static_cast<E>(variant(Names::name, Names::names));
  }

  // The record's fields in any order, each read into its member.
  template <class Record, class... Members>
  void read_record(const script::RecordSchema<Record, Members...>& schema, Record& r,
                   bool allow_name = true) {
    record(
        schema.name, schema.names, schema.unknown, 0,
        [&](std::size_t index) {
          [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((index == I ? read(r.*std::get<I>(schema.fields).member) : void()), ...);
          }
          (std::index_sequence_for<Members...>{});
        },
        allow_name);
  }
  template <script::SchemaRecord Record>
  void read(Record& r) {
    read_record(script::Schema<Record>::value, r);
  }

  template <class T>
  void read(std::vector<T>& items) {
    items = list<T>([this] {
      T item;
      read(item);
      return item;
    });
  }

  template <class T>
  void read(std::map<Keyframe, T>& tree) {
    expect('{', "Expected opening `{`");
    Level level(*this);
    if (consume('}')) return;
    do {
      const Keyframe key = tick();
      expect(':', "Expected colon");
      T v;
      read(v);
      tree.insert_or_assign(key, v);
    } while (!entry_end('}', "Expected closing `}`"));
  }

  template <class T, class Element>
  std::vector<T> list(Element element) {
    expect('[', "Expected opening `[`");
    Level level(*this);
    std::vector<T> items;
    if (consume(']')) return items;
    do {
      items.push_back(element());
    } while (!entry_end(']', "Expected closing `]`"));
    return items;
  }

  void read(Interval& i) {
    const std::size_t kind = variant("Interval", script::interval_names);
    expect('(', "Expected opening `(`");
    Level level(*this);
    i = Interval{};
    if (kind == static_cast<std::size_t>(Interval::Kind::Finite)) {
      i.kind = Interval::Kind::Finite;
      read_record(script::finite_interval, i, false);
    } else {
      i.kind = Interval::Kind::Infinite;
      read_record(script::infinite_interval, i, false);
    }
    consume(',');
    expect(')', "Expected closing `)`");
  }

  [[noreturn]] void tuple_size(std::size_t found) {
    static constexpr std::array<const char*, 3> counts = {"zero elements", "one element",
                                                          "2 elements"};
    fail(std::string("Expected a tuple of size 3 but found ") + counts[found] + " instead");
  }

  // "None", or "Some((" source ", " target ", " link record "))".
  void edge(GraphRecord& g) {
    const std::size_t start = (skip_blank(), pos_);
    if (!at_end() && is_identifier_start(current())) {
      const std::string_view word = identifier();
      if (word == "None") {
        g.edges.emplace_back();
        return;
      }
      if (word == "Some" && consume('(')) {
        Level outer(*this);
        expect('(', "Expected opening `(`");
        Level inner(*this);
        if (peek() == ')') tuple_size(0);
        EdgeSpans spans;
        spans.source_start = (skip_blank(), pos_);
        const NodeIndex source = integer<std::uint32_t>();
        spans.source_end = pos_;
        if (!consume(',')) {
          if (peek() == ')') tuple_size(1);
          fail("Expected comma");
        }
        if (peek() == ')') tuple_size(1);
        spans.target_start = (skip_blank(), pos_);
        const NodeIndex target = integer<std::uint32_t>();
        spans.target_end = pos_;
        if (!consume(',')) {
          if (peek() == ')') tuple_size(2);
          fail("Expected comma");
        }
        if (peek() == ')') tuple_size(2);
        AnimatedLink link;
        read(link);
        consume(',');
        expect(')', "Expected closing `)`");
        consume(',');
        expect(')', "Expected closing `)`");
        g.edges.emplace_back(AnimatedNodeGraph::Graph::Link{source, target, std::move(link)});
        g.edge_spans.push_back(spans);
        return;
      }
    }
    pos_ = start;
    fail("Expected option");
  }

  void read(AnimatedNodeGraph& graph) {
    using script::GraphField;
    GraphRecord g;
    std::size_t property = script::directed;
    std::size_t property_start = 0, property_end = 0, edges_start = 0, edges_end = 0;
    constexpr std::size_t optional_fields = std::size_t{1}
                                            << static_cast<std::size_t>(GraphField::NodeHoles);
    record(script::graph_record_name, script::graph_fields, UnknownFields::Skip, optional_fields,
           [&](std::size_t field) {
             switch (static_cast<GraphField>(field)) {
               case GraphField::Nodes:
                 read(g.nodes);
                 break;
               case GraphField::NodeHoles:
                 g.holes = list<std::uint32_t>([&] {
                   const std::size_t start = (skip_blank(), pos_);
                   const std::uint32_t hole = integer<std::uint32_t>();
                   g.hole_spans.emplace_back(start, pos_);
                   return hole;
                 });
                 break;
               case GraphField::EdgeProperty:
                 property_start = (skip_blank(), pos_);
                 property = variant(script::edge_property_name, script::edge_property_names);
                 property_end = pos_;
                 break;
               case GraphField::Edges:
                 edges_start = (skip_blank(), pos_);
                 expect('[', "Expected opening `[`");
                 {
                   Level level(*this);
                   if (!consume(']')) {
                     do {
                       edge(g);
                     } while (!entry_end(']', "Expected closing `]`"));
                   }
                 }
                 edges_end = pos_;
                 break;
             }
           });
    graph = rebuild(std::move(g), property, property_start, property_end, edges_start, edges_end);
  }

  // Puts every node at its slot and checks the links: the holes strictly ascending and within
  // the slot count, every link end an occupied slot, no cycle over all links.
  AnimatedNodeGraph rebuild(GraphRecord g, std::size_t property, std::size_t property_start,
                            std::size_t property_end, std::size_t edges_start,
                            std::size_t edges_end) {
    if (property != script::directed) {
      fail(std::string("graph edge property mismatch, expected directed, found ") +
               std::string(script::edge_property_names[property]),
           property_start, property_end);
    }
    const std::size_t slots = g.nodes.size() + g.holes.size();
    if (slots > no_index) fail("Integer is out of bounds", edges_start, edges_end);
    for (std::size_t i = 0; i < g.holes.size(); ++i) {
      if (g.holes[i] >= slots || (i > 0 && g.holes[i] <= g.holes[i - 1])) {
        fail("invalid value: node hole `" + std::to_string(g.holes[i]) + "` is not allowed.",
             g.hole_spans[i].first, g.hole_spans[i].second);
      }
    }
    std::vector<std::optional<AnimatedNode>> nodes(slots);
    std::vector<bool> occupied(slots, true);
    for (std::uint32_t hole : g.holes) occupied[hole] = false;
    std::size_t next = 0;
    for (std::size_t s = 0; s < slots; ++s) {
      if (occupied[s]) nodes[s] = std::move(g.nodes[next++]);
    }
    g.nodes.clear();
    g.nodes.shrink_to_fit();

    std::size_t present = 0;
    for (const auto& e : g.edges) {
      if (!e) continue;
      const EdgeSpans& spans = g.edge_spans[present++];
      auto check = [&](NodeIndex n, std::size_t start, std::size_t end) {
        if (n >= slots || !occupied[n]) {
          fail("invalid value: node index `" + std::to_string(n) +
                   "` does not exist in graph with node bound " + std::to_string(slots),
               start, end);
        }
      };
      check(e->source, spans.source_start, spans.source_end);
      check(e->target, spans.target_start, spans.target_end);
    }
    auto [stable, bad] = AnimatedNodeGraph::Graph::from_slots(std::move(nodes), std::move(g.edges));
    if (!stable)
      fail("invalid value: node index `" + std::to_string(bad.node) + "` does not exist");
    auto acyclic = AnimatedNodeGraph::from_graph(std::move(*stable));
    if (!acyclic) {
      fail("Expected an acyclic graph but found graph with cycles instead", edges_start, edges_end);
    }
    return std::move(*acyclic);
  }

  // --- skipping a value of an unknown field: any value of the notation, kept or not
  void skip_value() {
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
        decode_utf8(text_, pos_);
      }
      if (at_end() || current() != '\'') fail("Expected end of character", start, pos_);
      ++pos_;
      return;
    }
    if (is_identifier_start(c)) {
      identifier();
      skip_blank();
      if (!at_end() && current() == '(') skip_group();
      return;
    }
    if (c == '+' || c == '-' || c == '.' || is_digit(c)) {
      floating();
      return;
    }
    fail("Expected identifier");
  }

  // "(" … ")", "[" … "]" or "{" … "}": values separated by commas, each optionally followed by
  // ":" and a second value (field names and map keys).
  void skip_group() {
    const char open = current();
    const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
    const char* close_message = open == '('   ? "Expected closing `)`"
                                : open == '[' ? "Expected closing `]`"
                                              : "Expected closing `}`";
    Level level(*this);
    ++pos_;
    if (consume(close)) return;
    do {
      skip_value();
      if (open != '[' && consume(':')) skip_value();
    } while (!entry_end(close, close_message));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

TextPosition position_of(std::string_view text, std::size_t offset) {
  TextPosition p;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == '\n') {
      ++p.line;
      p.column = 1;
    } else if ((byte & 0xC0u) != 0x80u) {
      ++p.column;
    }
  }
  return p;
}

}  // namespace

Result<AnimatedGraph, ScriptError> parse_animation(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (decode_utf8(text, at) == invalid_code_point) {
      const TextPosition p = position_of(text, start);
      return Err<ScriptError>{ScriptError{"Invalid UTF-8 byte sequence", p, p}};
    }
  }
  try {
    return Reader(text).root();
  } catch (const Failure& failure) {
    return Err<ScriptError>{ScriptError{failure.message, position_of(text, failure.start),
                                        position_of(text, failure.end)}};
  }
}

}  // namespace glint
