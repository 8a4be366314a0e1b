#include "nodes/script/script_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <system_error>

#include "nodes/script/script_names.hpp"
#include "nodes/script/text_escapes.hpp"

namespace glint {
namespace {

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void animation(const AnimatedGraph& a) {
    open('(');
    field(1, "source");
    graph(a.source, 1);
    end_field();
    field(1, "output");
    integer(a.output);
    end_field();
    field(1, "pan_history");
    timeline(a.pan_history, 1);
    end_field();
    field(1, "zoom_history");
    timeline(a.zoom_history, 1);
    end_field();
    field(1, "shader_visibility_history");
    timeline(a.shader_visibility_history, 1);
    end_field();
    field(1, "texts");
    list(a.texts, 1, [this](const AnimatedText& t, int d) { text(t, d); });
    end_field();
    field(1, "goals");
    list(a.goals, 1, [this](const GoalUnlock& g, int d) { goal(g, d); });
    end_field();
    close(0, ')');
  }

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
  void vec2(Vec2 v) {
    out_ += '(';
    write_float(out_, v.x);
    out_ += ", ";
    write_float(out_, v.y);
    out_ += ')';
  }
  void value(float v, int) { write_float(out_, v); }
  void value(Vec2 v, int) { vec2(v); }
  void value(bool v, int) { out_ += v ? "true" : "false"; }

  // A list opened on a line at depth d: elements at depth d + 1.
  template <class Range, class Element>
  void list(const Range& items, int depth, Element element) {
    if (std::begin(items) == std::end(items)) {
      out_ += "[]";
      return;
    }
    open('[');
    for (const auto& item : items) {
      newline(depth + 1);
      element(item, depth + 1);
      end_field();
    }
    close(depth, ']');
  }

  template <class T>
  void timeline(const Timeline<T>& t, int depth) {
    open('(');
    field(depth + 1, "tree");
    if (t.tree.empty()) {
      out_ += "{}";
    } else {
      open('{');
      for (const auto& [key, v] : t.tree) {
        newline(depth + 2);
        tick(key);
        out_ += ": ";
        value(v, depth + 2);
        end_field();
      }
      close(depth + 1, '}');
    }
    end_field();
    close(depth, ')');
  }

  // Written inline around its payload record: `Finite((`, the fields one level deeper, `))`.
  void interval(const Interval& i, int depth) {
    out_ += interval_names[static_cast<std::size_t>(i.kind)];
    out_ += "((";
    field(depth + 1, "start");
    tick(i.start);
    end_field();
    if (i.is_finite()) {
      field(depth + 1, "end");
      tick(i.end);
      end_field();
    }
    newline(depth);
    out_ += "))";
  }

  void node(const AnimatedNode& n, int depth) {
    open('(');
    field(depth + 1, "function");
    out_ += shader_function_names[index_of(n.function)];
    end_field();
    field(depth + 1, "visible");
    interval(n.visible, depth + 1);
    end_field();
    field(depth + 1, "movements");
    timeline(n.movements, depth + 1);
    end_field();
    field(depth + 1, "fields");
    list(n.fields, depth + 1, [this](const Timeline<float>& t, int d) { timeline(t, d); });
    end_field();
    close(depth, ')');
  }

  void link_record(const AnimatedLink& l, int depth) {
    open('(');
    field(depth + 1, "visible");
    interval(l.visible, depth + 1);
    end_field();
    field(depth + 1, "field_index");
    integer(l.field_index);
    end_field();
    close(depth, ')');
  }

  void graph(const AnimatedNodeGraph& acyclic, int depth) {
    const auto& g = acyclic.graph();
    open('(');

    field(depth + 1, "nodes");
    if (g.node_count() == 0) {
      out_ += "[]";
    } else {
      open('[');
      for (NodeIndex n = 0; n < g.node_bound(); ++n) {
        if (const AnimatedNode* weight = g.node_weight(n)) {
          newline(depth + 2);
          node(*weight, depth + 2);
          end_field();
        }
      }
      close(depth + 1, ']');
    }
    end_field();

    field(depth + 1, "node_holes");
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

    field(depth + 1, "edge_property");
    out_ += edge_property_names[1];
    end_field();

    field(depth + 1, "edges");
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
          link_record(link->weight, depth + 2);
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

  void text(const AnimatedText& t, int depth) {
    open('(');
    field(depth + 1, "appear");
    tick(t.appear);
    end_field();
    field(depth + 1, "disappear");
    tick(t.disappear);
    end_field();
    field(depth + 1, "content");
    write_string(out_, t.content);
    end_field();
    field(depth + 1, "position");
    vec2(t.position);
    end_field();
    field(depth + 1, "colour");
    out_ += text_colour_names[static_cast<std::size_t>(t.colour)];
    end_field();
    field(depth + 1, "background");
    value(t.background, 0);
    end_field();
    field(depth + 1, "title_font");
    value(t.title_font, 0);
    end_field();
    close(depth, ')');
  }

  void goal(const GoalUnlock& g, int depth) {
    open('(');
    field(depth + 1, "position");
    vec2(g.position);
    end_field();
    field(depth + 1, "unlocks");
    out_ += shader_function_names[index_of(g.unlocks)];
    end_field();
    close(depth, ')');
  }

  std::string& out_;
};

void append_hex(std::string& out, std::uint32_t v) {
  char buffer[8];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v, 16);
  out.append(buffer, result.ptr);
}

}  // namespace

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
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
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
          out.append(text, begin, at - begin);
        }
    }
  }
  out += '"';
}

std::string write_animation(const AnimatedGraph& animation) {
  std::string out;
  Writer(out).animation(animation);
  return out;
}

}  // namespace glint
