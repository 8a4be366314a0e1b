#include "models.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glint::tools {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Vec3 kUp{0, 1, 0};

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// ---- Node models: plan (u, v) is the graph plane relative to the node, height towards the viewer.

Vec3 plan(float u, float v, float height) { return {u, height, -v}; }

float box_distance(float u, float v, float cu, float cv, float hu, float hv, float corner) {
  const float qu = std::abs(u - cu) - (hu - corner);
  const float qv = std::abs(v - cv) - (hv - corner);
  const float outside = std::hypot(std::max(qu, 0.0f), std::max(qv, 0.0f));
  return outside + std::min(std::max(qu, qv), 0.0f) - corner;
}

float disc_distance(float u, float v, float cu, float cv, float r) {
  return std::hypot(u - cu, v - cv) - r;
}

// Union with a small fillet where the two shapes meet.
float smooth_union(float a, float b, float k) {
  const float h = clamp01(0.5f + 0.5f * (b - a) / k);
  return b * (1 - h) + a * h - k * h * (1 - h);
}

// Colour masks of the node models: red picks the main colour over the body colour, green
// darkens to black, blue turns the surface into wire-coloured metal.
constexpr Colour kBodyColour{0, 0, 0, 1};
constexpr Colour kMainColour{1, 0, 0, 1};
constexpr Colour kMetal{0, 0, 1, 1};
constexpr Colour kDark{0, 0.85f, 0, 1};

void add_disc_slab(Mesh& mesh, float cu, float cv, float radius, SlabProfile profile, Colour wall,
                   Colour edge, Colour top) {
  add_slab(
      mesh, [=](float u, float v) { return disc_distance(u, v, cu, cv, radius); }, cu, cv, profile,
      [=](Vertex& vertex, int part) { vertex.colour = part == 0   ? wall
                                                      : part == 1 ? edge
                                                                  : top; });
}

// ---- Symbols: strokes in symbol coordinates (s, t) around the plate centre, lying on the plate.

constexpr float kStroke = 0.028f;
constexpr float kStrokeHeight = kPlateTop + 0.018f;

constexpr Colour kSymbolMetal{0.5f, 0.5f, 0.5f, 0};
constexpr Colour kSymbolWhite{0.95f, 0.93f, 0.88f, 1};
constexpr Colour kSymbolGold{1.0f, 0.78f, 0.25f, 1};

Vec3 on_plate(float s, float t, float lift = 0) {
  return plan(kPlateU + s, kPlateV + t, kStrokeHeight + lift);
}

std::vector<Vec3> path(std::initializer_list<std::array<float, 2>> points) {
  std::vector<Vec3> out;
  for (const auto& p : points) out.push_back(on_plate(p[0], p[1]));
  return out;
}

void stroke(Mesh& mesh, const std::vector<Vec3>& points, Colour colour = kSymbolMetal,
            bool smooth = false, float radius = kStroke) {
  add_tube(mesh, points, radius, smooth, 12, kUp, solid(colour));
}

void dot_at(Mesh& mesh, float s, float t, float radius, Colour colour) {
  add_ellipsoid(mesh, on_plate(s, t), {radius, radius * 0.8f, radius}, 16, 8, solid(colour));
}

// Points of an arc around (s, t) from angle a0 to a1 (radians).
std::vector<Vec3> arc(float s, float t, float radius, float a0, float a1, int steps) {
  std::vector<Vec3> out;
  for (int i = 0; i <= steps; ++i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
    out.push_back(on_plate(s + radius * std::cos(a), t + radius * std::sin(a)));
  }
  return out;
}

void letter_x(Mesh& mesh, float s, float t, float half) {
  stroke(mesh, path({{s - half, t - half}, {s + half, t + half}}));
  stroke(mesh, path({{s - half, t + half}, {s + half, t - half}}));
}

