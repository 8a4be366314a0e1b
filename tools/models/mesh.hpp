#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Small mesh-building kit for the production's models: a vertex list with everything any of the
// models stores, and shape builders that append to it.
namespace glint::tools {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalise(Vec3 a) {
  const float l = length(a);
  return l > 0 ? a * (1.0f / l) : Vec3{0, 1, 0};
}

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Colour colour;
  std::array<std::uint8_t, 4> joints{};
  std::array<float, 4> weights{};
  Vec3 morph_position;  // offset of the morph target
  Vec3 morph_normal;
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;

  std::uint32_t add(const Vertex& v) {
    vertices.push_back(v);
    return static_cast<std::uint32_t>(vertices.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
  }
  // Two triangles a b c, a c d.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
  void append(const Mesh& other);
};

// Per-vertex paint applied after a shape is built (colour, skin weights, morph offsets).
using Paint = std::function<void(Vertex&)>;

inline Paint solid(Colour c) {
  return [c](Vertex& v) { v.colour = c; };
}

// A UV sphere of the given radii (an ellipsoid), its normals exact for the ellipsoid.
void add_ellipsoid(Mesh& mesh, Vec3 centre, Vec3 radii, int slices, int stacks, const Paint& paint);

// A round tube of the given radius through the points, closed with round caps. `smooth` tubes
// share rings between segments (for curves); otherwise every segment is its own cylinder joined by
// balls at the corners (for sharp polylines).
void add_tube(Mesh& mesh, const std::vector<Vec3>& points, float radius, bool smooth, int sides,
              Vec3 reference_up, const Paint& paint);

// Outline of a plan-view slab, star-shaped around `centre`: the signed distance of the plan shape
// (negative inside), in the plan coordinates (u, v).
using PlanDistance = std::function<float(float u, float v)>;

struct SlabProfile {
  float base = 0;       // height of the bottom
  float wall = 0.1f;    // height of the straight side wall above the base
  float bevel = 0.05f;  // radius of the rounded edge between the wall and the top
  int bevel_rings = 5;  // rings across the rounded edge
  int cap_rings = 6;    // rings across the flat top
  int sides = 192;      // points around the outline
};

// A slab whose plan is the shape of `distance`; plan (u, v) maps to model (u, height, -v). The
// paint receives each vertex with `part` set: 0 side wall, 1 rounded edge, 2 top.
void add_slab(Mesh& mesh, const PlanDistance& distance, float centre_u, float centre_v,
              const SlabProfile& profile, const std::function<void(Vertex&, int part)>& paint);

// A GLB file of one mesh with one triangle-list primitive: float positions and normals, 16-bit
// normalised RGBA colours and 16-bit indices, optionally with 8-bit joints, float weights and a
// skin, or with one morph target.
struct SkinJoint {
  std::string name;
  Vec3 position;  // in model space
};

enum class Extras { None, Skin, Morph };

std::vector<std::uint8_t> write_glb(const Mesh& mesh, const std::string& name, Extras extras,
                                    const std::vector<SkinJoint>& joints = {},
                                    const std::vector<Vec3>& inverse_bind_translations = {});

}  // namespace glint::tools
