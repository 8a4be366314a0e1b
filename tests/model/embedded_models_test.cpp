#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include "model/digit_images.hpp"
#include "model/model_assets.hpp"
#include "model/model_loading.hpp"
#include "model_test_embedded.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint::model {
namespace {

struct Bounds {
  std::array<float, 3> low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::max()};
  std::array<float, 3> high{std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::lowest()};
};

template <class V>
Bounds bounds_of(const ModelData<V>& model) {
  Bounds b;
  for (const V& v : model.vertices) {
    for (int k = 0; k < 3; ++k) {
      b.low[k] = std::min(b.low[k], v.position[k]);
      b.high[k] = std::max(b.high[k], v.position[k]);
    }
  }
  return b;
}

// A drawable triangle list: whole triangles, every index names a vertex, no degenerate triangle.
template <class V>
void expect_triangle_list(const ModelData<V>& model) {
  ASSERT_FALSE(model.vertices.empty());
  ASSERT_FALSE(model.indices.empty());
  ASSERT_EQ(model.indices.size() % 3, 0u);
  for (std::size_t i = 0; i < model.indices.size(); i += 3) {
    for (int k = 0; k < 3; ++k) ASSERT_LT(model.indices[i + k], model.vertices.size());
  }
  for (const V& v : model.vertices) {
    const float n = std::hypot(v.normal[0], v.normal[1], v.normal[2]);
    ASSERT_NEAR(n, 1.0f, 1e-3f);
  }
}

TEST(EmbeddedModels, CharacterIsSkinnedToSevenJointsWithTheBindPositionsOfTheSkeleton) {
  const auto character = load_skinned_model(assets::character());
  expect_triangle_list(character);
  for (const SkinnedVertex& v : character.vertices) {
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
      ASSERT_LT(v.joints[k], 7);
      // The root bone stays at the scene origin, so no vertex may follow it.
      if (v.joints[k] == 0) {
        ASSERT_EQ(v.weights[k], 0.0f);
      }
      sum += v.weights[k];
    }
    ASSERT_NEAR(sum, 1.0f, 1e-5f);
  }
  // About six model units long and two tall, standing on y = 0, thin across.
  const Bounds b = bounds_of(character);
  EXPECT_NEAR(b.low[0], -4.38f, 0.1f);
  EXPECT_NEAR(b.high[0], 1.57f, 0.1f);
  EXPECT_NEAR(b.low[1], 0.0f, 0.01f);
  EXPECT_NEAR(b.high[1], 1.92f, 0.1f);
  EXPECT_LT(b.high[2] - b.low[2], 0.2f);

  const BindPositions expected = {
      {{1, 0}, {2, 0}, {2.83849f, -1.01327f}, {0, 0}, {-0.522637f, -1.40851f}, {0, 0}, {2, 0}}};
  EXPECT_EQ(load_bind_positions(assets::character()), expected);
}

TEST(EmbeddedModels, CharacterFeetRestOnTheirOwnJoints) {
  // The lowest vertices (the soles) follow only a foot joint, the front feet near x = 0 and the
  // back feet near x = -2, so that the skeleton's feet stand where the walk puts them.
  const auto character = load_skinned_model(assets::character());
  int soles = 0;
  for (const SkinnedVertex& v : character.vertices) {
    if (v.position[1] > 0.02f) continue;
    ++soles;
    const std::uint8_t joint = v.joints[0];
    EXPECT_EQ(v.weights[0], 1.0f);
    if (joint == 3 || joint == 5) {
      EXPECT_NEAR(v.position[0], 0.0f, 0.3f);
    } else {
      EXPECT_TRUE(joint == 1 || joint == 6) << int(joint);
      EXPECT_NEAR(v.position[0], -2.0f, 0.3f);
    }
  }
  EXPECT_GT(soles, 0);
}

TEST(EmbeddedModels, NodeBodyCoversTheNodeShapeInNodeUnits) {
  const auto body = load_static_model(assets::node_body());
  expect_triangle_list(body);
  const Bounds b = bounds_of(body);
  // Across from the input side to the help button's knob; graph y is minus model z.
  EXPECT_NEAR(b.low[0], -0.9f, 0.02f);
  EXPECT_NEAR(b.high[0], 0.925f, 0.01f);
  EXPECT_LT(-b.high[2], -0.25f);  // the disc reaches below the bar
  EXPECT_GT(-b.low[2], 0.45f);    // and above it, up to the help button
  EXPECT_GE(b.low[1], 0.0f);
  for (const ModelVertex& v : body.vertices) {
    for (float c : v.colour) ASSERT_TRUE(c >= 0.0f && c <= 1.0f);
  }
  // Every mask is in use: main colour, darkened, wire metal.
  const auto any = [&](int channel) {
    return std::any_of(body.vertices.begin(), body.vertices.end(),
                       [&](const ModelVertex& v) { return v.colour[channel] > 0.5f; });
  };
  EXPECT_TRUE(any(0));
  EXPECT_TRUE(any(1));
  EXPECT_TRUE(any(2));
}

