/*
 * Turns embedded binary glTF files into the vertex and index arrays of model_data and into the
 * character's bind translations. Each mesh loader parses the file with tinygltf confined to
 * memory, takes the first primitive of the first mesh through open_base, zips its attribute
 * streams into vertices up to the shortest stream, and reads the index list last. Streams are
 * views checked against their buffer when opened, so reads through element() stay inside it. A
 * missing part or unexpected format ends the program through fatal or invalid_file instead of
 * returning. The parsed document lives for one call only, and every Stream and BaseStreams pointer
 * points into it.
 */
#include "model/model_loading.hpp"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/fatal.hpp"
#include "model/model_assets.hpp"

namespace glint::model {
namespace {

// Multiplier for unsigned 8-bit channels: 255 * 0.003921569 is about 1.0 and 0 gives 0.0.
constexpr float kByteScale = 0.003921569f;
// Multiplier for unsigned 16-bit channels: 65535 * 65537 / 2^32 is just under 1.0 and rounds to
// 1.0f, while 0 gives 0.0.
constexpr float kShortScale = 65537.0f / 4294967296.0f;

// Never returns: invalid_file ends the program through fatal, so callers may treat the lines after
// a failed check as unreachable.
[[noreturn]] void invalid_file(const std::string& reason) {
  fatal("Invalid GLTF file!: " + reason);
}

// The whole file in memory: external buffer or image files are never opened, images are never
// decoded (only geometry is used).
tinygltf::Model parse(std::span<const std::uint8_t> glb) {
  tinygltf::TinyGLTF loader;
  // Every file-system callback is replaced, so a glTF that names an external buffer or image fails
  // to load instead of reading from disk.
  tinygltf::FsCallbacks no_files{};
  // Reporting every file as missing makes tinygltf take its error path for any external URI.
  no_files.FileExists = [](const std::string&, void*) { return false; };
  no_files.ExpandFilePath = [](const std::string& path, void*) { return path; };
  // The failure text is appended to tinygltf's error string, which becomes the fatal message
  // below.
  no_files.ReadWholeFile = [](std::vector<unsigned char>*, std::string* err,
                              const std::string& path, void*) {
    if (err) *err += "external file '" + path + "' is not available\n";
    return false;
  };
  no_files.WriteWholeFile = [](std::string* err, const std::string&,
                               const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not available\n";
    return false;
  };
  loader.SetFsCallbacks(no_files);
  // Reporting success without touching the bytes leaves image records undecoded while the geometry
  // loads normally.
  loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                           const unsigned char*, int, void*) { return true; },
                        nullptr);

  tinygltf::Model document;
  std::string error;
  std::string warning;
  // The size check comes before the cast to unsigned int, so a span longer than 32 bits can never
  // be truncated into a shorter, wrongly accepted length.
  if (glb.empty() || glb.size() > 0xffffffffu ||
      !loader.LoadBinaryFromMemory(&document, &error, &warning, glb.data(),
                                   static_cast<unsigned int>(glb.size()))) {
    // tinygltf can fail without writing an error (an empty span never reaches it), so a generic
    // reason stands in.
    invalid_file(error.empty() ? std::string("not a binary glTF file") : error);
  }
  return document;
}

// A typed view of one accessor's elements inside its buffer, checked against the buffer's bounds.
struct Stream {
  // Points into the document's buffer, valid only while the parsed model is alive.
  const std::uint8_t* data = nullptr;
  std::size_t count = 0;
  // Bytes from one element to the next; at least the element size once open_stream accepts the
  // stream.
  std::size_t stride = 0;
  int component_type = 0;
  int components = 0;

  // No bounds check here; open_stream has already proved that indices below count stay inside the
  // buffer.
  const std::uint8_t* element(std::size_t i) const { return data + i * stride; }
};

