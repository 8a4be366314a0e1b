/*
 * Turns the scanner's tokens into an AnimatedGraph by recursive descent. Each C++ type of the
 * script has a read overload, and records go through their schema's field list. Lists, keyframe
 * maps, intervals and the graph record have readers of their own. Every reader consumes exactly
 * its value and leaves the scanner on the next token, so the overloads nest freely, and each
 * bracketed value holds a Level while its brackets are open. The graph record is gathered with the
 * text spans of its parts and handed to rebuild_graph, whose error is thrown on.
 */
#include "nodes/script/record_reader.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "nodes/script/graph_rebuild.hpp"
#include "nodes/script/script_schema.hpp"

namespace glint::script {

namespace {

// Names longer than this are quoted cut, so that a message about a name of the input stays a
// line whatever the input holds.
constexpr std::size_t longest_quoted_name = 64;

// Wraps the name in backticks. Past longest_quoted_name bytes it keeps only a prefix plus the full
// byte count, so even a huge identifier gives a bounded message.
std::string quoted(std::string_view name) {
  std::string text = "`";
  if (name.size() <= longest_quoted_name) {
    text += name;
    text += '`';
    return text;
  }
  std::size_t cut = longest_quoted_name;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  text += name.substr(0, cut);
  text += "…` (cut, " + std::to_string(name.size()) + " bytes in all)";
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

class RecordReader {
 public:
  explicit RecordReader(NotationScanner& scanner) : s_(scanner) {}

  AnimatedGraph root() {
    AnimatedGraph a;
    read(a);
    return a;
  }

 private:
  using Level = NotationScanner::Level;

  // Reads one identifier and returns its index in `names`, which callers cast to the enumeration's
  // value. An unknown name fails over that identifier's span, and the message lists every accepted
  // name.
  template <std::size_t N>
  std::size_t variant(std::string_view enumeration, const std::array<std::string_view, N>& names) {
    const std::size_t start = s_.token_start();
    const std::string_view name = s_.identifier();
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == name) return i;
    }
    s_.fail("Unexpected variant named " + quoted(name) + " in enum " + quoted(enumeration) + ", " +
                expected_names(names),
            start, s_.position());
  }