void arrow(Mesh& mesh, float s0, float t0, float s1, float t1, Colour colour) {
  stroke(mesh, path({{s0, t0}, {s1, t1}}), colour, false, 0.02f);
  const float ds = s1 - s0, dt = t1 - t0;
  const float l = std::hypot(ds, dt);
  const float us = ds / l, ut = dt / l;
  const float head = 0.06f;
  for (float side : {1.0f, -1.0f}) {
    const float hs = s1 - head * us + side * head * 0.6f * -ut;
    const float ht = t1 - head * ut + side * head * 0.6f * us;
    stroke(mesh, path({{s1, t1}, {hs, ht}}), colour, false, 0.02f);
  }
}

Mesh symbol_line_step() {
  Mesh mesh;
  stroke(mesh, path({{-0.2f, -0.15f}, {0.2f, 0.15f}}));
  dot_at(mesh, -0.1f, 0.1f, 0.045f, kSymbolWhite);
  // The arm that carries the kind's four input sockets: an arc around the node's socket circle
  // centre with spokes out to the sockets, framing the extra body region below the node.
  const float cu = 0.4085f, radius = 1.16f, height = 0.07f;
  const auto at = [&](float degrees, float r) {
    const float a = degrees * kPi / 180.0f;
    return plan(cu + r * std::cos(a), r * std::sin(a), height);
  };
  std::vector<Vec3> frame;
  for (int i = 0; i <= 40; ++i) frame.push_back(at(176.0f + 72.0f * i / 40.0f, radius));
  add_tube(mesh, frame, 0.045f, true, 12, kUp, solid(kSymbolMetal));
  add_tube(mesh, {at(248.0f, radius), at(248.0f, 0.32f)}, 0.045f, true, 12, kUp,
           solid(kSymbolMetal));
  for (int i = 1; i < 4; ++i) {
    const float degrees = 168.0f + 24.0f * static_cast<float>(i);
    add_tube(mesh, {at(degrees, radius), at(degrees, 1.33f)}, 0.035f, true, 12, kUp,
             solid(kSymbolMetal));
  }
  return mesh;
}

Mesh symbol_cube() {
  Mesh mesh;
  // A cube turned so that one corner points at the viewer, floating just above the plate.
  const float half = 0.1f;
  const float yaw = 45.0f * kPi / 180.0f;
  const float pitch = 35.264f * kPi / 180.0f;
  const auto corner = [&](int i) {
    Vec3 p{(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half};
    Vec3 q{p.x * std::cos(yaw) + p.z * std::sin(yaw), p.y,
           -p.x * std::sin(yaw) + p.z * std::cos(yaw)};
    Vec3 r{q.x, q.y * std::cos(pitch) - q.z * std::sin(pitch),
           q.y * std::sin(pitch) + q.z * std::cos(pitch)};
    return on_plate(r.x, -r.z, r.y + half * 1.75f);
  };
  for (int a = 0; a < 8; ++a) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      if ((a & bit) == 0) {
        add_tube(mesh, {corner(a), corner(a | bit)}, 0.018f, true, 10, kUp, solid(kSymbolMetal));
      }
    }
    add_ellipsoid(mesh, corner(a), {0.026f, 0.026f, 0.026f}, 12, 6, solid(kSymbolGold));
  }
  return mesh;
}

Mesh symbol_output() {
  Mesh mesh;
  // A screen on a stand: frame, glowing panel, neck and foot.
  stroke(
      mesh,
      path({{-0.18f, -0.06f}, {0.18f, -0.06f}, {0.18f, 0.17f}, {-0.18f, 0.17f}, {-0.18f, -0.06f}}));
  add_slab(
      mesh,
      [](float u, float v) {
        return box_distance(u, v, kPlateU, kPlateV + 0.055f, 0.16f, 0.1f, 0.02f);
      },
      kPlateU, kPlateV + 0.055f, {kPlateTop - 0.01f, 0.012f, 0.01f, 3, 3, 64},
      [](Vertex& v, int) { v.colour = kSymbolWhite; });
  stroke(mesh, path({{0.0f, -0.06f}, {0.0f, -0.15f}}));
  stroke(mesh, path({{-0.1f, -0.17f}, {0.1f, -0.17f}}));
  return mesh;
}

}  // namespace