// Zero marks an unknown component type; open_stream rejects it through the element size.
int component_size(int component_type) {
  switch (component_type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

// A MAT2 counts as four components, the same element size as a VEC4.
int component_count(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
    case TINYGLTF_TYPE_MAT2:
      return 4;
    case TINYGLTF_TYPE_MAT3:
      return 9;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

// The accessor's data, or nothing for a dense accessor without a buffer view (it has no stored
// data).
std::optional<Stream> open_stream(const tinygltf::Model& document, int accessor_index) {
  // Checked here so that callers can pass any index taken from the file.
  if (accessor_index < 0 || static_cast<std::size_t>(accessor_index) >= document.accessors.size()) {
    invalid_file("accessor " + std::to_string(accessor_index) + " does not exist");
  }
  const tinygltf::Accessor& accessor = document.accessors[accessor_index];
  const std::string name = "accessor " + std::to_string(accessor_index);
  // Sparse data is not read; such an accessor holds data with or without a buffer view of its own.
  if (accessor.sparse.isSparse) invalid_file(name + " is sparse");
  // An accessor without a buffer view stores no data, which callers report as the attribute being
  // absent.
  if (accessor.bufferView < 0) return std::nullopt;
  if (static_cast<std::size_t>(accessor.bufferView) >= document.bufferViews.size()) {
    invalid_file(name + " refers to a missing buffer view");
  }
  const tinygltf::BufferView& view = document.bufferViews[accessor.bufferView];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= document.buffers.size()) {
    invalid_file(name + " refers to a missing buffer");
  }
  const std::vector<unsigned char>& buffer = document.buffers[view.buffer].data;

  Stream stream;
  stream.component_type = accessor.componentType;
  stream.components = component_count(accessor.type);
  stream.count = accessor.count;
  const std::size_t element_size =
      static_cast<std::size_t>(component_size(accessor.componentType)) * stream.components;
  if (element_size == 0) invalid_file(name + " has an unknown type");
  // A byteStride of 0 means tightly packed elements, so the element size becomes the stride.
  stream.stride = view.byteStride != 0 ? view.byteStride : element_size;

  // Written as subtraction after the first test so that offset plus length cannot overflow size_t.
  const bool view_fits =
      view.byteOffset <= buffer.size() && view.byteLength <= buffer.size() - view.byteOffset;
  // With count 0 only the accessor offset has to lie inside the view.
  bool fits = view_fits && stream.stride >= element_size && accessor.byteOffset <= view.byteLength;
  if (fits && stream.count > 0) {
    const std::size_t room = view.byteLength - accessor.byteOffset;
    // The last element starts at (count - 1) * stride and needs element_size bytes, checked by
    // division to avoid overflow. Example: view length 120, accessor offset 0, stride 12, element
    // 12: (120 - 12) / 12 = 9, so a count of 10 fits and 11 is rejected.
    fits = element_size <= room && (stream.count - 1) <= (room - element_size) / stream.stride;
  }
  if (!fits) invalid_file(name + " lies outside its buffer");
  // The accessor offset is relative to the view, which is relative to the buffer.
  stream.data = buffer.data() + view.byteOffset + accessor.byteOffset;
  return stream;
}

// The stream of a named attribute, or nothing when the primitive lacks it.
std::optional<Stream> attribute(const tinygltf::Model& document,
                                const std::map<std::string, int>& attributes, const char* name) {
  const auto found = attributes.find(name);
  // A missing attribute is not an error here; each caller decides whether it is fatal.
  if (found == attributes.end()) return std::nullopt;
  return open_stream(document, found->second);
}

// memcpy reads values at any byte offset, since glTF offsets and strides need not be aligned for
// T.
template <class T>
T read_as(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Positions and normals are copied into float arrays, so any other encoding is refused rather than
// converted.
void require_float_vec3(const Stream& stream, const char* what) {
  if (stream.component_type != TINYGLTF_COMPONENT_TYPE_FLOAT || stream.components != 3) {
    invalid_file(std::string(what) + " are not three 32-bit floats");
  }
}

std::array<float, 3> vec3_at(const Stream& stream, std::size_t i) {
  const std::uint8_t* p = stream.element(i);
  return {read_as<float>(p), read_as<float>(p + 4), read_as<float>(p + 8)};
}

// Colours and weights: floats as stored, unsigned 8- and 16-bit channels scaled into 0..1.
void require_unit_channels(const Stream& stream, const char* what) {
  const int t = stream.component_type;
  if (t != TINYGLTF_COMPONENT_TYPE_FLOAT && t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
      t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
    invalid_file(std::string(what) + " are neither floats nor unsigned 8- or 16-bit channels");
  }
}

// Only the three types passed by require_unit_channels reach here, so the default branch is the
// float case. The channel index must be below the stream's component count.
float channel_at(const Stream& stream, std::size_t i, int channel) {
  const std::uint8_t* p = stream.element(i);
  switch (stream.component_type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return static_cast<float>(p[channel]) * kByteScale;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return static_cast<float>(read_as<std::uint16_t>(p + 2 * channel)) * kShortScale;
    default:
      return read_as<float>(p + 4 * channel);
  }
}

// Three-channel colours get an opaque alpha of 1.0.
std::array<float, 4> rgba_at(const Stream& colours, std::size_t i) {
  return {channel_at(colours, i, 0), channel_at(colours, i, 1), channel_at(colours, i, 2),
          colours.components == 4 ? channel_at(colours, i, 3) : 1.0f};
}

std::array<float, 3> rgb_at(const Stream& colours, std::size_t i) {
  return {channel_at(colours, i, 0), channel_at(colours, i, 1), channel_at(colours, i, 2)};
}

// What every mesh loader reads, in the order it is read.
struct BaseStreams {
  // Points into the document passed to open_base and dies with it.
  const tinygltf::Primitive* primitive;
  Stream positions;
  Stream normals;
  Stream colours;
};

// Later meshes and primitives are ignored; positions, normals and colours are checked in that
// order, so the first missing one names the fatal message.
BaseStreams open_base(const tinygltf::Model& document) {
  if (document.meshes.empty()) fatal("No mesh in GLTF file!");
  const tinygltf::Mesh& mesh = document.meshes.front();
  if (mesh.primitives.empty()) fatal("Mesh does not have any primitives!");
  const tinygltf::Primitive& primitive = mesh.primitives.front();

  const std::optional<Stream> positions = attribute(document, primitive.attributes, "POSITION");
  if (!positions) fatal("No position field on mesh!");
  require_float_vec3(*positions, "positions");
  const std::optional<Stream> normals = attribute(document, primitive.attributes, "NORMAL");
  if (!normals) fatal("No normal field on mesh!");
  require_float_vec3(*normals, "normals");
  const std::optional<Stream> colours = attribute(document, primitive.attributes, "COLOR_0");
  if (!colours) fatal("No vertex colour field on mesh!");
  require_unit_channels(*colours, "colours");
  // rgba_at and rgb_at read three channels, and rgba_at a fourth only when present.
  if (colours->components != 3 && colours->components != 4) {
    invalid_file("colours have neither three nor four channels");
  }
  return {&primitive, *positions, *normals, *colours};
}

std::vector<std::uint32_t> read_indices(const tinygltf::Model& document,
                                        const tinygltf::Primitive& primitive) {
  // A negative index means the primitive has no index accessor; it is kept away from open_stream,
  // which would treat it as a broken file.
  const std::optional<Stream> indices =
      primitive.indices < 0 ? std::nullopt : open_stream(document, primitive.indices);
  if (!indices) fatal("No vertex indices on mesh!");
  if (indices->components != 1) invalid_file("indices are not scalars");
  std::vector<std::uint32_t> out;
  out.reserve(std::max<std::size_t>(indices->count, 4));
  // The component type is checked per element, so an index accessor with count 0 gives an empty
  // list whatever its type.
  for (std::size_t i = 0; i < indices->count; ++i) {
    const std::uint8_t* p = indices->element(i);
    switch (indices->component_type) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        out.push_back(p[0]);
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        out.push_back(read_as<std::uint16_t>(p));
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        out.push_back(read_as<std::uint32_t>(p));
        break;
      default:
        invalid_file("indices are not unsigned 8-, 16- or 32-bit integers");
    }
  }
  return out;
}

// The vertex list is the zip of its streams, as long as the shortest of them.
std::size_t shortest(std::initializer_list<std::size_t> counts) { return std::min(counts); }

}  // namespace

// Vertices come from the three base streams; indices are copied as stored, without checking them
// against the vertex count.
ModelData<ModelVertex> load_static_model(std::span<const std::uint8_t> glb) {
  const tinygltf::Model document = parse(glb);
  const BaseStreams base = open_base(document);
  ModelData<ModelVertex> model;
  // Example: 100 positions, 100 normals and 98 colours give 98 vertices.
  const std::size_t count =
      shortest({base.positions.count, base.normals.count, base.colours.count});
  model.vertices.reserve(std::max<std::size_t>(count, 4));
  for (std::size_t i = 0; i < count; ++i) {
    model.vertices.push_back(
        {vec3_at(base.positions, i), vec3_at(base.normals, i), rgba_at(base.colours, i)});
  }
  model.indices = read_indices(document, *base.primitive);
  return model;
}

// Same as the static loader plus the first joint and weight sets, with colours cut to RGB.
ModelData<SkinnedVertex> load_skinned_model(std::span<const std::uint8_t> glb) {
  const tinygltf::Model document = parse(glb);
  const BaseStreams base = open_base(document);
  const auto& attributes = base.primitive->attributes;

  const std::optional<Stream> joints = attribute(document, attributes, "JOINTS_0");
  if (!joints) fatal("No joints on mesh!");
  if (joints->component_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
    fatal("not yet implemented");
  }
  // Joint indices are copied byte for byte into the vertex, so only four unsigned bytes per vertex
  // are accepted.
  if (joints->component_type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE || joints->components != 4) {
    invalid_file("joints are not four unsigned 8-bit integers");
  }
  const std::optional<Stream> weights = attribute(document, attributes, "WEIGHTS_0");
  if (!weights) fatal("No weights on mesh!");
  require_unit_channels(*weights, "weights");
  // Weights go through channel_at, so byte or short weights are scaled into 0..1 like colours.
  if (weights->components != 4) invalid_file("weights are not four channels");

  ModelData<SkinnedVertex> model;
  // Joints and weights join the shortest-stream rule, so a short weight stream shortens the mesh.
  const std::size_t count = shortest({base.positions.count, base.normals.count, base.colours.count,
                                      joints->count, weights->count});
  model.vertices.reserve(std::max<std::size_t>(count, 4));
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* j = joints->element(i);
    model.vertices.push_back({vec3_at(base.positions, i),
                              vec3_at(base.normals, i),
                              rgb_at(base.colours, i),
                              {j[0], j[1], j[2], j[3]},
                              {channel_at(*weights, i, 0), channel_at(*weights, i, 1),
                               channel_at(*weights, i, 2), channel_at(*weights, i, 3)}});
  }
  model.indices = read_indices(document, *base.primitive);
  return model;
}

