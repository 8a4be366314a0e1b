/*
 * Tests parse_animation by reading the small fixture text and variants of it made by editing the
 * first match of a substring. Accepted variants must read to exactly small_script(). Refused texts
 * must give an error string of the form "line:column[-line:column]: message", with the span worked
 * out from an anchor substring in the same text. Separate tests cover UTF-8 checks, nesting and
 * truncation limits, and how vacant node and link slots are rebuilt.
 */
#include "nodes/script/script_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "nodes/script/script_writer.hpp"
#include "script_fixtures.hpp"

namespace glint {
namespace {

using testing::small_script;
using testing::small_script_text;

// Only the first match is replaced. If `from` is absent, a non-fatal failure is recorded and the
// text comes back unchanged, so a mistyped anchor shows up as a failure and not as a test that
// quietly checks the base script.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string s(text);
  const std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// node_holes lists 2, so the two listed nodes take slots 0 and 1 and the bound is 3. The None in
// edges leaves link slot 1 vacant, which gives a link bound of 2. The `\'` escape in the fixture
// reads back as a plain apostrophe.
TEST(ParseAnimation, ReadsTheSmallScript) {
  auto read = parse_animation(small_script_text);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, small_script());
  EXPECT_FALSE(read->source.contains_node(2));
  EXPECT_EQ(read->source.graph().node_bound(), 3u);
  EXPECT_EQ(read->source.graph().link_bound(), 2u);
  EXPECT_EQ(read->texts[0].content, "no, it's 0.5!");
}

// Each case rewrites the base text in a form the notation allows but the writer never produces,
// and it must read to the same graph as the base. The "fields reordered" case deletes the colour
// line and puts it back before appear, so record fields can come in any order. The unknown-field
// cases show that unknown fields in the root and in a text record are skipped, whatever values
// they hold.
TEST(ParseAnimation, AcceptsTheNotationsLiberties) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::string_view base = small_script_text;
  const Case cases[] = {
      {"tick with its name", replaced(base, "appear: (2)", "appear: Keyframe(2)")},
      {"tick with blanks and a comma", replaced(base, "appear: (2)", "appear: ( 2 , )")},
      {"tick key with its name", replaced(base, "(4): true", "Keyframe (4): true")},
      {"record names", replaced(replaced(base, "source: (", "source: Graph ("), "zoom_history: (",
                                "zoom_history: Timeline(")},
      {"root name", "AnimatedGraph" + std::string(base)},
      {"fields reordered", replaced(replaced(base, "            colour: White,\n", ""),
                                    "appear: (2),", "colour: White, appear: (2),")},
      {"comments", replaced(replaced(base, "output: 0,", "output: /* a /* nested */ one */ 0,"),
                            "goals: [", "goals: // the goals\n[")},
      {"no last comma", replaced(base, "title_font: true,", "title_font: true")},
      {"no last comma in a list", replaced(base, "unlocks: Add,\n        ),", "unlocks: Add)")},
      {"unknown field with integers",
       replaced(base, "colour: White,", "colour: White, extra: [1, 2, +3,],")},
      {"unknown field with any values",
       replaced(base, "output: 0,",
                "note: Some(( \"s\\\"\", 'c', -1.5e3, {1: [()], \"k\": x}, ok(a: 1, ),)), "
                "output: 0,")},
      {"plus sign on integers", replaced(base, "output: 0,", "output: +0,")},
      {"float forms",
       replaced(replaced(base, "(0): 10.0", "(0): 1e1"), "(100.0, 50.0)", "(+100, 5.0E+1,)")},
      {"hex escape", replaced(base, "it\\'s", "it\\x27s")},
      {"unicode escape", replaced(base, "it\\'s", "it\\u{27}s")},
      {"white space set",
       replaced(replaced(base, "output: 0,", "output:\t\v\f\r\u0085\u200e\u200f\u2028\u20290,"),
                "\n)", "\r\n)\n\n")},
      {"later duplicate key wins", replaced(base, "(0): 10.0,", "(0): 3.0, (0): 10.0,")},
      {"comments after the root", std::string(base) + "\n// end\n/* really */ "},
      {"variant payload with a comma",
       replaced(base, "Infinite((\n                    start: (0),\n                ))",
                "Infinite((start: (0)),)")},
  };
  // ASSERT_TRUE stops at the first case that fails to parse, and c.what names that case in the
  // message.
  for (const Case& c : cases) {
    auto read = parse_animation(c.text);
    ASSERT_TRUE(read) << c.what << ": " << read.error().to_string();
    EXPECT_EQ(*read, small_script()) << c.what;
  }
}

