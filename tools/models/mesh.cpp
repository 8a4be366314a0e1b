/*
 * Builds triangle meshes from ellipsoids, tubes and rounded slabs over a plan distance, and writes
 * a mesh as binary glTF. Each shape builder appends vertices through mesh.add with their normals,
 * lets the Paint callback fill in each vertex's other attributes, and then stitches rings or grids
 * together with quad and triangle. write_glb packs positions, normals and 16-bit colours into one
 * buffer, plus either joints and weights or one morph target depending on Extras. It also flips
 * each triangle to face along its normals and adds a one-level skeleton for skinned meshes.
 * Indices are stored as 16-bit, so a mesh may hold at most 65535 vertices.
 */
#include "mesh.hpp"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace glint::tools {

void Mesh::append(const Mesh& other) {
  // The other mesh's indices are offset by the current vertex count so they keep pointing at their
  // own vertices. For example, appending triangle 0, 1, 2 to a 10-vertex mesh adds 10, 11, 12.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Two unit vectors completing `t` to a right-handed frame, the first as close to `up` as possible.
void frame_around(Vec3 t, Vec3 up, Vec3& n, Vec3& b) {
  // When t is parallel to up the cross product vanishes, so x and then z are tried as fallbacks. n
  // = b × t then lies in the plane of t and the chosen axis.
  Vec3 side = cross(t, up);
  if (length(side) < 1e-4f) side = cross(t, Vec3{1, 0, 0});
  if (length(side) < 1e-4f) side = cross(t, Vec3{0, 0, 1});
  b = normalise(side);
  n = normalise(cross(b, t));
}

void add_ring(Mesh& mesh, Vec3 centre, Vec3 n, Vec3 b, float radius, int sides,
              const Paint& paint) {
  // Writes sides + 1 vertices, with the last one repeating angle 0 through k % sides. This lets
  // connect_rings use index k + 1 up to sides without wrapping. Normals point radially outward
  // from the centre.
  for (int k = 0; k <= sides; ++k) {
    const float a = 2 * kPi * static_cast<float>(k % sides) / static_cast<float>(sides);
    const Vec3 dir = n * std::cos(a) + b * std::sin(a);
    Vertex v;
    v.position = centre + dir * radius;
    v.normal = dir;
    paint(v);
    mesh.add(v);
  }
}

// Joins two rings from add_ring with one quad per side. Both rings must have sides + 1 vertices,
// starting at `first` and `second`.
void connect_rings(Mesh& mesh, std::uint32_t first, std::uint32_t second, int sides) {
  for (int k = 0; k < sides; ++k) {
    const std::uint32_t a = first + k, b = first + k + 1, c = second + k + 1, d = second + k;
    mesh.quad(a, d, c, b);
  }
}

}  // namespace

void add_ellipsoid(Mesh& mesh, Vec3 centre, Vec3 radii, int slices, int stacks,
                   const Paint& paint) {
  // Builds a (stacks + 1) by (slices + 1) grid from one pole to the other, so each pole row holds
  // slices + 1 coincident vertices. Dividing the unit direction by the radii gives the gradient of
  // the ellipsoid's equation, so normals stay perpendicular on stretched shapes.
  const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
  for (int i = 0; i <= stacks; ++i) {
    const float polar = kPi * static_cast<float>(i) / static_cast<float>(stacks);
    for (int j = 0; j <= slices; ++j) {
      const float azimuth = 2 * kPi * static_cast<float>(j % slices) / static_cast<float>(slices);
      const Vec3 unit{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                      std::sin(polar) * std::sin(azimuth)};
      Vertex v;
      v.position = centre + Vec3{unit.x * radii.x, unit.y * radii.y, unit.z * radii.z};
      v.normal = normalise(Vec3{unit.x / radii.x, unit.y / radii.y, unit.z / radii.z});
      paint(v);
      mesh.add(v);
    }
  }
  const auto row = static_cast<std::uint32_t>(slices + 1);
  for (int i = 0; i < stacks; ++i) {
    for (int j = 0; j < slices; ++j) {
      // The top row drops triangle a, b, c because a and b both sit on the first pole. The bottom
      // row drops a, c, d because c and d both sit on the last pole.
      const std::uint32_t a = first + i * row + j, b = a + 1, c = a + row + 1, d = a + row;
      if (i != 0) mesh.triangle(a, b, c);
      if (i != stacks - 1) mesh.triangle(a, c, d);
    }
  }
}

