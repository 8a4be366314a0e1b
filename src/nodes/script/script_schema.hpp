#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "nodes/graph/elements/node_kinds.hpp"
#include "nodes/script/animated_graph.hpp"
#include "nodes/script/keyframe.hpp"
#include "nodes/script/timeline.hpp"

// The records of the script text as the reader and the writer both see them: each record's name,
// its fields in the order they are written and the member each is kept in, and the names of the
// enumerations' variants.
namespace glint::script {

// What the reader does with a field the record does not have.
enum class UnknownFields : std::uint8_t { Skip, Refuse };

// One field of a record: its name in the text and the member that holds its value.
template <class Record, class Member>
struct Field {
  std::string_view name;
  Member Record::*member;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view name, Member Record::*member) {
  return {name, member};
}

// A record of the text: `name(field: value, ...)`. Every field must be present.
template <class Record, class... Members>
struct RecordSchema {
  std::string_view name;
  UnknownFields unknown;
  std::tuple<Field<Record, Members>...> fields;
  // The fields' names, in the same order.
  std::array<std::string_view, sizeof...(Members)> names;
};

template <class Record, class... Members>
constexpr RecordSchema<Record, Members...> record(std::string_view name, UnknownFields unknown,
                                                  Field<Record, Members>... fields) {
  return {name, unknown, {fields...}, {fields.name...}};
}

// The schema of each record that is read and written field by field, as `value`.
template <class Record>
struct Schema;

template <>
struct Schema<AnimatedGraph> {
  static constexpr auto value = record(
      "AnimatedGraph", UnknownFields::Skip, field("source", &AnimatedGraph::source),
      field("output", &AnimatedGraph::output), field("pan_history", &AnimatedGraph::pan_history),
      field("zoom_history", &AnimatedGraph::zoom_history),
      field("shader_visibility_history", &AnimatedGraph::shader_visibility_history),
      field("texts", &AnimatedGraph::texts), field("goals", &AnimatedGraph::goals));
};

template <>
struct Schema<AnimatedNode> {
  static constexpr auto value =
      record("AnimatedNode", UnknownFields::Skip, field("function", &AnimatedNode::function),
             field("visible", &AnimatedNode::visible), field("movements", &AnimatedNode::movements),
             field("fields", &AnimatedNode::fields));
};

template <>
struct Schema<AnimatedLink> {
  static constexpr auto value =
      record("AnimatedLink", UnknownFields::Skip, field("visible", &AnimatedLink::visible),
             field("field_index", &AnimatedLink::field_index));
};

template <>
struct Schema<AnimatedText> {
  static constexpr auto value =
      record("AnimatedText", UnknownFields::Skip, field("appear", &AnimatedText::appear),
             field("disappear", &AnimatedText::disappear), field("content", &AnimatedText::content),
             field("position", &AnimatedText::position), field("colour", &AnimatedText::colour),
             field("background", &AnimatedText::background),
             field("title_font", &AnimatedText::title_font));
};

template <>
struct Schema<GoalUnlock> {
  static constexpr auto value =
      record("GoalUnlock", UnknownFields::Skip, field("position", &GoalUnlock::position),
             field("unlocks", &GoalUnlock::unlocks));
};

template <class T>
struct Schema<Timeline<T>> {
  static constexpr auto value =
      record("Timeline", UnknownFields::Skip, field("tree", &Timeline<T>::tree));
};

template <class Record>
concept SchemaRecord = requires {
  Schema<Record>::value;
};

// An interval is the variant of its kind with a record inside, written without that record's
// name: `Finite((start: …, end: …))` or `Infinite((start: …))`. Indexed by Interval::Kind.
inline constexpr auto finite_interval =
    record("Finite", UnknownFields::Refuse, field("start", &Interval::start),
           field("end", &Interval::end));
inline constexpr auto infinite_interval =
    record("Infinite", UnknownFields::Refuse, field("start", &Interval::start));
inline constexpr std::array<std::string_view, 2> interval_names = {finite_interval.name,
                                                                   infinite_interval.name};

// The enumerations written as the bare name of their variant, indexed by the variant.
template <class E>
struct Enumeration;

template <>
struct Enumeration<ShaderFunction> {
  static constexpr std::string_view name = "ShaderFunction";
  static constexpr std::array<std::string_view, shader_function_count> names = [] {
    std::array<std::string_view, shader_function_count> n{};
    for (std::size_t i = 0; i < n.size(); ++i) n[i] = node_kinds[i].script_name;
    return n;
  }();
};

template <>
struct Enumeration<TextColour> {
  static constexpr std::string_view name = "TextColour";
  static constexpr std::array<std::string_view, 2> names = {"White", "Black"};
};

template <class E>
concept NamedEnumeration = requires {
  Enumeration<E>::names;
};

// The graph record, which the reader and the writer build from and into the acyclic graph with
// code of their own: its fields in written order, of which `node_holes` may be absent, and its
// edge property, always `directed`.
enum class GraphField : std::uint8_t { Nodes, NodeHoles, EdgeProperty, Edges };
inline constexpr std::string_view graph_record_name = "Graph";
inline constexpr std::array<std::string_view, 4> graph_fields = {"nodes", "node_holes",
                                                                 "edge_property", "edges"};
constexpr std::string_view graph_field_name(GraphField f) {
  return graph_fields[static_cast<std::size_t>(f)];
}

inline constexpr std::string_view edge_property_name = "EdgeProperty";
inline constexpr std::array<std::string_view, 2> edge_property_names = {"undirected", "directed"};
inline constexpr std::size_t directed = 1;

}  // namespace glint::script