// Infinities and NaNs are read by name, and the sign of a NaN is kept, which signbit checks.
TEST(ParseAnimation, ReadsInfinitiesAndSignedNaNs) {
  const std::string text =
      replaced(small_script_text, "(0): 10.0,", "(0): inf, (1): -inf, (2): NaN, (3): -NaN,");
  auto read = parse_animation(text);
  ASSERT_TRUE(read) << read.error().to_string();
  const auto& zoom = read->zoom_history.tree;
  EXPECT_EQ(zoom.at(Keyframe{0}), INFINITY);
  EXPECT_EQ(zoom.at(Keyframe{1}), -INFINITY);
  EXPECT_TRUE(std::isnan(zoom.at(Keyframe{2})) && !std::signbit(zoom.at(Keyframe{2})));
  EXPECT_TRUE(std::isnan(zoom.at(Keyframe{3})) && std::signbit(zoom.at(Keyframe{3})));
  // Out of range decimals round to infinity or zero, as the nearest float.
  auto huge = parse_animation(
      replaced(small_script_text, "(0): 10.0,",
               "(0): 1e39, (1): -1e999999999999, (2): 1e-50, "
               "(3): 3.4028235677973367e38, (4): 3.4028235677973366e38, (5): 8e-46,"));
  // 1e39 is above the float range and becomes infinity, and 1e-50 is below half of denorm_min and
  // becomes zero. The two 3.40282356779733e38 values lie on either side of the rounding point
  // between the largest finite float and infinity. 8e-46 is above half of denorm_min (about
  // 7e-46), so it rounds up to denorm_min.
  ASSERT_TRUE(huge) << huge.error().to_string();
  EXPECT_EQ(huge->zoom_history.tree.at(Keyframe{0}), INFINITY);
  EXPECT_EQ(huge->zoom_history.tree.at(Keyframe{1}), -INFINITY);
  EXPECT_EQ(huge->zoom_history.tree.at(Keyframe{2}), 0.0f);
  EXPECT_EQ(huge->zoom_history.tree.at(Keyframe{3}), INFINITY);
  EXPECT_EQ(huge->zoom_history.tree.at(Keyframe{4}), std::numeric_limits<float>::max());
  EXPECT_EQ(huge->zoom_history.tree.at(Keyframe{5}), std::numeric_limits<float>::denorm_min());
}

// The node graph of a script with the given nodes, holes and edges, on one line.
std::string with_graph(std::string_view nodes, std::string_view holes, std::string_view edges) {
  // The node_holes field is left out entirely when there are no holes, so these texts also check
  // that the field is optional.
  std::string graph = "(nodes: [" + std::string(nodes) + "], ";
  if (!holes.empty()) graph += "node_holes: [" + std::string(holes) + "], ";
  graph += "edge_property: directed, edges: [" + std::string(edges) + "])";
  return "(source: " + graph +
         ", output: 0, pan_history: (tree: {}), zoom_history: (tree: {}), "
         "shader_visibility_history: (tree: {}), texts: [], goals: [])";
}
// An Output node, visible without end from tick 0, with no movements and no fields.
constexpr std::string_view node_a =
    "(function: Output, visible: Infinite((start: (0))), movements: (tree: {}), fields: [])";
// A finite interval with its start (3) after its end (1). The reader accepts this and keeps it as
// written, as the check on slot 2 below shows.
constexpr std::string_view node_b =
    "(function: Sin, visible: Finite((start: (3), end: (1))), movements: (tree: {}), fields: [])";
// Builds one present edge entry. Its visibility defaults to infinite from tick 0, and field_index
// is always 0.
std::string link(int from, int to, std::string_view interval = "Infinite((start: (0)))") {
  return "Some((" + std::to_string(from) + ", " + std::to_string(to) +
         ", (visible: " + std::string(interval) + ", field_index: 0)))";
}