void add_tube(Mesh& mesh, const std::vector<Vec3>& points, float radius, bool smooth, int sides,
              Vec3 reference_up, const Paint& paint) {
  // A smooth tube sweeps one ring per point and caps both ends with balls of the tube's radius. A
  // non-smooth tube is made of separate two-point tubes, plus a ball at each inner point to fill
  // the joints.
  if (points.size() < 2) throw std::invalid_argument("a tube needs two points");
  const Vec3 ball{radius, radius, radius};
  if (!smooth) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      add_tube(mesh, {points[i], points[i + 1]}, radius, true, sides, reference_up, paint);
    }
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
      add_ellipsoid(mesh, points[i], ball, sides, sides / 2, paint);
    }
    return;
  }
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // End points use a one-sided difference for the tangent, and inner points use the difference
    // of their two neighbours.
    const Vec3 ahead = points[std::min(i + 1, points.size() - 1)];
    const Vec3 behind = points[i == 0 ? 0 : i - 1];
    const Vec3 t = normalise(ahead - behind);
    Vec3 n, b;
    // Each ring's frame is rebuilt from reference_up rather than carried over from the previous
    // ring, so the seams stay aligned to that direction.
    frame_around(t, reference_up, n, b);
    const auto ring = static_cast<std::uint32_t>(mesh.vertices.size());
    add_ring(mesh, points[i], n, b, radius, sides, paint);
    if (i > 0) connect_rings(mesh, previous, ring, sides);
    previous = ring;
  }
  add_ellipsoid(mesh, points.front(), ball, sides, sides / 2, paint);
  add_ellipsoid(mesh, points.back(), ball, sides, sides / 2, paint);
}