Mesh make_node_body() {
  Mesh mesh;
  const auto shape = [](float u, float v) {
    const float bar = box_distance(u, v, -0.05f, -0.025f, 0.85f, 0.225f, 0.1f);
    const float disc = disc_distance(u, v, kPlateU, kPlateV, 0.40352f);
    return smooth_union(bar, disc, 0.06f);
  };
  add_slab(mesh, shape, 0.3f, 0.0f, {0.0f, 0.08f, 0.07f, 5, 4, 160},
           [](Vertex& v, int part) { v.colour = part == 2 ? kMainColour : kBodyColour; });
  // The dark plate on which the kind's symbol sits, with a metal rim.
  add_disc_slab(mesh, kPlateU, kPlateV, 0.31f, {0.13f, 0.03f, 0.015f, 3, 3, 96}, kMetal, kMetal,
                kDark);
  // The help button: a knob in the main colour on a metal arm, above and right of the plate.
  add_tube(mesh, {plan(0.7f, 0.3f, 0.06f), plan(0.85f, 0.355f, 0.06f)}, 0.03f, true, 12, kUp,
           solid(kMetal));
  add_disc_slab(mesh, 0.87f, 0.36f, 0.055f, {0.0f, 0.1f, 0.025f, 3, 2, 48}, kMetal, kMetal,
                kMainColour);
  return mesh;
}

Mesh make_preview_tray() {
  Mesh mesh;
  constexpr float kCentreV = -0.33f;
  constexpr float kOpening = 1.1f;  // the preview grows downwards to this height
  add_slab(
      mesh, [](float u, float v) { return box_distance(u, v, 0.0f, kCentreV, 0.6f, 0.09f, 0.08f); },
      0.0f, kCentreV, {-0.08f, 0.04f, 0.03f, 4, 6, 192},
      [](Vertex& v, int part) {
        v.colour = part == 2 ? Colour{0, 0.7f, 0, 1} : kMetal;
        // The lower half slides down when the tray opens; normals keep their direction.
        if (-v.position.z < kCentreV - 1e-4f) v.morph_position = {0, 0, kOpening};
      });
  return mesh;
}

