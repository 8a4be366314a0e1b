#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "nodes/script/animated_graph.hpp"
#include "nodes/script/read_failure.hpp"
#include "nodes/script/script_schema.hpp"

namespace glint::script {

// Where a present link of the graph record names its ends.
struct EdgeSpans {
  TextSpan source;
  TextSpan target;
};

// The graph record as the text gives it, before its slots are rebuilt, with the places in the
// text that the rebuild's messages point at.
struct GraphRecord {
  // The occupied slots in ascending order, and the vacant ones, each with its place.
  std::vector<AnimatedNode> nodes;
  std::vector<std::uint32_t> holes;
  std::vector<TextSpan> hole_spans;
  // The edge property as an index into edge_property_names.
  std::size_t edge_property = directed;
  TextSpan edge_property_span;
  // One entry per link slot, and the ends' places of each present one, in order.
  std::vector<std::optional<AnimatedNodeGraph::Graph::Link>> edges;
  std::vector<EdgeSpans> edge_spans;
  TextSpan edges_span;  // the whole `edges` list
  std::size_t end = 0;  // just after the record
};

// Puts every node at its slot and checks the links: the edge property `directed`, the holes
// strictly ascending and within the slot count, every link end an occupied slot, no cycle over
// all links. The failure names the first fault in that order.
Result<AnimatedNodeGraph, ReadFailure> rebuild_graph(GraphRecord record);

}  // namespace glint::script
