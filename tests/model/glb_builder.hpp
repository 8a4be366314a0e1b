/*
 * build_glb turns a GlbRecipe into bytes by appending each present stream to one shared binary
 * buffer through add_stream, so each stream gets its own buffer view and accessor. Accessors are
 * numbered in the order build_glb adds them: positions, normals, colours, joints, weights, morph
 * offsets, indices, then inverse bind matrices. put_component and components_of decide how many
 * bytes each value takes and how many values make one element. Once the buffer is attached, the
 * recipe's edit hook may rewrite any part of the model before tinygltf writes it out as a binary
 * glTF with compact JSON.
 */
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Builds small binary glTF files in memory for the loader tests: one mesh with one primitive whose
// every stream can be left out or stored in another component type.
namespace glint::model::testing {

// One accessor's data, kept flat: a VEC3 stream of three elements holds nine numbers.
struct Stream {
  int component_type = TINYGLTF_COMPONENT_TYPE_FLOAT;
  int type = TINYGLTF_TYPE_VEC3;
  std::vector<double> values;  // stored as component_type, element after element
};

// What a test's binary glTF file holds: which parts and streams it has, and a last edit.
struct GlbRecipe {
  // When mesh is false no mesh is written at all; when only primitive is false the mesh is written
  // with no primitives.
  bool mesh = true;
  bool primitive = true;
  std::optional<Stream> positions;
  std::optional<Stream> normals;
  std::optional<Stream> colours;
  std::optional<Stream> joints;
  std::optional<Stream> weights;
  // Adds one morph target to the primitive, holding only those of the two morph streams that are
  // set.
  bool morph_target = false;
  std::optional<Stream> morph_positions;
  std::optional<Stream> morph_normals;
  std::optional<Stream> indices;
  // Adds a node named Joint and a skin over it; the inverse bind matrices are attached only when
  // that stream is set.
  bool skin = false;
  std::optional<Stream> inverse_bind_matrices;
  // Last changes to the document before it is written, for what the fields above cannot say.
  std::function<void(tinygltf::Model&)> edit;
};

// Appends one value at the component type's width, converting it with static_cast and copying its
// bytes in the machine's own order; any type other than the three unsigned integer ones is written
// as a 4-byte float.
inline void put_component(std::vector<unsigned char>& bytes, int component_type, double value) {
  const auto put = [&](auto v) {
    unsigned char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    bytes.insert(bytes.end(), raw, raw + sizeof v);
  };
  switch (component_type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      put(static_cast<std::uint8_t>(value));
      break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      put(static_cast<std::uint16_t>(value));
      break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      put(static_cast<std::uint32_t>(value));
      break;
    default:
      put(static_cast<float>(value));
      break;
  }
}

// Values per element; every type not listed, VEC4 among them, counts as four.
inline int components_of(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 4;
  }
}

// Pads the buffer to a multiple of four bytes, which keeps each accessor aligned for every
// component width written here. It then appends the stream as a tightly packed view with no
// stride, adds an accessor over it and returns the accessor's index. The count is a whole
// division, so nine VEC3 values give three elements.
inline int add_stream(tinygltf::Model& m, std::vector<unsigned char>& bin, const Stream& s) {
  while (bin.size() % 4 != 0) bin.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = bin.size();
  for (double v : s.values) put_component(bin, s.component_type, v);
  view.byteLength = bin.size() - view.byteOffset;
  m.bufferViews.push_back(view);
  tinygltf::Accessor a;
  a.bufferView = static_cast<int>(m.bufferViews.size() - 1);
  a.byteOffset = 0;
  a.componentType = s.component_type;
  a.type = s.type;
  a.count = s.values.size() / components_of(s.type);
  m.accessors.push_back(a);
  return static_cast<int>(m.accessors.size() - 1);
}