// Whether the model, seen from the viewer (graph point (x, -z), model y towards the viewer), has a
// triangle over the graph point (u, v). `place` gives a vertex's graph point.
template <class V, class Place>
bool covers(const ModelData<V>& model, float u, float v, Place place) {
  for (std::size_t i = 0; i + 2 < model.indices.size(); i += 3) {
    const auto a = place(model.vertices[model.indices[i]]);
    const auto b = place(model.vertices[model.indices[i + 1]]);
    const auto c = place(model.vertices[model.indices[i + 2]]);
    const auto edge = [&](std::array<float, 2> p, std::array<float, 2> q) {
      return (q[0] - p[0]) * (v - p[1]) - (q[1] - p[1]) * (u - p[0]);
    };
    const float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
    if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) {
      if (e0 != 0 || e1 != 0 || e2 != 0) return true;
    }
  }
  return false;
}

std::array<float, 2> graph_point(const ModelVertex& v) { return {v.position[0], -v.position[2]}; }

TEST(EmbeddedModels, NodeBodyIsTheShapeThatThePointerHits) {
  const auto body = load_static_model(assets::node_body());
  // Inside the bar and the disc of the body region (away from the bar's rounded corners).
  const std::array<float, 2> inside[] = {{0, 0},          {-0.85f, 0},  {-0.5f, 0.17f},
                                         {-0.5f, -0.22f}, {0.75f, 0},   {0.41f, 0.48f},
                                         {0.41f, -0.27f}, {0.1f, 0.15f}};
  for (const auto& p : inside) {
    EXPECT_TRUE(covers(body, p[0], p[1], graph_point)) << p[0] << ", " << p[1];
  }
  // Clearly outside the body, the output socket stub and the help button.
  const std::array<float, 2> outside[] = {{-0.97f, 0},    {-0.5f, 0.3f},   {-0.5f, -0.33f},
                                          {0.41f, 0.58f}, {0.41f, -0.36f}, {1.05f, 0},
                                          {1.0f, -0.2f}};
  for (const auto& p : outside) {
    EXPECT_FALSE(covers(body, p[0], p[1], graph_point)) << p[0] << ", " << p[1];
  }
  // The help button's knob sits where the pointer finds the help button, around (1.1, 0.23).
  // The output socket's stub is not the body's: the Output node has no output.
  EXPECT_TRUE(covers(body, 0.87f, 0.36f, graph_point));
  EXPECT_FALSE(covers(body, 0.88f, 0, graph_point));
  EXPECT_FALSE(covers(body, 0.75f, 0.42f, graph_point));
}

TEST(EmbeddedModels, PreviewTrayOpensDownwards) {
  const auto tray = load_morph_model(assets::preview_tray());
  expect_triangle_list(tray);
  int moving = 0;
  for (const MorphVertex& v : tray.vertices) {
    // Only straight down the graph plane (model +z), and only the lower half.
    EXPECT_EQ(v.morph_position[0], 0.0f);
    EXPECT_EQ(v.morph_position[1], 0.0f);
    if (v.morph_position[2] != 0.0f) {
      ++moving;
      EXPECT_NEAR(v.morph_position[2], 1.1f, 1e-6f);
      EXPECT_GT(v.position[2], 0.3f);
    }
  }
  EXPECT_GT(moving, 0);
  EXPECT_LT(moving, static_cast<int>(tray.vertices.size()));

  // Closed it is a strip tucked under the node; open it frames the whole preview quad, which
  // hangs from 0.32 below the node down to 1.1 further and is 1.1 wide.
  const auto closed = [](const MorphVertex& v) {
    return std::array<float, 2>{v.position[0], -v.position[2]};
  };
  const auto open = [](const MorphVertex& v) {
    return std::array<float, 2>{v.position[0], -(v.position[2] + v.morph_position[2])};
  };
  EXPECT_TRUE(covers(tray, 0, -0.35f, closed));
  EXPECT_FALSE(covers(tray, 0, -0.8f, closed));
  for (const std::array<float, 2> corner : {std::array<float, 2>{-0.55f, -0.32f},
                                            {0.55f, -0.32f},
                                            {-0.55f, -1.42f},
                                            {0.55f, -1.42f},
                                            {0, -0.9f}}) {
    EXPECT_TRUE(covers(tray, corner[0], corner[1], open)) << corner[0] << ", " << corner[1];
  }
  EXPECT_FALSE(covers(tray, 0, -1.6f, open));
}