// With hole 1 and two listed nodes, the nodes fill slots 0 and 2. The second listed node (Sin)
// therefore lands in slot 2, and the link to it must name 2. The trailing None keeps link slot 1
// vacant.
TEST(ParseAnimation, RebuildsNodeSlotsFromTheHoles) {
  auto no_holes =
      parse_animation(with_graph(std::string(node_a) + ", " + std::string(node_b), "", link(1, 0)));
  ASSERT_TRUE(no_holes) << no_holes.error().to_string();
  EXPECT_EQ(no_holes->source.graph().node_bound(), 2u);
  EXPECT_EQ(no_holes->source.graph().node_count(), 2u);

  auto middle = parse_animation(
      with_graph(std::string(node_a) + ", " + std::string(node_b), "1", link(2, 0) + ", None"));
  ASSERT_TRUE(middle) << middle.error().to_string();
  const auto& g = middle->source.graph();
  EXPECT_EQ(g.node_bound(), 3u);
  EXPECT_TRUE(g.contains_node(0));
  EXPECT_FALSE(g.contains_node(1));
  ASSERT_TRUE(g.contains_node(2));
  EXPECT_EQ(g.node_weight(2)->function, ShaderFunction::Sin);
  EXPECT_EQ(g.node_weight(2)->visible, Interval::finite(Keyframe{3}, Keyframe{1}));
  EXPECT_EQ(g.link_bound(), 2u);
  EXPECT_EQ(g.link(0)->source, 2u);
  EXPECT_FALSE(g.contains_link(1));
}

// A refused text with the message and the span expected. The span starts `offset` characters
// into the first occurrence of `at` (after skipping `skip` earlier ones) and is `length`
// characters long (a single point when 0), or reaches to the end of the first `to` after it.
struct Refusal {
  // The full input text that must be refused.
  std::string text;
  std::string message;
  // Anchor substring. Its first match, or a later one chosen by skip, fixes where the span starts.
  std::string at;
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string to = {};
  // Number of extra matches of `at` to pass over. Each search starts one byte after the previous
  // match.
  int skip = 0;
};