// Builds a slab around the contour where the plan distance is zero. It has a vertical wall from
// p.base to base + wall, a quarter-round bevel of radius p.bevel, and a flat top closed by
// shrinking rings and a fan. Points are found along rays from (centre_u, centre_v), so the shape
// must be star-shaped around that centre and lie within 4 units of it. paint receives part 0 for
// the wall, 1 for the bevel and 2 for the top.
void add_slab(Mesh& mesh, const PlanDistance& distance, float centre_u, float centre_v,
              const SlabProfile& p, const std::function<void(Vertex&, int part)>& paint) {
  // The point on the ray from the centre at angle a where the distance equals `level`.
  const auto along_ray = [&](float a, float level) {
    const float du = std::cos(a), dv = std::sin(a);
    float inside = 0, outside = 4;
    // Bisects radius 0 to 4 for 48 steps, assuming the distance is below `level` at the centre and
    // not below it at radius 4. A level of -inset pulls the contour inward, so with bevel 0.1 the
    // topmost ring sits 0.1 inside the outline.
    for (int i = 0; i < 48; ++i) {
      const float mid = 0.5f * (inside + outside);
      if (distance(centre_u + du * mid, centre_v + dv * mid) < level) {
        inside = mid;
      } else {
        outside = mid;
      }
    }
    const float r = 0.5f * (inside + outside);
    return std::array<float, 2>{centre_u + du * r, centre_v + dv * r};
  };
  // Central differences with step 1e-3 give the outward direction of the contour, and a flat spot
  // falls back to +u.
  const auto gradient = [&](float u, float v) {
    const float h = 1e-3f;
    const float gu = distance(u + h, v) - distance(u - h, v);
    const float gv = distance(u, v + h) - distance(u, v - h);
    const float l = std::sqrt(gu * gu + gv * gv);
    return l > 0 ? std::array<float, 2>{gu / l, gv / l} : std::array<float, 2>{1, 0};
  };
  // Maps plan (u, v) to model x and -z, with the height on y.
  const auto model = [](float u, float height, float v) { return Vec3{u, height, -v}; };

  // Rings from the bottom of the wall up over the rounded edge to the edge of the top.
  struct Ring {
    float inset, height, normal_up;
    int part;
  };
  std::vector<Ring> rings;
  // Ring 0 sits at the base with a horizontal normal, so the wall spans up to bevel ring 0. At
  // angle phi, a bevel ring is pulled in by bevel × (1 - cos phi) and raised by bevel × sin phi,
  // and its normal tips up by sin phi. For example, with bevel_rings 2 the middle ring sits at 45°
  // with an inset of about 0.29 × bevel.
  rings.push_back({0, p.base, 0, 0});
  for (int k = 0; k <= p.bevel_rings; ++k) {
    const float phi = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(p.bevel_rings);
    rings.push_back({p.bevel * (1 - std::cos(phi)), p.base + p.wall + p.bevel * std::sin(phi),
                     std::sin(phi), k == 0 ? 0 : (k == p.bevel_rings ? 2 : 1)});
  }
  const float top = p.base + p.wall + p.bevel;

  const int n = p.sides;
  std::vector<std::uint32_t> starts;
  std::vector<std::array<float, 2>> top_edge(n);
  for (const Ring& ring : rings) {
    starts.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
    // The horizontal part of the normal is scaled so that together with normal_up it forms a unit
    // vector; max guards against rounding just above 1.
    const float side = std::sqrt(std::max(0.0f, 1 - ring.normal_up * ring.normal_up));
    for (int i = 0; i <= n; ++i) {
      const float a = 2 * kPi * static_cast<float>(i % n) / static_cast<float>(n);
      const auto at = along_ray(a, -ring.inset);
      const auto g = gradient(at[0], at[1]);
      Vertex v;
      v.position = model(at[0], ring.height, at[1]);
      v.normal = normalise(model(g[0] * side, ring.normal_up, g[1] * side));
      paint(v, ring.part);
      mesh.add(v);
      // Each ring overwrites top_edge, so it ends up holding the last ring's points, which form
      // the edge of the flat top.
      if (i < n) top_edge[i] = at;
    }
  }
  for (std::size_t r = 0; r + 1 < starts.size(); ++r) {
    for (int i = 0; i < n; ++i) {
      const std::uint32_t a = starts[r] + i, b = starts[r] + i + 1;
      const std::uint32_t c = starts[r + 1] + i + 1, d = starts[r + 1] + i;
      // Adjacent rings are joined quad by quad; each ring has n + 1 vertices with a duplicated
      // seam, as in add_ring.
      mesh.quad(a, b, c, d);
    }
  }
  // The flat top: rings shrinking towards the centre, then a fan.
  std::uint32_t outer = starts.back();
  for (int k = 1; k <= p.cap_rings; ++k) {
    // Cap ring k is the top edge scaled toward the centre by s = 1 - k/(cap_rings + 1). With
    // cap_rings 3 the scales are 0.75, 0.5 and 0.25, and with cap_rings 0 the fan joins the top
    // edge directly.
    const float s = 1 - static_cast<float>(k) / static_cast<float>(p.cap_rings + 1);
    const auto ring = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int i = 0; i <= n; ++i) {
      const auto& e = top_edge[i % n];
      Vertex v;
      v.position = model(centre_u + (e[0] - centre_u) * s, top, centre_v + (e[1] - centre_v) * s);
      v.normal = {0, 1, 0};
      paint(v, 2);
      mesh.add(v);
    }
    for (int i = 0; i < n; ++i) mesh.quad(outer + i, outer + i + 1, ring + i + 1, ring + i);
    outer = ring;
  }
  Vertex middle;
  middle.position = model(centre_u, top, centre_v);
  middle.normal = {0, 1, 0};
  paint(middle, 2);
  const std::uint32_t c = mesh.add(middle);
  for (int i = 0; i < n; ++i) mesh.triangle(outer + i, outer + i + 1, c);
}