ModelData<MorphVertex> load_morph_model(std::span<const std::uint8_t> glb) {
  const tinygltf::Model document = parse(glb);
  const BaseStreams base = open_base(document);

  if (base.primitive->targets.empty()) fatal("No morph target on mesh!");
  // A morph target is an attribute-name to accessor map, the same shape as the primitive's
  // attributes, so attribute() reads it too.
  const auto& target = base.primitive->targets.front();
  const std::optional<Stream> morph_positions = attribute(document, target, "POSITION");
  if (!morph_positions) fatal("No positions on morph target!");
  require_float_vec3(*morph_positions, "morph target positions");
  const std::optional<Stream> morph_normals = attribute(document, target, "NORMAL");
  if (!morph_normals) fatal("No normals on morph target!");
  require_float_vec3(*morph_normals, "morph target normals");

  ModelData<MorphVertex> model;
  const std::size_t count = shortest({base.positions.count, base.normals.count, base.colours.count,
                                      morph_positions->count, morph_normals->count});
  model.vertices.reserve(std::max<std::size_t>(count, 4));
  for (std::size_t i = 0; i < count; ++i) {
    // Only the first morph target is used; its positions and normals sit beside the base values in
    // each vertex.
    model.vertices.push_back({vec3_at(base.positions, i), vec3_at(base.normals, i),
                              rgb_at(base.colours, i), vec3_at(*morph_positions, i),
                              vec3_at(*morph_normals, i)});
  }
  model.indices = read_indices(document, *base.primitive);
  return model;
}

