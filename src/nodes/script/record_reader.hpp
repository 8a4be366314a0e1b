#pragma once

#include "nodes/script/animated_graph.hpp"
#include "nodes/script/notation_scanner.hpp"

namespace glint::script {

// Reads the root record of an animation script from the scanner, and every record inside it,
// over their schemas (script_schema.hpp): record names, fields in any order, unknown fields
// skipped or refused, duplicate and missing fields refused, the enumerations by their variant
// names. The graph record is rebuilt into its slots (graph_rebuild.hpp). Stops after the root's
// closing parenthesis; a failure throws ReadFailure.
AnimatedGraph read_animated_graph(NotationScanner& scanner);

}  // namespace glint::script
