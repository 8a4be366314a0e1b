/*
 * Writes an AnimatedGraph as the script text that parse_animation reads, appending into one
 * string. Writer walks the value with one overload per type, driven by the same schemas the reader
 * uses, so each record's fields come out in schema order. depth sets the indentation at four
 * spaces per level, and every field, element and entry ends with a comma. The graph is written
 * slot by slot so that its node holes and empty link slots survive a round trip.
 */
#include "nodes/script/script_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "nodes/script/script_schema.hpp"
#include "nodes/script/text_escapes.hpp"

namespace glint {
namespace {

using script::graph_field_name;
using script::GraphField;

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void animation(const AnimatedGraph& a) { value(a, 0); }

 private:
  void open(char c) { out_ += c; }
  void newline(int depth) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 4, ' ');
  }
  void field(int depth, std::string_view name) {
    newline(depth);
    out_ += name;
    out_ += ": ";
  }
  void end_field() { out_ += ','; }
  void close(int depth, char c) {
    newline(depth);
    out_ += c;
  }

  // 24 bytes hold the 20 digits of the largest uint64.
  void integer(std::uint64_t v) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, result.ptr);
  }
  void tick(Keyframe k) {
    out_ += '(';
    integer(k.tick);
    out_ += ')';
  }

  // --- values; `depth` is the depth of the line on which the value starts
  void value(std::uint32_t v, int) { integer(v); }
  void value(std::uint64_t v, int) { integer(v); }
  void value(float v, int) { write_float(out_, v); }
  void value(bool v, int) { out_ += v ? "true" : "false"; }
  void value(Keyframe k, int) { tick(k); }
  void value(Vec2 v, int) {
    out_ += '(';
    write_float(out_, v.x);
    out_ += ", ";
    write_float(out_, v.y);
    out_ += ')';
  }
  void value(const std::string& text, int) { write_string(out_, text); }

  template <script::NamedEnumeration E>
  void value(E variant, int) {
    // Indexes names by the variant's numeric value, the inverse of the reader's cast.
    out_ += script::Enumeration<E>::names[static_cast<std::size_t>(variant)];
  }

  // A record of fields, its name left out: `(`, one field per line one level deeper, `)`.
  template <class Record, class... Members>
  void record(const script::RecordSchema<Record, Members...>& schema, const Record& r, int depth) {
    open('(');
    // A fold over the schema's fields. Each field becomes its own line `name: value,` one level
    // deeper; for example, a node's visible field at depth 0 gives `    visible: true,`.
    std::apply(
        [&](const auto&... f) {
          ((field(depth + 1, f.name), value(r.*f.member, depth + 1), end_field()), ...);
        },
        schema.fields);
    close(depth, ')');
  }
  template <script::SchemaRecord Record>
  void value(const Record& r, int depth) {
    record(script::Schema<Record>::value, r, depth);
  }

  // Written inline around its payload record: `Finite((`, the fields one level deeper, `))`.
  void value(const Interval& i, int depth) {
    if (i.is_finite()) {
      variant_record(script::finite_interval, i, depth);
    } else {
      variant_record(script::infinite_interval, i, depth);
    }
  }
  template <class Schema>
  void variant_record(const Schema& schema, const Interval& i, int depth) {
    out_ += schema.name;
    out_ += '(';
    record(schema, i, depth);
    out_ += ')';
  }

  // A list opened on a line at depth d: elements at depth d + 1.
  template <class T>
  void value(const std::vector<T>& items, int depth) {
    // Empty containers stay on one line as `[]` or `{}`.
    if (items.empty()) {
      out_ += "[]";
      return;
    }
    open('[');
    for (const T& item : items) {
      newline(depth + 1);
      value(item, depth + 1);
      end_field();
    }
    close(depth, ']');
  }

  // A map opened on a line at depth d: entries at depth d + 1.
  template <class T>
  void value(const std::map<Keyframe, T>& tree, int depth) {
    if (tree.empty()) {
      out_ += "{}";
      return;
    }
    open('{');
    for (const auto& [key, v] : tree) {
      newline(depth + 1);
      // Keys come out in ascending keyframe order, as the map iterates, and each entry is `(tick):
      // value,`.
      tick(key);
      out_ += ": ";
      value(v, depth + 1);
      end_field();
    }
    close(depth, '}');
  }

  void value(const AnimatedNodeGraph& acyclic, int depth) {
    const auto& g = acyclic.graph();
    open('(');

    field(depth + 1, graph_field_name(GraphField::Nodes));
    // Nodes are listed in index order, skipping empty slots; the hole list below tells the reader
    // where the gaps were.
    if (g.node_count() == 0) {
      out_ += "[]";
    } else {
      open('[');
      for (NodeIndex n = 0; n < g.node_bound(); ++n) {
        if (const AnimatedNode* weight = g.node_weight(n)) {
          newline(depth + 2);
          value(*weight, depth + 2);
          end_field();
        }
      }
      close(depth + 1, ']');
    }
    end_field();

    field(depth + 1, graph_field_name(GraphField::NodeHoles));
    // There are no holes exactly when every slot below node_bound is occupied.
    if (g.node_count() == g.node_bound()) {
      out_ += "[]";
    } else {
      open('[');
      for (NodeIndex n = 0; n < g.node_bound(); ++n) {
        if (!g.contains_node(n)) {
          newline(depth + 2);
          integer(n);
          end_field();
        }
      }
      close(depth + 1, ']');
    }
    end_field();

    field(depth + 1, graph_field_name(GraphField::EdgeProperty));
    out_ += script::edge_property_names[script::directed];
    end_field();

    field(depth + 1, graph_field_name(GraphField::Edges));
    // Every link slot below link_bound is written, an empty one as `None`, so that links keep
    // their indices.
    if (g.link_bound() == 0) {
      out_ += "[]";
    } else {
      open('[');
      for (LinkIndex l = 0; l < g.link_bound(); ++l) {
        newline(depth + 2);
        if (const auto* link = g.link(l)) {
          out_ += "Some((";
          integer(link->source);
          out_ += ", ";
          integer(link->target);
          out_ += ", ";
          value(link->weight, depth + 2);
          out_ += "))";
        } else {
          out_ += "None";
        }
        end_field();
      }
      close(depth + 1, ']');
    }
    end_field();

    close(depth, ')');
  }

  std::string& out_;
};