namespace {

template <class T>
void put(std::vector<unsigned char>& bytes, const T& value) {
  // Appends the raw bytes of the value in the host's byte order.
  unsigned char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Clamps to [0, 1] and rounds to 0..65535; for example, 0.5 becomes 32768.
std::uint16_t unorm16(float x) {
  const float clamped = std::clamp(x, 0.0f, 1.0f);
  return static_cast<std::uint16_t>(std::lround(clamped * 65535.0f));
}

// Appends a tightly packed buffer view and an accessor for it; returns the accessor index.
int add_accessor(tinygltf::Model& m, std::vector<unsigned char>& bin,
                 const std::vector<unsigned char>& data, int component_type, int type,
                 std::size_t count, bool normalized, int target,
                 const std::vector<double>& min = {}, const std::vector<double>& max = {}) {
  while (bin.size() % 4 != 0) bin.push_back(0);
  // The padding above starts every view on a 4-byte boundary. min and max stay empty unless given,
  // and the view is tagged with the caller's target.
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = bin.size();
  view.byteLength = data.size();
  view.target = target;
  bin.insert(bin.end(), data.begin(), data.end());
  m.bufferViews.push_back(view);

  tinygltf::Accessor accessor;
  accessor.bufferView = static_cast<int>(m.bufferViews.size() - 1);
  accessor.byteOffset = 0;
  accessor.componentType = component_type;
  accessor.type = type;
  accessor.count = count;
  accessor.normalized = normalized;
  accessor.minValues = min;
  accessor.maxValues = max;
  m.accessors.push_back(accessor);
  return static_cast<int>(m.accessors.size() - 1);
}

// Packs three floats per vector and tracks per-axis bounds. glTF requires min and max on POSITION
// accessors, so callers pass bounds true for positions and position deltas.
int vec3_accessor(tinygltf::Model& m, std::vector<unsigned char>& bin, const std::vector<Vec3>& v,
                  bool bounds) {
  std::vector<unsigned char> data;
  std::vector<double> lo(3, std::numeric_limits<double>::max());
  std::vector<double> hi(3, std::numeric_limits<double>::lowest());
  for (const Vec3& p : v) {
    put(data, p.x);
    put(data, p.y);
    put(data, p.z);
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], static_cast<double>(c[k]));
      hi[k] = std::max(hi[k], static_cast<double>(c[k]));
    }
  }
  return add_accessor(m, bin, data, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, v.size(),
                      false, TINYGLTF_TARGET_ARRAY_BUFFER, bounds ? lo : std::vector<double>{},
                      bounds ? hi : std::vector<double>{});
}

}  // namespace

