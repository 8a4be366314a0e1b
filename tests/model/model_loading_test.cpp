/*
 * Checks the model loaders against binary glTF files built in memory by build_glb. One complete
 * recipe goes through load_static_model, load_skinned_model and load_morph_model, and further
 * tests cover how each converts colour, weight and index encodings, where the vertex count ends,
 * which mesh, primitive and target is read, and buffer view strides. The death tests remove or
 * damage one part of complete_recipe at a time and match the exact message each loader prints
 * before aborting, including which of several faults is reported first. The last tests check the
 * translations load_bind_positions takes from a skin's inverse bind matrices.
 */
#include "model/model_loading.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "glb_builder.hpp"

namespace glint::model {
namespace {

using testing::build_glb;
using testing::complete_recipe;
using testing::GlbRecipe;
using testing::Stream;

// Short names for the glTF component types the streams are stored in.
constexpr int kFloat = TINYGLTF_COMPONENT_TYPE_FLOAT;
constexpr int kU8 = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
constexpr int kU16 = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
constexpr int kU32 = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;

// Repeats one element count times: {255, 128, 0} with count 3 gives nine values.
Stream colour_stream(int component_type, int type, std::vector<double> one_colour, int count) {
  Stream s;
  s.component_type = component_type;
  s.type = type;
  for (int i = 0; i < count; ++i) {
    s.values.insert(s.values.end(), one_colour.begin(), one_colour.end());
  }
  return s;
}

TEST(ModelLoading, CompleteFileGivesEveryStreamInEveryLayout) {
  const auto glb = build_glb(complete_recipe(3));

  const auto statics = load_static_model(glb);
  ASSERT_EQ(statics.vertices.size(), 3u);
  EXPECT_EQ(statics.vertices[2].position, (std::array<float, 3>{2.0f, 0.5f, -0.25f}));
  EXPECT_EQ(statics.vertices[2].normal, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
  // A 16-bit colour is expected scaled by 65537 / 2^32: 65535 times that is (2^32 - 1) / 2^32,
  // which rounds to exactly 1.0f, and 32768 lands just above one half.
  EXPECT_EQ(statics.vertices[0].colour,
            (std::array<float, 4>{1.0f, 0.0f, 32768.0f * (65537.0f / 4294967296.0f), 1.0f}));
  // The stored 16-bit indices 2, 1, 0 come back widened to 32 bits, in the same order.
  EXPECT_EQ(statics.indices, (std::vector<std::uint32_t>{2, 1, 0}));

  const auto skinned = load_skinned_model(glb);
  ASSERT_EQ(skinned.vertices.size(), 3u);
  EXPECT_EQ(skinned.vertices[1].position, (std::array<float, 3>{1.0f, 0.5f, -0.25f}));
  EXPECT_EQ(skinned.vertices[1].colour[0], 1.0f);
  EXPECT_EQ(skinned.vertices[1].joints, (std::array<std::uint8_t, 4>{1, 2, 0, 6}));
  EXPECT_EQ(skinned.vertices[1].weights, (std::array<float, 4>{0.5f, 0.25f, 0.25f, 0.0f}));
  EXPECT_EQ(skinned.indices, (std::vector<std::uint32_t>{2, 1, 0}));

  const auto morph = load_morph_model(glb);
  ASSERT_EQ(morph.vertices.size(), 3u);
  // The morph vertex keeps only the colour's red, green and blue, equal to the static vertex's.
  EXPECT_EQ(morph.vertices[0].morph_position, (std::array<float, 3>{0.0f, 0.0f, 1.1f}));
  EXPECT_EQ(morph.vertices[0].morph_normal, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(morph.vertices[0].colour,
            (std::array<float, 3>{statics.vertices[0].colour[0], statics.vertices[0].colour[1],
                                  statics.vertices[0].colour[2]}));
}

TEST(ModelLoading, RgbByteColoursGetOpaqueAlphaAndKeepTheirRgb) {
  GlbRecipe recipe = complete_recipe(3);
  // Three-component bytes replace the default 16-bit RGBA colours.
  recipe.colours = colour_stream(kU8, TINYGLTF_TYPE_VEC3, {255, 128, 0}, 3);
  const auto glb = build_glb(recipe);
  // The byte factor 0.003921569 is about 1/255; 128 of it is the expected green, and the test
  // expects 255 of it to give exactly 1.0f.
  const float half = 128.0f * 0.003921569f;

  const auto statics = load_static_model(glb);
  ASSERT_EQ(statics.vertices.size(), 3u);
  // The file has no alpha, so the static vertex's alpha is expected to be 1.
  EXPECT_EQ(statics.vertices[1].colour, (std::array<float, 4>{1.0f, half, 0.0f, 1.0f}));
  const std::array<float, 3> rgb{1.0f, half, 0.0f};
  EXPECT_EQ(load_skinned_model(glb).vertices[1].colour, rgb);
  EXPECT_EQ(load_morph_model(glb).vertices[1].colour, rgb);
}

TEST(ModelLoading, ColourAndWeightEncodingsConvert) {
  struct Case {
    int component_type;
    std::vector<double> stored;
    std::array<float, 4> expected;
  };
  const float s16 = 65537.0f / 4294967296.0f;
  // Each encoding is stored as both colour and weight, and both must convert alike: floats pass
  // unchanged, while bytes and shorts are scaled by their factor, so the smallest nonzero value,
  // 1, becomes the factor itself.
  const Case cases[] = {
      {kFloat, {0.25, 0.5, 0.75, 0.125}, {0.25f, 0.5f, 0.75f, 0.125f}},
      {kU8, {255, 0, 51, 1}, {1.0f, 0.0f, 51 * 0.003921569f, 0.003921569f}},
      {kU16, {65535, 0, 13107, 1}, {1.0f, 0.0f, 13107 * s16, s16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component_type);
    GlbRecipe recipe = complete_recipe(3);
    recipe.colours = colour_stream(c.component_type, TINYGLTF_TYPE_VEC4, c.stored, 3);
    recipe.weights = colour_stream(c.component_type, TINYGLTF_TYPE_VEC4, c.stored, 3);
    const auto glb = build_glb(recipe);
    EXPECT_EQ(load_static_model(glb).vertices[0].colour, c.expected);
    const auto skinned = load_skinned_model(glb).vertices[0];
    EXPECT_EQ(skinned.weights, c.expected);
    EXPECT_EQ(skinned.colour, (std::array<float, 3>{c.expected[0], c.expected[1], c.expected[2]}));
  }
}

TEST(ModelLoading, VerticesEndWithTheShortestStream) {
  GlbRecipe recipe = complete_recipe(5);
  // Five positions but only three normals: each loader stops at three vertices.
  recipe.normals->values.resize(3 * 3);  // three normals for five positions
  const auto glb = build_glb(recipe);
  EXPECT_EQ(load_static_model(glb).vertices.size(), 3u);
  EXPECT_EQ(load_skinned_model(glb).vertices.size(), 3u);
  EXPECT_EQ(load_morph_model(glb).vertices.size(), 3u);

  GlbRecipe short_morph = complete_recipe(5);
  // Two morph normals shorten only the morph model; the static loader does not read the morph
  // target and keeps all five vertices.
  short_morph.morph_normals->values.resize(2 * 3);
  EXPECT_EQ(load_morph_model(build_glb(short_morph)).vertices.size(), 2u);
  EXPECT_EQ(load_static_model(build_glb(short_morph)).vertices.size(), 5u);
}

// Later meshes, primitives and morph targets read positions where the first ones read normals
// and normals where they read morph offsets, so taking any of them shows in the vertices.
TEST(ModelLoading, OnlyTheFirstMeshPrimitiveAndMorphTargetAreRead) {
  GlbRecipe recipe = complete_recipe(3);
  recipe.edit = [](tinygltf::Model& m) {
    // A copy of the first primitive that reads positions from the normals accessor and normals
    // from the positions accessor.
    tinygltf::Primitive other = m.meshes[0].primitives[0];
    std::swap(other.attributes["POSITION"], other.attributes["NORMAL"]);
    // The copied target's offsets point at the vertex positions, and the same target also becomes
    // the first primitive's second target, so reading it would turn vertex 2's morph_position from
    // (0, 0, 1.1) into (2, 0.5, -0.25).
    other.targets[0]["POSITION"] = m.meshes[0].primitives[0].attributes["POSITION"];
    m.meshes[0].primitives[0].targets.push_back(other.targets[0]);
    m.meshes[0].primitives.push_back(other);
    // The same swapped primitive also forms a second mesh.
    tinygltf::Mesh later;
    later.primitives.push_back(other);
    m.meshes.push_back(later);
  };
  const auto glb = build_glb(recipe);
  const std::array<float, 3> position{2.0f, 0.5f, -0.25f};
  EXPECT_EQ(load_static_model(glb).vertices[2].position, position);
  EXPECT_EQ(load_skinned_model(glb).vertices[2].position, position);
  const MorphVertex morph = load_morph_model(glb).vertices[2];
  EXPECT_EQ(morph.position, position);
  EXPECT_EQ(morph.morph_position, (std::array<float, 3>{0.0f, 0.0f, 1.1f}));
}

TEST(ModelLoading, ElementsAreReadAtTheViewsStride) {
  GlbRecipe recipe = complete_recipe(3);
  // The positions' view widened over the normals stored after them, read every 24 bytes: the
  // first and third position, then the second normal.
  recipe.edit = [](tinygltf::Model& m) {
    const tinygltf::Primitive& p = m.meshes[0].primitives[0];
    tinygltf::BufferView& view = m.bufferViews[m.accessors[p.attributes.at("POSITION")].bufferView];
    // The positions fill bytes 0 to 35 and the normals begin at byte 36, so the elements at bytes
    // 0, 24 and 48 fall in the positions, the positions and the second normal.
    view.byteLength = 72;
    view.byteStride = 24;
  };
  const auto model = load_static_model(build_glb(recipe));
  ASSERT_EQ(model.vertices.size(), 3u);
  EXPECT_EQ(model.vertices[0].position, (std::array<float, 3>{0.0f, 0.5f, -0.25f}));
  EXPECT_EQ(model.vertices[1].position, (std::array<float, 3>{2.0f, 0.5f, -0.25f}));
  EXPECT_EQ(model.vertices[2].position, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
}

TEST(ModelLoading, IndicesOfEveryWidthWidenTo32Bits) {
  for (int component_type : {kU8, kU16, kU32}) {
    SCOPED_TRACE(component_type);
    GlbRecipe recipe = complete_recipe(3);
    recipe.indices->component_type = component_type;
    // Six indices, two triangles over the three vertices, written at each width in turn.
    recipe.indices->values = {0, 2, 1, 2, 1, 0};
    EXPECT_EQ(load_static_model(build_glb(recipe)).indices,
              (std::vector<std::uint32_t>{0, 2, 1, 2, 1, 0}));
  }
}

TEST(ModelLoadingDeathTest, SixteenBitJointsAreNotImplemented) {
  GlbRecipe recipe = complete_recipe(3);
  recipe.joints->component_type = kU16;
  const auto glb = build_glb(recipe);
  // The pattern is anchored at both ends, so stderr must hold exactly this one line.
  EXPECT_DEATH(load_skinned_model(glb), "^not yet implemented\n$");
}

// Each case removes one part from a complete recipe and lists the loaders that must abort with its
// message; only the loaders that use joints, weights or the morph parts require them.
TEST(ModelLoadingDeathTest, EachMissingPieceAbortsWithItsMessage) {
  using Loader = std::function<void(std::span<const std::uint8_t>)>;
  const Loader statics = [](auto b) { load_static_model(b); };
  const Loader skinned = [](auto b) { load_skinned_model(b); };
  const Loader morph = [](auto b) { load_morph_model(b); };
  struct Case {
    const char* message;
    std::function<void(GlbRecipe&)> remove;
    std::vector<Loader> loaders;
  };
  const std::vector<Case> cases = {
      {"No mesh in GLTF file!", [](GlbRecipe& s) { s.mesh = false; }, {statics, skinned, morph}},
      {"Mesh does not have any primitives!",
       [](GlbRecipe& s) { s.primitive = false; },
       {statics, skinned, morph}},
      {"No position field on mesh!",
       [](GlbRecipe& s) { s.positions.reset(); },
       {statics, skinned, morph}},
      {"No normal field on mesh!",
       [](GlbRecipe& s) { s.normals.reset(); },
       {statics, skinned, morph}},
      {"No vertex colour field on mesh!",
       [](GlbRecipe& s) { s.colours.reset(); },
       {statics, skinned, morph}},
      {"No joints on mesh!", [](GlbRecipe& s) { s.joints.reset(); }, {skinned}},
      {"No weights on mesh!", [](GlbRecipe& s) { s.weights.reset(); }, {skinned}},
      {"No morph target on mesh!", [](GlbRecipe& s) { s.morph_target = false; }, {morph}},
      {"No positions on morph target!", [](GlbRecipe& s) { s.morph_positions.reset(); }, {morph}},
      {"No normals on morph target!", [](GlbRecipe& s) { s.morph_normals.reset(); }, {morph}},
      {"No vertex indices on mesh!",
       [](GlbRecipe& s) { s.indices.reset(); },
       {statics, skinned, morph}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    GlbRecipe recipe = complete_recipe(3);
    c.remove(recipe);
    const auto glb = build_glb(recipe);
    for (const Loader& load : c.loaders) {
      // None of the messages holds a character with a regex meaning, so each one matches
      // literally.
      EXPECT_DEATH(load(glb), std::string("^") + c.message + "\n$");
    }
  }
}

TEST(ModelLoadingDeathTest, ConditionsAreTestedInOrder) {
  GlbRecipe recipe = complete_recipe(3);
  recipe.normals.reset();
  recipe.indices.reset();
  recipe.joints->component_type = kU16;
  // Normals are checked before the joint type and the indices, so this death reports the normals.
  EXPECT_DEATH(load_skinned_model(build_glb(recipe)), "^No normal field on mesh!\n$");

  GlbRecipe joints_first = complete_recipe(3);
  // The 16-bit joint check comes before the weights are looked for.
  joints_first.joints->component_type = kU16;
  joints_first.weights.reset();
  EXPECT_DEATH(load_skinned_model(build_glb(joints_first)), "^not yet implemented\n$");
}

TEST(ModelLoadingDeathTest, DamagedFilesAreInvalid) {
  // The glTF magic and version 2, followed by too few bytes to finish the 12-byte GLB header.
  const std::vector<std::uint8_t> garbage = {'g', 'l', 'T', 'F', 2, 0, 0, 0, 1, 2, 3};
  EXPECT_DEATH(load_static_model(garbage), "^Invalid GLTF file!");
  // An empty span is refused too, shown here through the bind-position loader.
  EXPECT_DEATH(load_bind_positions(std::span<const std::uint8_t>{}), "^Invalid GLTF file!");

  // The positions claim more elements than their buffer holds.
  auto glb = build_glb(complete_recipe(3));
  const std::string json(glb.begin(), glb.end());
  const std::string count = "\"count\":3";
  // The first "count":3 in the compact JSON is taken to be accessor 0's, the positions. Changing
  // one character to 9 keeps the file's length, so only the count is wrong: nine VEC3 floats need
  // 108 bytes, but the view holds 36.
  const auto at = json.find(count);
  ASSERT_NE(at, std::string::npos);
  glb[at + count.size() - 1] = '9';
  EXPECT_DEATH(load_static_model(glb), "^Invalid GLTF file!: accessor 0 lies outside its buffer");
}

// A sparse accessor holds data even without a buffer view of its own; such a file is refused as
// one the loader cannot read, never reported as lacking the attribute.
TEST(ModelLoadingDeathTest, SparsePositionsAreRefusedNotMissing) {
  for (const bool with_view : {false, true}) {
    SCOPED_TRACE(with_view);
    GlbRecipe recipe = complete_recipe(3);
    recipe.edit = [with_view](tinygltf::Model& m) {
      const tinygltf::Primitive& p = m.meshes[0].primitives[0];
      tinygltf::Accessor& positions = m.accessors[p.attributes.at("POSITION")];
      // Without a view, the accessor's data would come only from its sparse part; with one, the
      // sparse values overlay the view. The sparse indices borrow the index view and the values
      // borrow the normals view.
      if (!with_view) positions.bufferView = -1;
      positions.sparse.isSparse = true;
      positions.sparse.count = 1;
      positions.sparse.indices.bufferView = m.accessors[p.indices].bufferView;
      positions.sparse.indices.componentType = kU16;
      positions.sparse.values.bufferView = m.accessors[p.attributes.at("NORMAL")].bufferView;
    };
    EXPECT_DEATH(load_static_model(build_glb(recipe)),
                 "^Invalid GLTF file!: accessor 0 is sparse\n$");
  }
}

Stream bind_matrices(int count) {
  Stream s;
  s.type = TINYGLTF_TYPE_MAT4;
  for (int i = 0; i < count; ++i) {
    // Column-major 4x4 matrices whose translation, elements 12 to 14, is (0.5 i, -0.25 i, 7).
    const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5 * i, -0.25 * i, 7, 1};
    s.values.insert(s.values.end(), m, m + 16);
  }
  return s;
}

TEST(BindPositions, AreTheTranslationsOfTheFirstSevenMatrices) {
  GlbRecipe recipe = complete_recipe(3);
  recipe.skin = true;
  recipe.inverse_bind_matrices = bind_matrices(8);
  // A later skin whose matrices start one further on.
  recipe.edit = [](tinygltf::Model& m) {
    tinygltf::Accessor shifted = m.accessors[m.skins[0].inverseBindMatrices];
    // 64 bytes is one MAT4 of floats, so this skin's matrix i is the first skin's matrix i + 1,
    // and positions read from it would be off by one step.
    shifted.byteOffset += 64;
    shifted.count = 7;
    m.accessors.push_back(shifted);
    tinygltf::Skin later = m.skins[0];
    later.inverseBindMatrices = static_cast<int>(m.accessors.size() - 1);
    m.skins.push_back(later);
  };
  const BindPositions positions = load_bind_positions(build_glb(recipe));
  for (int i = 0; i < 7; ++i) {
    // Only the translation's x and y are expected, 0.5 i and -0.25 i; its z of 7 is not.
    EXPECT_EQ(positions[i], (std::array<float, 2>{0.5f * i, -0.25f * i})) << i;
  }
}

TEST(BindPositionsDeathTest, MissingSkinDataAborts) {
  GlbRecipe no_skin = complete_recipe(3);
  // complete_recipe writes no skin.
  EXPECT_DEATH(load_bind_positions(build_glb(no_skin)), "^No skins in this GLTF!\n$");

  GlbRecipe no_matrices = complete_recipe(3);
  no_matrices.skin = true;
  EXPECT_DEATH(load_bind_positions(build_glb(no_matrices)), "^No inverse bind matrices!\n$");

  GlbRecipe six = complete_recipe(3);
  six.skin = true;
  six.inverse_bind_matrices = bind_matrices(6);
  // Six matrices, one fewer than the seven positions read; the pattern leaves the rest of the
  // message open.
  EXPECT_DEATH(load_bind_positions(build_glb(six)), "^Missing value");
}

}  // namespace
}  // namespace glint::model
