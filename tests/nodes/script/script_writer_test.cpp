/*
 * Checks the writer's output: the small script byte for byte against its fixture, single floats
 * through write_float, and strings through write_string. Round trips run through parse_animation
 * for generated scripts and for a sampled sweep of float bit patterns, and must give back the same
 * text or the same bits. Other tests cover vacant node slots, an output on a vacant slot, and
 * writing a copy after it is changed.
 */
#include "nodes/script/script_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "nodes/script/script_reader.hpp"
#include "script_fixtures.hpp"

namespace glint {
namespace {

using testing::small_script;
using testing::small_script_text;

// The layout is pinned down exactly: 1887 bytes and 85 newlines, no newline after the closing `)`,
// and no space before any line break.
TEST(WriteAnimation, WritesTheSmallScriptByteForByte) {
  const std::string text = write_animation(small_script());
  EXPECT_EQ(text, small_script_text);
  EXPECT_EQ(text.size(), 1887u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 85);
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(text.find(" \n"), std::string::npos);
}

// write_float appends to the string it is given, so each call starts from an empty one.
std::string float_text(float v) {
  std::string out;
  write_float(out, v);
  return out;
}

// Floats are written as the shortest decimal that reads back to the same value, spelled out in
// full positional form with at least one digit after the point. For example, float max has the
// shortest digits 34028235, padded with zeros to 39 integer digits. Negative zero and the sign of
// NaN are kept.
TEST(WriteAnimation, FloatsAreShortestDecimalsWithoutExponent) {
  struct Case {
    float value;
    const char* text;
  };
  const float max = std::numeric_limits<float>::max();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (Case c : {
           Case{0.0f, "0.0"},
           Case{1.0f, "1.0"},
           Case{0.35f, "0.35"},
           Case{-0.050000668f, "-0.050000668"},
           Case{2.5f, "2.5"},
           Case{-0.0f, "-0.0"},
           Case{1e-7f, "0.0000001"},
           Case{1e20f, "100000000000000000000.0"},
           Case{93.91339f, "93.91339"},
           Case{123456.79f, "123456.79"},
           Case{16777216.0f, "16777216.0"},
           Case{max, "340282350000000000000000000000000000000.0"},
           Case{std::numeric_limits<float>::denorm_min(),
                "0.000000000000000000000000000000000000000000001"},
           Case{std::numeric_limits<float>::infinity(), "inf"},
           Case{-std::numeric_limits<float>::infinity(), "-inf"},
           Case{nan, "NaN"},
           Case{-nan, "-NaN"},
       }) {
    EXPECT_EQ(float_text(c.value), c.text);
  }
}

// Like float_text, this collects what write_string appends to an empty string.
std::string string_text(std::string_view s) {
  std::string out;
  write_string(out, s);
  return out;
}

TEST(WriteAnimation, StringsEscapeQuotesBreaksControlsAndCombiningMarks) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view content;
    const char* text;
  };
  for (Case c : {
           Case{"it's\nhere"sv, R"("it\'s\nhere")"},
           Case{"a \"b\" \\ c"sv, R"("a \"b\" \\ c")"},
           Case{"\t\r\0"sv, R"("\t\r\0")"},
           Case{"\x1b\x7f\x01"sv, R"("\u{1b}\u{7f}\u{1}")"},
           Case{"e\u0301 \u200b \u0085 \u2028"sv, R"("e\u{301} \u{200b} \u{85} \u{2028}")"},
           // Combining marks of every script, not only the common ones, and a recent format
           // character; a modifier letter is printable and stays.
           Case{"\u0a3c \u0f71 \u102d \u17b7 \U0001e8d0 \u0890 \u081a"sv,
                "\"\\u{a3c} \\u{f71} \\u{102d} \\u{17b7} \\u{1e8d0} \\u{890} \u081a\""},
           Case{"caf\u00e9 \u00fc \u4e2d \U0001F600 ~"sv,
                "\"caf\u00e9 \u00fc \u4e2d \U0001F600 ~\""},
           Case{"bad \xff byte"sv, R"("bad \u{fffd} byte")"},
       }) {
    EXPECT_EQ(string_text(c.content), c.text);
  }
}

// The check is that writing the read-back graph gives the same text again, so the written form is
// stable over one round trip for each of three seeds of 150 nodes.
TEST(WriteAnimation, LargerScriptsSurviveReadingAndWritingAgain) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const AnimatedGraph original = testing::generated_script(seed, 150);
    const std::string text = write_animation(original);
    auto read = parse_animation(text);
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(write_animation(*read), text);
  }
}