namespace {

// The kind's mark on the plate.
Mesh symbol_mark(int index) {
  Mesh mesh;
  switch (index) {
    case 0:  // Add
      stroke(mesh, path({{-0.17f, 0}, {0.17f, 0}}));
      stroke(mesh, path({{0, -0.17f}, {0, 0.17f}}));
      break;
    case 1:  // Multiply
      letter_x(mesh, 0, 0, 0.13f);
      break;
    case 2:  // Divide
      stroke(mesh, path({{-0.17f, 0}, {0.17f, 0}}));
      dot_at(mesh, 0, 0.11f, 0.045f, kSymbolWhite);
      dot_at(mesh, 0, -0.11f, 0.045f, kSymbolWhite);
      break;
    case 3:  // Subtract
      stroke(mesh, path({{-0.17f, 0}, {0.17f, 0}}));
      break;
    case 4:  // Step
      stroke(mesh, path({{-0.2f, -0.12f}, {0, -0.12f}, {0, 0.12f}, {0.2f, 0.12f}}));
      break;
    case 5:  // Modulo: a sawtooth
      stroke(mesh, path({{-0.21f, -0.12f},
                         {-0.07f, 0.12f},
                         {-0.07f, -0.12f},
                         {0.07f, 0.12f},
                         {0.07f, -0.12f},
                         {0.21f, 0.12f}}));
      break;
    case 6:  // Abs: |x|
      stroke(mesh, path({{-0.17f, -0.16f}, {-0.17f, 0.16f}}));
      stroke(mesh, path({{0.17f, -0.16f}, {0.17f, 0.16f}}));
      letter_x(mesh, 0, 0, 0.075f);
      break;
    case 7:  // Sqrt
      stroke(mesh, path({{-0.21f, -0.01f},
                         {-0.15f, 0.02f},
                         {-0.08f, -0.15f},
                         {0.0f, 0.16f},
                         {0.21f, 0.16f}}));
      break;
    case 8: {  // Sin: one period of a sine wave
      std::vector<Vec3> wave;
      for (int i = 0; i <= 40; ++i) {
        const float s = -0.22f + 0.44f * static_cast<float>(i) / 40.0f;
        wave.push_back(on_plate(s, 0.12f * std::sin(kPi * s / 0.22f)));
      }
      stroke(mesh, wave, kSymbolMetal, true);
      break;
    }
    case 9: {  // Atan2: an angle with its arc
      stroke(mesh, path({{0.2f, -0.13f}, {-0.16f, -0.13f}, {0.08f, 0.16f}}));
      const float opening = std::atan2(0.29f, 0.24f);
      stroke(mesh, arc(-0.16f, -0.13f, 0.17f, 0.0f, opening, 16), kSymbolGold, true, 0.022f);
      break;
    }
    case 10:  // InputX: x with an arrow to the right
      letter_x(mesh, 0, 0.04f, 0.09f);
      arrow(mesh, -0.18f, -0.14f, 0.2f, -0.14f, kSymbolWhite);
      break;
    case 11:  // InputY: y with an arrow upwards
      stroke(mesh, path({{-0.13f, 0.12f}, {-0.04f, -0.01f}}));
      stroke(mesh, path({{0.05f, 0.12f}, {-0.07f, -0.06f}, {-0.12f, -0.15f}}));
      arrow(mesh, 0.17f, -0.17f, 0.17f, 0.18f, kSymbolWhite);
      break;
    case 12: {  // InputT: t
      std::vector<Vec3> stem = path({{-0.03f, 0.2f}, {-0.03f, -0.08f}});
      const std::vector<Vec3> hook = arc(0.05f, -0.08f, 0.08f, kPi, 1.6f * kPi, 8);
      stem.insert(stem.end(), hook.begin() + 1, hook.end());
      stroke(mesh, stem, kSymbolMetal, true);
      stroke(mesh, path({{-0.13f, 0.09f}, {0.1f, 0.09f}}));
      break;
    }
    case 13:  // Output: a screen
      return symbol_output();
    case 14:  // LineStep: a diagonal line, 1 above it
      return symbol_line_step();
    case 15:  // Cube
      return symbol_cube();
    default:
      break;
  }
  return mesh;
}

constexpr int kOutputKind = 13;

}  // namespace

Mesh make_symbol(int index) {
  Mesh mesh = symbol_mark(index);
  // The output socket's metal stub, from the plate out under the socket's disc. It belongs to
  // the kinds and not to the body they share: an Output node has no output.
  if (index != kOutputKind) {
    add_tube(mesh, {plan(0.72f, 0.0f, 0.08f), plan(0.9f, 0.0f, 0.08f)}, 0.05f, true, 16, kUp,
             solid(kSymbolMetal));
  }
  return mesh;
}