// Turns a byte offset into a 1-based "line:column". Bytes of the form 10xxxxxx are UTF-8
// continuation bytes and do not advance the column, so each character counts once. A newline
// starts column 1 of the next line.
std::string position_text(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

// For each case, the expected string is rebuilt from the anchor: a point when end equals start,
// otherwise "start-end". That string is compared whole against the parser's error string.
void expect_refusals(const std::vector<Refusal>& refusals) {
  for (const Refusal& r : refusals) {
    std::size_t start = r.text.find(r.at);
    for (int i = 0; i < r.skip; ++i) start = r.text.find(r.at, start + 1);
    ASSERT_NE(start, std::string::npos) << r.at;
    start += r.offset;
    std::size_t end = start + r.length;
    // When `to` is given, the span runs to the end of the first match of `to` at or after the
    // start, and length is ignored.
    if (!r.to.empty()) end = r.text.find(r.to, start) + r.to.size();
    std::string expected = position_text(r.text, start);
    if (end != start) expected += "-" + position_text(r.text, end);
    expected += ": " + r.message;
    auto read = parse_animation(r.text);
    ASSERT_FALSE(read) << r.text;
    EXPECT_EQ(read.error().to_string(), expected) << r.text;
  }
}

// The cases cover duplicate and descending holes ("1, 1" and "2, 1" are both refused at the later
// 1), holes beyond the slot count, and links to slots that do not exist or are vacant. With holes
// 1 and 2 the bound is 4, and slot 1 is a hole. A cycle is refused with a span over the whole
// edges list, even when its two links are visible at different times. An undirected graph is
// refused as well.
TEST(ParseAnimation, RefusesBrokenGraphs) {
  const std::string two = std::string(node_a) + ", " + std::string(node_b);
  const char* cycle = "Expected an acyclic graph but found graph with cycles instead";
  expect_refusals({
      {with_graph(two, "1, 1", ""), "invalid value: node hole `1` is not allowed.", "1, 1", 3, 1},
      {with_graph(two, "3", ""), "invalid value: node hole `3` is not allowed.", "[3]", 1, 1},
      {with_graph(two, "4000000000", ""), "invalid value: node hole `4000000000` is not allowed.",
       "4000000000", 0, 10},
      {with_graph(two, "2, 1", ""), "invalid value: node hole `1` is not allowed.", "2, 1", 3, 1},
      {with_graph(two, "", link(1, 2)),
       "invalid value: node index `2` does not exist in graph with node bound 2", "1, 2", 3, 1},
      {with_graph(two, "1, 2", link(1, 0)),
       "invalid value: node index `1` does not exist in graph with node bound 4", "((1, 0", 2, 1},
      {with_graph(two, "", link(1, 1)), cycle, "[Some", 0, 0, ")))]"},
      {with_graph(two, "",
                  link(0, 1, "Finite((start: (0), end: (4)))") + ", " +
                      link(1, 0, "Finite((start: (4), end: (8)))")),
       cycle, "[Some", 0, 0, ")))]"},
      {replaced(with_graph(two, "", ""), "directed", "undirected"),
       "graph edge property mismatch, expected directed, found undirected", "undirected", 0, 10},
  });
}

// One line with every record of the script, for the message tests.
constexpr std::string_view line_script =
    "(source: (nodes: [(function: Output, visible: Infinite((start: (0))), movements: (tree: "
    "{(0): (0.0, 0.0)}), fields: [(tree: {(0): 0.0})]), (function: InputX, visible: Finite((start: "
    "(4), end: (8))), movements: (tree: {}), fields: [])], node_holes: [], edge_property: "
    "directed, "
    "edges: [Some((1, 0, (visible: Infinite((start: (0))), field_index: 0)))]), output: 0, "
    "pan_history: (tree: {(0): (0.0, 0.0)}), zoom_history: (tree: {(0): 10.0}), "
    "shader_visibility_history: (tree: {(0): false}), texts: [(appear: (2), disappear: (10), "
    "content: \"hi\", position: (1.0, 2.0), colour: White, background: false, title_font: true)], "
    "goals: [(position: (3.2, 0.35), unlocks: Add)])";

// Makes sure the one-line script reads as is, so each refusal built from it below comes from its
// single edit alone.
TEST(ParseAnimation, TheLineScriptIsValid) {
  auto read = parse_animation(line_script);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->source.graph().link(0)->source, 1u);
}

std::string line(std::string_view from, std::string_view to) {
  return replaced(line_script, from, to);
}

// A missing field is reported with a span over the whole record that lacks it, from its `(` to its
// `)`. In the goals case, the unknown `goals_` field is skipped, so the span covers the whole
// root. A duplicate is reported at its second match, hence skip 1. Unlike the records above, the
// Finite and Infinite variants refuse unknown fields and list the names they expect.
TEST(ParseAnimation, NamesFieldsAndVariantsInItsMessages) {
  expect_refusals({
      {line("visible: Infinite((start: (0))), field_index", "field_index"),
       "Unexpected missing field named `visible` in `AnimatedLink`", "(field_index", 0, 0, ")"},
      {line("goals: [(position: (3.2, 0.35), unlocks: Add)]", "goals_: []"),
       "Unexpected missing field named `goals` in `AnimatedGraph`", "(source", 0, 0, "goals_: [])"},
      {line("title_font: true)", "title_font: true, title_font: false)"),
       "Unexpected duplicate field named `title_font` in `AnimatedText`", "title_font", 0, 10, "",
       1},
      {line("end: (8)", "stop: (8)"),
       "Unexpected field named `stop` in `Finite`, expected either `start` or `end` instead",
       "stop", 0, 4},
      {line("Infinite((start: (0))), movements", "Infinite((start: (0), end: (3))), movements"),
       "Unexpected field named `end` in `Infinite`, expected `start` instead", "end", 0, 3},
      {line("colour: White", "colour: Purple"),
       "Unexpected variant named `Purple` in enum `TextColour`, expected either `White` or "
       "`Black` instead",
       "Purple", 0, 6},
      {line("unlocks: Add", "unlocks: Plus"),
       "Unexpected variant named `Plus` in enum `ShaderFunction`, expected one of `Add`, "
       "`Multiply`, `Divide`, `Subtract`, `Step`, `Modulo`, `Abs`, `Sqrt`, `Sin`, `Atan2`, "
       "`InputX`, `InputY`, `InputT`, `Output`, `LineStep`, or `Cube` instead",
       "Plus", 0, 4},
      {line("Finite((", "Finish(("),
       "Unexpected variant named `Finish` in enum `Interval`, expected either `Finite` or "
       "`Infinite` instead",
       "Finish", 0, 6},
      {line("directed", "sideways"),
       "Unexpected variant named `sideways` in enum `EdgeProperty`, expected either "
       "`undirected` or `directed` instead",
       "sideways", 0, 8},
      {line("goals: [(", "goals: [Goal("), "Expected struct `GoalUnlock` but found `Goal`", "Goal(",
       0, 4},
      {line("(source: (", "Graph(source: ("), "Expected struct `AnimatedGraph` but found `Graph`",
       "Graph", 0, 5},
  });
}