// The counter is 64-bit so that adding 65,521 past 0xFFFFFFFF ends the loop rather than wrapping.
// NaNs fail f == f and are skipped. Each kept pattern gets its own key, and the values are
// compared by their bits, so -0.0 and 0.0 count as different.
TEST(WriteAnimation, EveryFloatReadsBackToItsOwnBits) {
  // A stride through all 32-bit patterns: normal, subnormal, huge, tiny, negative; NaN aside.
  AnimatedGraph a = small_script();
  std::uint32_t key = 0;
  for (std::uint64_t bits = 0; bits <= 0xFFFF'FFFFu; bits += 65'521) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (f != f) continue;
    a.zoom_history.tree[Keyframe{key++}] = f;
  }
  auto read = parse_animation(write_animation(a));
  ASSERT_TRUE(read) << read.error().to_string();
  ASSERT_EQ(read->zoom_history.tree.size(), a.zoom_history.tree.size());
  for (const auto& [k, v] : a.zoom_history.tree) {
    ASSERT_EQ(std::bit_cast<std::uint32_t>(read->zoom_history.tree.at(k)),
              std::bit_cast<std::uint32_t>(v))
        << float_text(v);
  }
}

// add_node fills the fixture's vacant slot 2 first and then makes slot 3. Removing slot 2 leaves a
// hole below a live node, which must be written as a hole so that slot 3 keeps its index. The
// node's one empty field timeline is written as `tree: {}`.
TEST(WriteAnimation, VacantNodeSlotsAreListedAndKeepTheOtherIndices) {
  // A node deleted within its own tick leaves its slot vacant.
  AnimatedGraph a = small_script();
  AnimatedNode extra{ShaderFunction::Sin, Interval::infinite(Keyframe{3}), {}, {{}}};
  const NodeIndex added = a.source.add_node(extra);  // reuses the vacant slot 2
  const NodeIndex last = a.source.add_node(extra);
  ASSERT_EQ(added, 2u);
  ASSERT_EQ(last, 3u);
  a.source.remove_node(added);
  const std::string text = write_animation(a);
  EXPECT_NE(text.find("        node_holes: [\n            2,\n        ],\n"), std::string::npos);
  EXPECT_NE(text.find("                fields: [\n                    (\n"
                      "                        tree: {},\n"),
            std::string::npos);
  auto read = parse_animation(text);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, a);
  EXPECT_EQ(read->source.graph().node_weight(3)->function, ShaderFunction::Sin);
}

// Neither the writer nor the reader refuses an output index that names a vacant slot.
TEST(WriteAnimation, AnOutputOnAVacantSlotIsWrittenAndReadBack) {
  AnimatedGraph a = small_script();
  a.output = 2;
  auto read = parse_animation(write_animation(a));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->output, 2u);
}

// Changing a nested field timeline and a text in the copy must leave the original's written text
// equal to the fixture.
TEST(WriteAnimation, ACopyIsIndependentOfItsOriginal) {
  const AnimatedGraph original = small_script();
  AnimatedGraph copy = original;
  copy.source.node_weight(0)->fields[0].tree[Keyframe{9}] = 4.0f;
  copy.texts[0].content = "changed";
  EXPECT_EQ(write_animation(original), small_script_text);
  EXPECT_NE(write_animation(copy), small_script_text);
}

}  // namespace
}  // namespace glint