Mesh make_character() {
  Mesh mesh;
  // Joint indices in skin order.
  enum : std::uint8_t { Root, BackRight, Tail, FrontRight, Head, FrontLeft, BackLeft };
  const auto weigh = [](Vertex& v, std::initializer_list<std::pair<std::uint8_t, float>> w) {
    v.joints = {Root, Root, Root, Root};
    v.weights = {0, 0, 0, 0};
    int k = 0;
    for (const auto& [joint, weight] : w) {
      if (weight <= 0) continue;
      v.joints[k] = joint;
      v.weights[k] = weight;
      ++k;
    }
  };
  // The trunk follows the front feet at the chest and the back feet at the hips.
  const auto trunk = [&](Vertex& v) {
    const float f = clamp01((v.position.x + 1.7f) / 1.4f);
    weigh(v, {{FrontRight, 0.5f * f},
              {FrontLeft, 0.5f * f},
              {BackRight, 0.5f * (1 - f)},
              {BackLeft, 0.5f * (1 - f)}});
  };
  const Colour fur{0.95f, 0.55f, 0.15f, 1};
  const Colour cream{1.0f, 0.85f, 0.6f, 1};
  const Colour paw{0.55f, 0.28f, 0.08f, 1};
  const Colour eye{0.05f, 0.03f, 0.03f, 1};
  const auto paint = [](Colour c, auto skin) {
    return [c, skin](Vertex& v) {
      v.colour = c;
      skin(v);
    };
  };
  const auto head = [&](Vertex& v) { weigh(v, {{Head, 1}}); };

  add_ellipsoid(mesh, {-1.0f, 0.95f, 0}, {1.3f, 0.45f, 0.07f}, 18, 9, paint(fur, trunk));
  // Neck: from the chest (front feet) to the head.
  add_tube(mesh, {{0.0f, 1.0f, 0}, {0.5f, 1.35f, 0}}, 0.24f, true, 12, {0, 0, 1},
           paint(fur, [&](Vertex& v) {
             const float s = clamp01((v.position.x - 0.0f) / 0.5f);
             weigh(v, {{Head, s}, {FrontRight, 0.5f * (1 - s)}, {FrontLeft, 0.5f * (1 - s)}});
           }));
  add_ellipsoid(mesh, {0.85f, 1.45f, 0}, {0.62f, 0.42f, 0.075f}, 16, 8, paint(fur, head));
  add_ellipsoid(mesh, {1.35f, 1.33f, 0}, {0.22f, 0.16f, 0.06f}, 12, 6, paint(cream, head));
  add_ellipsoid(mesh, {0.62f, 1.78f, 0}, {0.1f, 0.14f, 0.04f}, 10, 6, paint(fur, head));
  for (float z : {0.062f, -0.062f}) {
    add_ellipsoid(mesh, {1.08f, 1.56f, z}, {0.07f, 0.08f, 0.02f}, 10, 6, paint(eye, head));
  }
  // Tail: leaves the hips, bends back and up to a pale tip.
  std::vector<Vec3> tail;
  for (int i = 0; i <= 12; ++i) {
    const float s = static_cast<float>(i) / 12.0f;
    tail.push_back({-2.15f - 2.0f * s, 1.05f + 0.55f * s * s, 0});
  }
  add_tube(mesh, tail, 0.1f, true, 10, {0, 0, 1}, paint(fur, [&](Vertex& v) {
             const float u = clamp01((-2.2f - v.position.x) / 0.64f);
             weigh(v, {{Tail, u}, {BackRight, 0.5f * (1 - u)}, {BackLeft, 0.5f * (1 - u)}});
           }));
  add_ellipsoid(mesh, {-4.15f, 1.6f, 0}, {0.22f, 0.14f, 0.05f}, 12, 6, paint(cream, [&](Vertex& v) {
                  weigh(v, {{Tail, 1}});
                }));
  // Legs: each hangs from its half of the trunk and ends in its own foot.
  struct Leg {
    float x, z;
    std::uint8_t foot, other;
  };
  for (const Leg& leg :
       {Leg{0.0f, 0.025f, FrontRight, FrontLeft}, Leg{0.0f, -0.025f, FrontLeft, FrontRight},
        Leg{-2.0f, 0.025f, BackRight, BackLeft}, Leg{-2.0f, -0.025f, BackLeft, BackRight}}) {
    add_tube(mesh, {{leg.x - 0.05f, 0.75f, leg.z}, {leg.x, 0.14f, leg.z}}, 0.1f, true, 10,
             {0, 0, 1}, paint(fur, [&](Vertex& v) {
               const float h = clamp01(v.position.y / 0.75f);
               weigh(v, {{leg.foot, 1 - 0.5f * h}, {leg.other, 0.5f * h}});
             }));
    add_ellipsoid(mesh, {leg.x + 0.08f, 0.083f, leg.z}, {0.18f, 0.08f, 0.05f}, 12, 6,
                  paint(paw, [&](Vertex& v) {
                    weigh(v, {{leg.foot, 1}});
                  }));
  }
  // The walker is drawn flat in the scene plane: squash the round parts to a thin slab.
  float deepest = 0;
  for (const Vertex& v : mesh.vertices) deepest = std::max(deepest, std::abs(v.position.z));
  const float squash = 0.076f / deepest;
  for (Vertex& v : mesh.vertices) {
    v.position.z *= squash;
    v.normal = normalise({v.normal.x, v.normal.y, v.normal.z / squash});
  }
  return mesh;
}

}  // namespace glint::tools