// A message about a name of the input quotes a short piece of a long one, marked as cut: a name
// of megabytes does not make a line of megabytes.
TEST(ParseAnimation, QuotesALongNameCut) {
  // The name is 6 + 5,000,000 = 5,000,006 bytes. The message keeps "Purple" and 58 e's (64
  // characters), adds an ellipsis and the total byte count, and stays under 400 bytes.
  const std::string name = "Purple" + std::string(5'000'000, 'e');
  const auto result = parse_animation(line("colour: White", "colour: " + name));
  ASSERT_FALSE(result);
  const std::string text = result.error().to_string();
  EXPECT_LT(text.size(), 400u) << text.substr(0, 400);
  EXPECT_NE(text.find("Unexpected variant named `Purple" + std::string(58, 'e') +
                      "…` (cut, 5000006 bytes in all) in enum `TextColour`"),
            std::string::npos)
      << text;
}

// With the default offset and length, the span is a point at the first character where the missing
// punctuation was expected. In "Add)))", offset 4 points to the second `)`, where the `]` of the
// goals list was due. In the tuple cases, the point falls on the `)` that closed the tuple too
// early.
TEST(ParseAnimation, ReportsMissingPunctuation) {
  expect_refusals({
      {line("appear: (2)", "appear: 2"), "Expected opening `(` for struct `Keyframe`", "2, dis"},
      {line("zoom_history: (tree: {(0): 10.0})", "zoom_history: 5"),
       "Expected opening `(` for struct `Timeline`", "5, shader"},
      {line("Finite((start", "Finite [(start"), "Expected opening `(`", "[(start"},
      {line("position: (1.0, 2.0)", "position: (1.0, 2.0 3.0)"), "Expected closing `)`", "3.0)"},
      {line("position: (1.0, 2.0)", "position: (1.0 2.0)"), "Expected comma", "2.0)"},
      {line("background: false, title", "background: false title"), "Expected comma", "title"},
      {line("output: 0", "output 0"), "Expected colon", "0, pan"},
      {line("texts: [", "texts: ("), "Expected opening `[`", "((appear"},
      {line("unlocks: Add)]", "unlocks: Add))"), "Expected closing `]`", "Add)))", 4},
      {line("tree: {(0): 10.0}", "tree: [(0): 10.0]"), "Expected opening `{`", "[(0): 10"},
      {line("(0): 10.0}", "(0): 10.0]"), "Expected closing `}`", "10.0]", 4},
      {line("edges: [Some((", "edges: [Maybe(("), "Expected option", "Maybe"},
      {line("Some((1, 0, (visible: Infinite((start: (0))), field_index: 0)))", "Some(())"),
       "Expected a tuple of size 3 but found zero elements instead", "(())", 2},
      {line("Some((1, 0, (visible: Infinite((start: (0))), field_index: 0)))", "Some((1,))"),
       "Expected a tuple of size 3 but found one element instead", "1,))", 2},
      {line("Some((1, 0, (visible: Infinite((start: (0))), field_index: 0)))", "Some((1, 0))"),
       "Expected a tuple of size 3 but found 2 elements instead", "1, 0))", 4},
  });
}