TEST(EmbeddedModels, EverySymbolLoadsInKindOrder) {
  std::set<std::size_t> sizes;
  for (std::size_t k = 0; k < shader_function_count; ++k) {
    SCOPED_TRACE(k);
    const auto symbol = load_symbol_model(k);
    expect_triangle_list(symbol);
    for (const ModelVertex& v : symbol.vertices) {
      ASSERT_TRUE(v.colour[3] == 0.0f || v.colour[3] == 1.0f);
    }
    // Every kind with an output carries the stub that reaches out towards its output socket at
    // (0.95, 0).
    EXPECT_EQ(covers(symbol, 0.88f, 0, graph_point), k != index_of(ShaderFunction::Output));
    sizes.insert(symbol.vertices.size());
  }
  EXPECT_GT(sizes.size(), 10u);  // the symbols are different models

  const auto same = [](const ModelData<ModelVertex>& a, const ModelData<ModelVertex>& b) {
    return a.indices == b.indices && a.vertices.size() == b.vertices.size() &&
           std::equal(a.vertices.begin(), a.vertices.end(), b.vertices.begin(),
                      [](const ModelVertex& x, const ModelVertex& y) {
                        return x.position == y.position && x.colour == y.colour;
                      });
  };
  EXPECT_TRUE(same(load_symbol_model(12), load_static_model(assets::symbol_input_t())));
  EXPECT_TRUE(same(load_symbol_model(0), load_static_model(assets::symbol_add())));
  EXPECT_FALSE(same(load_symbol_model(0), load_symbol_model(1)));
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Embedding, AccessorsHoldTheFilesBytesAndATerminatingZero) {
  const std::string root = GLINT_SOURCE_DIR;
  const auto body = assets::node_body();
  const auto on_disk = read_file(root + "/assets/models/node_body.glb");
  ASSERT_FALSE(on_disk.empty());
  EXPECT_TRUE(std::equal(body.begin(), body.end(), on_disk.begin(), on_disk.end()));
  EXPECT_EQ(body.data()[body.size()], 0);
  const auto one = digits::one();
  EXPECT_TRUE(std::ranges::equal(one, read_file(root + "/assets/digits/one.png")));
}

TEST(Embedding, NamesCanBeGivenAndEmptyFilesAreEmpty) {
  EXPECT_TRUE(std::ranges::equal(test_embedded::renamed_digit(), digits::zero()));
  EXPECT_NE(test_embedded::renamed_digit().data(), digits::zero().data());
  EXPECT_TRUE(test_embedded::nothing().empty());
  EXPECT_EQ(test_embedded::nothing().data()[0], 0);
}

// The median of the three channels at a texel, as the numerals shader reads it.
float median_at(const unsigned char* rgb, int x, int y) {
  const unsigned char* p = rgb + 3 * (y * 32 + x);
  const int r = p[0], g = p[1], b = p[2];
  return static_cast<float>(std::max(std::min(r, g), std::min(std::max(r, g), b))) / 255.0f;
}

// Runs of texels inside the glyph along one row.
int inside_runs(const unsigned char* rgb, int y) {
  int runs = 0;
  bool inside = false;
  for (int x = 0; x < 32; ++x) {
    const bool now = median_at(rgb, x, y) > 0.5f;
    if (now && !inside) ++runs;
    inside = now;
  }
  return runs;
}

TEST(DigitImages, AreDistanceFieldsOfZeroAndOne) {
  struct Digit {
    std::span<const std::uint8_t> png;
    int runs_in_upper_row;  // a zero's two sides, a one's stem
  };
  for (const Digit& d : {Digit{digits::zero(), 2}, Digit{digits::one(), 1}}) {
    int w = 0, h = 0, channels = 0;
    unsigned char* rgb =
        stbi_load_from_memory(d.png.data(), static_cast<int>(d.png.size()), &w, &h, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(channels, 3);
    for (int c : {0, 31}) {
      EXPECT_LT(median_at(rgb, c, 0), 0.5f);
      EXPECT_LT(median_at(rgb, c, 31), 0.5f);
    }
    EXPECT_EQ(inside_runs(rgb, 9), d.runs_in_upper_row);
    // The field falls off smoothly: some texels lie between the extremes.
    int between = 0;
    for (int i = 0; i < 32 * 32; ++i) {
      const float m = median_at(rgb, i % 32, i / 32);
      between += m > 0.1f && m < 0.9f;
    }
    EXPECT_GT(between, 40);
    stbi_image_free(rgb);
  }
}

}  // namespace
}  // namespace glint::model
