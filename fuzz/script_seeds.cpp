// Writes the seed corpus of the script fuzzer into a directory: writer output of a small script
// and of generated ones, and a few hand-written texts in the reader's other notations.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "nodes/script/script_writer.hpp"
#include "script_fixtures.hpp"

namespace {

// Returns false if the file cannot be opened or the write fails, since either leaves the stream
// failed.
bool save(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

}  // namespace

// Exits with 2 on a wrong argument count and with 1 if any file could not be written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // Chaining with && skips every later save once one has failed.
  bool ok = save(dir + "/small", glint::testing::small_script_text);
  for (unsigned seed = 1; seed <= 24; ++seed) {
    // Node counts cycle from 2 to 8 and then 1 over the seeds: seed 1 gives 2, seed 7 gives 8,
    // seed 8 gives 1.
    const int nodes = 1 + static_cast<int>(seed % 8);
    ok = ok && save(dir + "/generated-" + std::to_string(seed),
                    glint::write_animation(glint::testing::generated_script(seed, nodes)));
  }
  // Exercises what the writer never emits: nested block and line comments, trailing commas, signs
  // and exponents, escapes, inf and NaN, parenthesised numbers, an unknown field, a None edge and
  // a repeated key (0).
  ok = ok &&
       save(dir + "/liberties",
            "AnimatedGraph /* a /* nested */ comment */ (\n"
            "  goals: [GoalUnlock(position: (+1, 2e-3,), unlocks: Cube)],\n"
            "  texts: [(appear: Keyframe(1), disappear: ( 2 , ), content: \"\\x41\\u{301}\",\n"
            "    position: (inf, -NaN), colour: Black, background: true, title_font: false,\n"
            "    unknown: Some([1, (a: 'c', b: {\"k\": -1.5})]))],\n"
            "  output: +1, // line comment\n"
            "  source: Graph(node_holes: [0], edge_property: directed, edges: [None],\n"
            "    nodes: [AnimatedNode(function: Sin, visible: Finite((start: (0), end: (9))),\n"
            "      movements: Timeline(tree: {(0): (1.0, 2.0), (0): (3.0, 4.0)}),\n"
            "      fields: [(tree: {})])]),\n"
            "  pan_history: (tree: {}), zoom_history: (tree: {(3): 1}),\n"
            "  shader_visibility_history: (tree: {(1): true}),\n"
            ")\n");
  if (!ok) {
    std::fprintf(stderr, "could not write the corpus into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