TEST(ParseAnimation, ReportsBadValues) {
  expect_refusals({
      {line("background: false", "background: 0"), "Expected boolean", "0, title"},
      {line("output: 0", "output: x"), "Expected integer", "x, pan"},
      {line("field_index: 0", "field_index: -1"), "Expected integer", "-1"},
      {line("output: 0", "output: 4294967296"), "Integer is out of bounds", "4294967296", 0, 10},
      {line("field_index: 0", "field_index: 18446744073709551616"), "Integer is out of bounds",
       "18446744073709551616", 0, 20},
      {line("(0): 10.0", "(0): ten"), "Expected float", "ten"},
      {line("position: (1.0, 2.0)", "position: (1.0, -)"), "Expected float", "-)"},
      {line("content: \"hi\"", "content: hi"), "Expected string", "hi,"},
      {line("content: \"hi\"", "content: \"h\\qi\""), "Unknown escape character", "\\q", 0, 2},
      {line("content: \"hi\"", "content: \"h\\u{d800}\""), "Unknown escape character", "\\u", 0, 2},
      {line("content: \"hi\"", "content: \"h\\x4\""), "Unknown escape character", "\\x", 0, 2},
      {line("(source", "(5source"), "Expected identifier", "5source"},
      {std::string(line_script) + " \"hi\"", "Non-whitespace trailing characters", "\"hi\"", 0, 0,
       "", 1},
  });
}

TEST(ParseAnimation, ReportsBrokenTextAndLimits) {
  std::string nested = "extra: ";
  for (int i = 0; i < 200; ++i) nested += "[";
  const std::string truncated =
      line("goals: [(position: (3.2, 0.35), unlocks: Add)])", "goals: [(position: (3.2, 0.");
  expect_refusals({
      {std::string(line_script) + " /* open /* nested */", "Unclosed block comment", "/* open", 0,
       0, " */"},
      {std::string(line_script) + " /x", "Unexpected char 'x'", "/x", 0, 2},
      {truncated, "Unexpected end of input", "(3.2, 0.", 8},
      {line("content: \"hi\", position", "content: \"hi, position"), "Expected end of string",
       "\"hi, position", 0, 0, "Add)])"},
      // The root is the first level, so the 128th bracket is one too many.
      {line("output: 0", nested), "Exceeded the nesting limit of 128", "extra: ", 7 + 127},
  });
}

// \xff can never appear in UTF-8. \xc0\x80 is an overlong two-byte form of NUL and is also
// refused.
TEST(ParseAnimation, RefusesInvalidUtf8AndCountsColumnsInCharacters) {
  auto invalid = parse_animation(line("content: \"hi\"", "content: \"h\xff\""));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message, "Invalid UTF-8 byte sequence");
  auto overlong = parse_animation(line("content: \"hi\"", "content: \"h\xc0\x80\""));
  ASSERT_FALSE(overlong);

  const std::string wide = line("content: \"hi\", position: (1.0, 2.0)",
                                "content: \"h\u00e9\u4e2d\", position: (1.0 2.0)");
  auto read = parse_animation(wide);
  ASSERT_FALSE(read);
  const std::size_t bytes = wide.find("2.0)");
  EXPECT_EQ(read.error().start.column, bytes + 1 - 3);  // é takes two bytes, 中 three

  // Column 25 is 12 spaces of indent plus the 12 characters of "title_font: ", plus one, which
  // shows that lines in the multi-line fixture are counted as well.
  auto lines = parse_animation(replaced(small_script_text, "title_font: true", "title_font: 1"));
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.error().to_string(), "77:25: Expected boolean");
}

// Every proper prefix is tried, the empty one included; the full text is left out of the loop.
// Each must be refused with a 1-based position and a non-empty message.
TEST(ParseAnimation, EveryTruncationIsRefusedWithAPosition) {
  const std::string text(small_script_text);
  for (std::size_t length = 0; length < text.size(); ++length) {
    auto read = parse_animation(std::string_view(text).substr(0, length));
    ASSERT_FALSE(read) << length;
    EXPECT_GE(read.error().start.line, 1u);
    EXPECT_FALSE(read.error().message.empty());
  }
}

}  // namespace
}  // namespace glint