std::vector<std::uint8_t> write_glb(const Mesh& mesh, const std::string& name, Extras extras,
                                    const std::vector<SkinJoint>& joints,
                                    const std::vector<Vec3>& inverse_bind_translations) {
  // Throws on more than 65535 vertices because indices are written as 16-bit. Every attribute is
  // gathered per vertex in order, so element i of each accessor refers to vertex i. joints and
  // inverse_bind_translations are read only for Extras::Skin.
  if (mesh.vertices.size() > 65535) throw std::length_error(name + ": too many vertices");
  tinygltf::Model m;
  m.asset.version = "2.0";
  m.asset.generator = "glintmoor tools/make_models";
  std::vector<unsigned char> bin;

  std::vector<Vec3> positions, normals, morph_positions, morph_normals;
  std::vector<unsigned char> colours, joint_bytes, weights, indices;
  for (const Vertex& v : mesh.vertices) {
    positions.push_back(v.position);
    normals.push_back(v.normal);
    morph_positions.push_back(v.morph_position);
    morph_normals.push_back(v.morph_normal);
    // Colours are stored as normalized unsigned shorts, so each channel is clamped to [0, 1].
    for (float c : {v.colour.r, v.colour.g, v.colour.b, v.colour.a}) put(colours, unorm16(c));
    for (std::uint8_t j : v.joints) joint_bytes.push_back(j);
    for (float w : v.weights) put(weights, w);
  }
  // Every triangle faces the way its vertex normals point (counter-clockwise seen from outside).
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    const Vertex &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
    const Vec3 face = cross(vb.position - va.position, vc.position - va.position);
    // The face normal from the winding is compared with the summed vertex normals, and if they
    // point apart, swapping b and c reverses the triangle. Builders may therefore emit triangles
    // in either winding.
    if (dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
    for (std::uint32_t i : {a, b, c}) put(indices, static_cast<std::uint16_t>(i));
  }

  tinygltf::Primitive primitive;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  primitive.attributes["POSITION"] = vec3_accessor(m, bin, positions, true);
  primitive.attributes["NORMAL"] = vec3_accessor(m, bin, normals, false);
  primitive.attributes["COLOR_0"] =
      add_accessor(m, bin, colours, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4,
                   mesh.vertices.size(), true, TINYGLTF_TARGET_ARRAY_BUFFER);
  if (extras == Extras::Skin) {
    primitive.attributes["JOINTS_0"] =
        add_accessor(m, bin, joint_bytes, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4,
                     mesh.vertices.size(), false, TINYGLTF_TARGET_ARRAY_BUFFER);
    primitive.attributes["WEIGHTS_0"] =
        add_accessor(m, bin, weights, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4,
                     mesh.vertices.size(), false, TINYGLTF_TARGET_ARRAY_BUFFER);
  }
  // A single morph target carries position and normal deltas, and the mesh's default weight of 0
  // shows the base shape.
  if (extras == Extras::Morph) {
    std::map<std::string, int> target;
    target["POSITION"] = vec3_accessor(m, bin, morph_positions, true);
    target["NORMAL"] = vec3_accessor(m, bin, morph_normals, false);
    primitive.targets.push_back(target);
  }
  primitive.indices =
      add_accessor(m, bin, indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR,
                   mesh.indices.size(), false, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);

  tinygltf::Mesh gltf_mesh;
  gltf_mesh.name = name;
  gltf_mesh.primitives.push_back(primitive);
  if (extras == Extras::Morph) gltf_mesh.weights = {0.0};
  m.meshes.push_back(gltf_mesh);

  tinygltf::Scene scene;
  tinygltf::Node mesh_node;
  mesh_node.name = name;
  mesh_node.mesh = 0;
  if (extras == Extras::Skin) {
    if (joints.size() != inverse_bind_translations.size()) {
      throw std::invalid_argument(name + ": one inverse bind translation per joint");
    }
    // Joint nodes: the first is the root, the others its children; all unrotated, so the
    // inverse bind matrices are pure translations.
    const int first_joint = 1;
    tinygltf::Skin skin;
    skin.name = name;
    std::vector<unsigned char> matrices;
    // Joint j becomes node first_joint + j. The root keeps its absolute position and the others
    // are stored relative to it, as its direct children. Each inverse bind matrix is written
    // column-major, with the translation in the last column.
    for (std::size_t j = 0; j < joints.size(); ++j) {
      tinygltf::Node node;
      node.name = joints[j].name;
      Vec3 at = joints[j].position;
      if (j > 0) at = at - joints[0].position;
      node.translation = {at.x, at.y, at.z};
      if (j == 0) {
        for (std::size_t k = 1; k < joints.size(); ++k) {
          node.children.push_back(first_joint + static_cast<int>(k));
        }
      }
      m.nodes.push_back(node);  // placeholder order fixed below
      skin.joints.push_back(first_joint + static_cast<int>(j));
      const Vec3 t = inverse_bind_translations[j];
      const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1};
      for (float e : matrix) put(matrices, e);
    }
    skin.skeleton = first_joint;
    skin.inverseBindMatrices = add_accessor(m, bin, matrices, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                            TINYGLTF_TYPE_MAT4, joints.size(), false, 0);
    m.skins.push_back(skin);
    mesh_node.skin = 0;
    // Inserting the mesh node at index 0 moves the joint nodes to 1 and on, which first_joint and
    // the child indices already assume. The scene then lists the mesh node and the root joint.
    m.nodes.insert(m.nodes.begin(), mesh_node);
    scene.nodes = {0, first_joint};
  } else {
    m.nodes.push_back(mesh_node);
    scene.nodes = {0};
  }
  m.scenes.push_back(scene);
  m.defaultScene = 0;

  while (bin.size() % 4 != 0) bin.push_back(0);
  tinygltf::Buffer buffer;
  buffer.data = bin;
  m.buffers.push_back(buffer);

  tinygltf::TinyGLTF writer;
  std::ostringstream out;
  // Writes GLB, binary and not pretty-printed, into a string stream and returns its bytes; a
  // failure throws with the mesh name.
  if (!writer.WriteGltfSceneToStream(&m, out, false, true)) {
    throw std::runtime_error(name + ": could not write GLB");
  }
  const std::string s = out.str();
  return {s.begin(), s.end()};
}

}  // namespace glint::tools