// Writes lowercase hex digits, so 0xFFFD gives `fffd`; 8 bytes hold any 32-bit value.
void append_hex(std::string& out, std::uint32_t v) {
  char buffer[8];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v, 16);
  out.append(buffer, result.ptr);
}

}  // namespace

// NaN keeps its sign; the infinities are written as `inf` and `-inf`.
void write_float(std::string& out, float value) {
  if (std::isnan(value)) {
    out += std::signbit(value) ? "-NaN" : "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // The shortest digits that read back as the same float, then placed positionally.
  char buffer[32];
  // Scientific form with the shortest digits that read back exactly; for example, 150.0f gives
  // `1.5e+02`.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits;
  // Keeps the mantissa digits without the point, so `1.5` becomes `15`.
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // from_chars does not accept a leading `+`, so it is skipped; a `-` is parsed as part of the
  // exponent.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
  // For digits `15` and exponent 2, whole is 3 and the output is `150.0`; digits `12345` with
  // exponent 2 give `123.45`. Zero is `0e+00` and comes out as `0.0`.
  if (exponent >= 0) {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, whole);
      out += '.';
      out.append(digits, whole);
    }
  } else {
    // For `1.25e-03`: `0.`, then two zeros, then `125`, giving `0.00125`.
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
}

void write_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin = at;
    const std::uint32_t c = decode_utf8(text, at);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\'':
        out += "\\'";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (c == invalid_code_point || needs_escape(c)) {
          // Bytes that are not UTF-8 cannot be written as they are: they become U+FFFD.
          out += "\\u{";
          append_hex(out, c == invalid_code_point ? 0xFFFD : c);
          out += '}';
        } else {
          // Copies the character's original bytes, not a re-encoding of it.
          out.append(text, begin, at - begin);
        }
    }
  }
  out += '"';
}

// Starts at depth 0, so the root record's fields sit four spaces in and its `)` is at the start of
// the line.
std::string write_animation(const AnimatedGraph& animation) {
  std::string out;
  Writer(out).animation(animation);
  return out;
}

}  // namespace glint