inline std::vector<std::uint8_t> build_glb(const GlbRecipe& recipe) {
  tinygltf::Model m;
  m.asset.version = "2.0";
  std::vector<unsigned char> bin;
  tinygltf::Primitive p;
  p.mode = TINYGLTF_MODE_TRIANGLES;
  // This order fixes the accessor numbers: when both are present, positions are accessor 0 and
  // normals accessor 1, which the loader tests' edits and expected messages rely on.
  if (recipe.positions) p.attributes["POSITION"] = add_stream(m, bin, *recipe.positions);
  if (recipe.normals) p.attributes["NORMAL"] = add_stream(m, bin, *recipe.normals);
  if (recipe.colours) p.attributes["COLOR_0"] = add_stream(m, bin, *recipe.colours);
  if (recipe.joints) p.attributes["JOINTS_0"] = add_stream(m, bin, *recipe.joints);
  if (recipe.weights) p.attributes["WEIGHTS_0"] = add_stream(m, bin, *recipe.weights);
  if (recipe.morph_target) {
    std::map<std::string, int> target;
    if (recipe.morph_positions) target["POSITION"] = add_stream(m, bin, *recipe.morph_positions);
    if (recipe.morph_normals) target["NORMAL"] = add_stream(m, bin, *recipe.morph_normals);
    p.targets.push_back(target);
  }
  if (recipe.indices) p.indices = add_stream(m, bin, *recipe.indices);
  // The primitive is built even when the mesh is left out, so its streams still sit in the buffer.
  if (recipe.mesh) {
    tinygltf::Mesh mesh;
    if (recipe.primitive) mesh.primitives.push_back(p);
    m.meshes.push_back(mesh);
  }
  if (recipe.skin) {
    tinygltf::Node joint;
    joint.name = "Joint";
    m.nodes.push_back(joint);
    tinygltf::Skin skin;
    // The skin's only joint is node 0, the node just added.
    skin.joints = {0};
    if (recipe.inverse_bind_matrices) {
      skin.inverseBindMatrices = add_stream(m, bin, *recipe.inverse_bind_matrices);
    }
    m.skins.push_back(skin);
  }
  while (bin.size() % 4 != 0) bin.push_back(0);
  // The buffer ends padded to four bytes, and a file with no streams still gets four zero bytes,
  // since glTF allows no buffer of length zero.
  if (bin.empty()) bin.assign(4, 0);
  tinygltf::Buffer buffer;
  buffer.data = bin;
  m.buffers.push_back(buffer);
  // The edit runs last, after the buffer is in place, so it can change views, accessors and meshes
  // that already point into it.
  if (recipe.edit) recipe.edit(m);

  tinygltf::TinyGLTF writer;
  std::ostringstream out;
  // The flags ask for compact JSON in a binary file; compact JSON writes fields such as "count":3
  // with no space, which the damaged-file test searches for.
  writer.WriteGltfSceneToStream(&m, out, false, true);
  const std::string s = out.str();
  return {s.begin(), s.end()};
}

// A complete file of `vertices` vertices (positions x = index) for every loader, 16-bit indices.
inline GlbRecipe complete_recipe(int vertices = 3) {
  GlbRecipe recipe;
  Stream positions, normals, colours, joints, weights, morph_positions, morph_normals, indices;
  // Colours are 16-bit RGBA and joints 8-bit, while weights keep the float default, so one file
  // carries three component types.
  colours.type = TINYGLTF_TYPE_VEC4;
  colours.component_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
  joints.type = TINYGLTF_TYPE_VEC4;
  joints.component_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  weights.type = TINYGLTF_TYPE_VEC4;
  indices.type = TINYGLTF_TYPE_SCALAR;
  indices.component_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
  // Vertex i gets position (i, 0.5, -0.25), normal (0, 1, 0), morph offset (0, 0, 1.1) and index
  // vertices-1-i, so three vertices give indices 2, 1, 0.
  for (int i = 0; i < vertices; ++i) {
    positions.values.insert(positions.values.end(), {double(i), 0.5, -0.25});
    normals.values.insert(normals.values.end(), {0, 1, 0});
    colours.values.insert(colours.values.end(), {65535, 0, 32768, 65535});
    joints.values.insert(joints.values.end(), {1, 2, 0, 6});
    weights.values.insert(weights.values.end(), {0.5, 0.25, 0.25, 0});
    morph_positions.values.insert(morph_positions.values.end(), {0, 0, 1.1});
    morph_normals.values.insert(morph_normals.values.end(), {0, 0, 0});
    indices.values.push_back(vertices - 1 - i);
  }
  recipe.positions = positions;
  recipe.normals = normals;
  recipe.colours = colours;
  recipe.joints = joints;
  recipe.weights = weights;
  // Every optional part is set except the skin, so load_bind_positions fails on this recipe unless
  // skin is turned on.
  recipe.morph_target = true;
  recipe.morph_positions = morph_positions;
  recipe.morph_normals = morph_normals;
  recipe.indices = indices;
  return recipe;
}

}  // namespace glint::model::testing