// Reads only the first skin's inverse bind matrices; no mesh data is needed.
BindPositions load_bind_positions(std::span<const std::uint8_t> glb) {
  const tinygltf::Model document = parse(glb);
  if (document.skins.empty()) fatal("No skins in this GLTF!");
  const tinygltf::Skin& skin = document.skins.front();
  const std::optional<Stream> matrices =
      skin.inverseBindMatrices < 0 ? std::nullopt : open_stream(document, skin.inverseBindMatrices);
  if (!matrices) fatal("No inverse bind matrices!");
  if (matrices->component_type != TINYGLTF_COMPONENT_TYPE_FLOAT || matrices->components != 16) {
    invalid_file("inverse bind matrices are not 4x4 32-bit float matrices");
  }
  BindPositions positions{};
  // Exactly seven matrices are read; a skin with more has the rest ignored.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (i >= matrices->count) {
      fatal("Missing value: the skin has " + std::to_string(matrices->count) +
            " inverse bind matrices, seven are needed");
    }
    const std::uint8_t* m = matrices->element(i);
    // glTF matrices are column-major, so floats 12 and 13 are the translation's x and y.
    positions[i] = {read_as<float>(m + 12 * 4), read_as<float>(m + 13 * 4)};
  }
  return positions;
}

ModelData<ModelVertex> load_symbol_model(std::size_t index) {
  using Asset = std::span<const std::uint8_t> (*)();
  // The entry order must follow the node kinds' order, since index is the kind's number.
  static constexpr std::array<Asset, symbol_model_count> symbols = {
      assets::symbol_add,      assets::symbol_multiply, assets::symbol_divide,
      assets::symbol_subtract, assets::symbol_step,     assets::symbol_modulo,
      assets::symbol_abs,      assets::symbol_sqrt,     assets::symbol_sin,
      assets::symbol_atan2,    assets::symbol_input_x,  assets::symbol_input_y,
      assets::symbol_input_t,  assets::symbol_output,   assets::symbol_line_step,
      assets::symbol_cube,
  };
  // Checked so that an index past the table ends the program with the kind's number instead of
  // reading outside it.
  if (index >= symbols.size()) {
    fatal("No symbol model for node kind " + std::to_string(index));
  }
  return load_static_model(symbols[index]());
}

}  // namespace glint::model