  // --- records
  // Reads "(" fields ")", optionally preceded by the record's name; field(i) reads the value of
  // the i-th of `names`. Unknown fields are skipped or refused; a field may occur only once and
  // every field must occur except those whose bit is set in `optional_mask`.
  template <std::size_t N, class Field>
  void record(std::string_view name, const std::array<std::string_view, N>& names,
              UnknownFields unknown, std::size_t optional_mask, Field field,
              bool allow_name = true) {
    // The record's name is optional in the text but must match exactly when present. For example,
    // `Foo(…)` where `AnimatedNode` is expected fails over the span of `Foo`.
    const std::size_t start = s_.token_start();
    if (allow_name && s_.at_identifier()) {
      const std::string_view found = s_.identifier();
      if (found != name) {
        s_.fail("Expected struct " + quoted(name) + " but found " + quoted(found), start,
                s_.position());
      }
    }
    if (!s_.consume('(')) s_.fail("Expected opening `(` for struct " + quoted(name));
    // Held until the closing bracket, as in every bracketed reader below.
    Level level(s_);
    // One flag per schema field, set when that field is read, for the duplicate and missing
    // checks.
    std::array<bool, N> seen{};
    // An immediate `)` is an empty record, which then passes only if every field's bit is set in
    // optional_mask.
    if (!s_.consume(')')) {
      do {
        const std::size_t field_start = s_.token_start();
        const std::string_view found = s_.identifier();
        const std::size_t field_end = s_.position();
        s_.expect(':', "Expected colon");
        // Linear search, in which N marks a name the schema does not have.
        std::size_t index = N;
        for (std::size_t i = 0; i < N; ++i) {
          if (names[i] == found) index = i;
        }
        if (index == N) {
          if (unknown == UnknownFields::Refuse) {
            s_.fail("Unexpected field named " + quoted(found) + " in " + quoted(name) + ", " +
                        expected_names(names),
                    field_start, field_end);
          }
          // Consumes the unknown field's value so that the loop resumes at the next field.
          s_.skip_value();
        } else {
          if (seen[index]) {
            s_.fail("Unexpected duplicate field named " + quoted(found) + " in " + quoted(name),
                    field_start, field_end);
          }
          seen[index] = true;
          // field(index) must read exactly one value; the loop then asks entry_end whether the
          // record closes.
          field(index);
        }
      } while (!s_.entry_end(')', "Expected closing `)`"));
    }
    // Missing fields are reported over the whole record, from its name or `(` to just after `)`.
    // For example, with optional_mask 0b10 and fields {0, 2, 3} seen, field 1 is excused and
    // nothing fails.
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && (optional_mask & (std::size_t{1} << i)) == 0) {
        s_.fail("Unexpected missing field named " + quoted(names[i]) + " in " + quoted(name), start,
                s_.position());
      }
    }
  }

  // --- composite values of the script
  Keyframe tick() {
    // Follows the same rules as record, for a one-field struct: an optional `Keyframe` name, the
    // tick integer, an optional trailing comma, then `)`. The writer emits just `(n)`.
    const std::size_t start = s_.token_start();
    if (s_.at_identifier()) {
      const std::string_view found = s_.identifier();
      if (found != "Keyframe") {
        s_.fail("Expected struct `Keyframe` but found " + quoted(found), start, s_.position());
      }
    }
    if (!s_.consume('(')) s_.fail("Expected opening `(` for struct `Keyframe`");
    Level level(s_);
    const Keyframe k{s_.integer<std::uint32_t>()};
    s_.consume(',');
    s_.expect(')', "Expected closing `)`");
    return k;
  }

  // A bare pair `(x, y)` with an optional trailing comma; a leading name is not accepted.
  Vec2 vec2() {
    s_.expect('(', "Expected opening `(`");
    Level level(s_);
    Vec2 v;
    v.x = s_.floating();
    s_.expect(',', "Expected comma");
    v.y = s_.floating();
    s_.consume(',');
    s_.expect(')', "Expected closing `)`");
    return v;
  }

  // --- values of the script, each read into its place
  void read(std::uint32_t& v) { v = s_.integer<std::uint32_t>(); }
  void read(std::uint64_t& v) { v = s_.integer<std::uint64_t>(); }
  void read(float& v) { v = s_.floating(); }
  void read(bool& v) { v = s_.boolean(); }
  void read(Keyframe& k) { k = tick(); }
  void read(Vec2& v) { v = vec2(); }
  void read(std::string& text) { text = s_.string(); }

  // The index is cast straight to E, so Enumeration<E>::names must list the variants in their
  // numeric order.
  template <NamedEnumeration E>
  void read(E& e) {
    using Names = Enumeration<E>;
    e = static_cast<E>(variant(Names::name, Names::names));
  }

  // The record's fields in any order, each read into its member.
  template <class Record, class... Members>
  void read_record(const RecordSchema<Record, Members...>& schema, Record& r,
                   bool allow_name = true) {
    // Mask 0 makes every schema field required.
    record(
        schema.name, schema.names, schema.unknown, 0,
        [&](std::size_t index) {
          // Expands into one comparison per member. Only the member whose position equals index is
          // read, through the read overload of its type; the other members do nothing.
          [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((index == I ? read(r.*std::get<I>(schema.fields).member) : void()), ...);
          }
          (std::index_sequence_for<Members...>{});
        },
        allow_name);
  }
  template <SchemaRecord Record>
  void read(Record& r) {
    read_record(Schema<Record>::value, r);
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
    s_.expect('{', "Expected opening `{`");
    Level level(s_);
    if (s_.consume('}')) return;
    do {
      const Keyframe key = tick();
      s_.expect(':', "Expected colon");
      T v;
      read(v);
      tree.insert_or_assign(key, v);
    } while (!s_.entry_end('}', "Expected closing `}`"));
  }

  // Reads `[` element, … `]`, calling element() once per item. It serves both vectors and the
  // graph's hole list, whose element also records a span.
  template <class T, class Element>
  std::vector<T> list(Element element) {
    s_.expect('[', "Expected opening `[`");
    Level level(s_);
    std::vector<T> items;
    if (s_.consume(']')) return items;
    do {
      items.push_back(element());
    } while (!s_.entry_end(']', "Expected closing `]`"));
    return items;
  }

  // The outer parentheses belong to the variant and the inner ones to the payload record. Because
  // allow_name is false, a name before the inner `(` fails as a missing opening bracket.
  void read(Interval& i) {
    const std::size_t kind = variant("Interval", interval_names);
    s_.expect('(', "Expected opening `(`");
    Level level(s_);
    // Reset so that an Infinite interval carries the default end, whatever i held before.
    i = Interval{};
    if (kind == static_cast<std::size_t>(Interval::Kind::Finite)) {
      i.kind = Interval::Kind::Finite;
      read_record(finite_interval, i, false);
    } else {
      i.kind = Interval::Kind::Infinite;
      read_record(infinite_interval, i, false);
    }
    s_.consume(',');
    s_.expect(')', "Expected closing `)`");
  }

  // Reports a link triple cut short, where `found` is the number of elements read before `)` and
  // is 0, 1 or 2. For example, `Some((3, 4))` fails at the missing comma after 4 and gives "found
  // 2 elements".
  [[noreturn]] void tuple_size(std::size_t found) {
    static constexpr std::array<const char*, 3> counts = {"zero elements", "one element",
                                                          "2 elements"};
    s_.fail(std::string("Expected a tuple of size 3 but found ") + counts[found] + " instead");
  }

  // The source or target of a link triple, the `members`-th member, with its place and the comma
  // that must follow it.
  NodeIndex link_end(std::size_t members, TextSpan& span) {
    span.start = s_.token_start();
    const NodeIndex node = s_.integer<std::uint32_t>();
    span.end = s_.position();
    // A `)` right before or right after the comma means the triple ended early, with `members`
    // elements read.
    if (!s_.consume(',')) {
      if (s_.peek() == ')') tuple_size(members);
      s_.fail("Expected comma");
    }
    if (s_.peek() == ')') tuple_size(members);
    return node;
  }

  // "None", or "Some((" source ", " target ", " link record "))".
  void edge(GraphRecord& g) {
    // Each entry of the edge list fills one link slot. `None` appends an empty slot so that later
    // links keep their indices, while edge_spans grows only for `Some`, so it lines up with the
    // filled slots rather than with edges.
    const std::size_t start = s_.token_start();
    if (const std::optional<std::string_view> word = s_.identifier_if_any()) {
      if (*word == "None") {
        g.edges.emplace_back();
        return;
      }
      // `Some` without a following `(`, or any other word, falls through to the failure below.
      if (*word == "Some" && s_.consume('(')) {
        // Two Levels are held, one per opening bracket of `Some((`.
        Level outer(s_);
        s_.expect('(', "Expected opening `(`");
        Level inner(s_);
        // `Some(())` is a triple with zero elements.
        if (s_.peek() == ')') tuple_size(0);
        EdgeSpans spans;
        const NodeIndex source = link_end(1, spans.source);
        const NodeIndex target = link_end(2, spans.target);
        AnimatedLink link;
        read(link);
        s_.consume(',');
        s_.expect(')', "Expected closing `)`");
        s_.consume(',');
        s_.expect(')', "Expected closing `)`");
        g.edges.emplace_back(AnimatedNodeGraph::Graph::Link{source, target, std::move(link)});
        g.edge_spans.push_back(spans);
        return;
      }
    }
    // The failure points at the start of the entry, as an empty span.
    s_.fail("Expected option", start, start);
  }

  // Collects the graph's fields into a GraphRecord along with the spans of each node hole, the
  // edge property, the edge list and the record's end, so that rebuild_graph can point its errors
  // into the text. graph is replaced only when the rebuild succeeds.
  void read(AnimatedNodeGraph& graph) {
    GraphRecord g;
    // Only node_holes may be absent; its bit is 1 << 1 = 2.
    constexpr std::size_t optional_fields = std::size_t{1}
                                            << static_cast<std::size_t>(GraphField::NodeHoles);
    record(graph_record_name, graph_fields, UnknownFields::Skip, optional_fields,
           [&](std::size_t field) {
             switch (static_cast<GraphField>(field)) {
               case GraphField::Nodes:
                 read(g.nodes);
                 break;
               case GraphField::NodeHoles:
                 g.holes = list<std::uint32_t>([&] {
                   const std::size_t start = s_.token_start();
                   const std::uint32_t hole = s_.integer<std::uint32_t>();
                   g.hole_spans.push_back(TextSpan{start, s_.position()});
                   return hole;
                 });
                 break;
               case GraphField::EdgeProperty:
                 g.edge_property_span.start = s_.token_start();
                 // Either name is accepted here and stored as its index, together with its span.
                 g.edge_property = variant(edge_property_name, edge_property_names);
                 g.edge_property_span.end = s_.position();
                 break;
               case GraphField::Edges:
                 // Read by hand rather than through list, because each entry appends to g itself.
                 g.edges_span.start = s_.token_start();
                 s_.expect('[', "Expected opening `[`");
                 {
                   Level level(s_);
                   if (!s_.consume(']')) {
                     do {
                       edge(g);
                     } while (!s_.entry_end(']', "Expected closing `]`"));
                   }
                 }
                 g.edges_span.end = s_.position();
                 break;
             }
           });
    // Marks the position just after the record's `)`.
    g.end = s_.position();
    auto rebuilt = rebuild_graph(std::move(g));
    if (!rebuilt) throw std::move(rebuilt).error();
    graph = std::move(*rebuilt);
  }

  NotationScanner& s_;
};

}  // namespace

// The reader only borrows the scanner; parse_animation goes on with the same scanner after the
// root.
AnimatedGraph read_animated_graph(NotationScanner& scanner) { return RecordReader(scanner).root(); }

}  // namespace glint::script
