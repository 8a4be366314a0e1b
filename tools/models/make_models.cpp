// Writes the production's models as binary glTF files, and on request a contact sheet of all of
// them rendered on the CPU, for looking at them.
//
//   make_models <output directory> [--sheet <file.png>]

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "mesh.hpp"
#include "models.hpp"

namespace glint::tools {
namespace {

// Writes the bytes in one call and checks the stream once afterwards. This catches both a failed
// open and a failed write, and either ends the tool with status 1.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_models: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// ---- Contact sheet: a small z-buffered rasteriser with Lambert shading.

struct Image {
  // Pixels are stored row-major with three linear floats each. In the depth buffer a larger z is
  // nearer, and the -1e30 start lets the first covering triangle win.
  int width, height;
  std::vector<float> rgb;
  std::vector<float> depth;
  Image(int w, int h) : width(w), height(h), rgb(3 * w * h, 0.0f), depth(w * h, -1e30f) {}
};

struct Cell {
  // A square of `size` pixels at (x0, y0) showing the world square of side `extent` from (left,
  // bottom). draw maps world x rightward and world y upward.
  int x0, y0, size;
  float left, bottom, extent;  // world window shown in the cell
};

// How a mesh is seen: world position and normal of a vertex, and its shaded base colour.
struct View {
  // place and turn map a vertex to view space, with x right, y up and z as depth toward the
  // viewer. morph is passed to place.
  Vec3 (*place)(const Vertex&, float morph);
  Vec3 (*turn)(const Vertex&);
  float morph = 0;
};

// Node meshes are stored with y up, so (x, -z, y) views them from above. The morph offset is added
// in proportion to morph, and morph 1 shows the full target.
Vec3 node_place(const Vertex& v, float morph) {
  const Vec3 p = v.position + v.morph_position * morph;
  return {p.x, -p.z, p.y};
}
Vec3 node_turn(const Vertex& v) { return {v.normal.x, -v.normal.z, v.normal.y}; }
// Side meshes such as the character are drawn in their own x-y plane without remapping.
Vec3 side_place(const Vertex& v, float) { return v.position; }
Vec3 side_turn(const Vertex& v) { return v.normal; }

using Shade = std::array<float, 3> (*)(const Vertex&, const void*);

// Each vertex gets ambient 0.18, plus 0.82 times the Lambert term against a fixed light, plus a
// highlight of 0.35 times (n·h)^40, where h is halfway between the light and +z. The resulting
// colours are interpolated across each triangle. For example, a base of 1 with n·light 0.5 gives
// 0.18 + 0.41 = 0.59 before the highlight.
void draw(Image& image, const Cell& cell, const Mesh& mesh, const View& view,
          const std::function<std::array<float, 3>(const Vertex&)>& base) {
  const Vec3 light = normalise({0.418f, 0.456f, 0.785f});
  const float scale = static_cast<float>(cell.size) / cell.extent;
  struct Screen {
    float x, y, z;
    std::array<float, 3> colour;
  };
  std::vector<Screen> s;
  s.reserve(mesh.vertices.size());
  for (const Vertex& v : mesh.vertices) {
    const Vec3 w = view.place(v, view.morph);
    const Vec3 n = normalise(view.turn(v));
    const auto c = base(v);
    const float diffuse = std::max(0.0f, dot(n, light));
    const Vec3 h = normalise(light + Vec3{0, 0, 1});
    const float specular = std::pow(std::max(0.0f, dot(n, h)), 40.0f) * 0.35f;
    std::array<float, 3> lit;
    for (int k = 0; k < 3; ++k) lit[k] = c[k] * (0.18f + 0.82f * diffuse) + specular;
    s.push_back({cell.x0 + (w.x - cell.left) * scale,
                 cell.y0 + cell.size - (w.y - cell.bottom) * scale, w.z, lit});
  }
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const Screen& a = s[mesh.indices[t]];
    const Screen& b = s[mesh.indices[t + 1]];
    const Screen& c = s[mesh.indices[t + 2]];
    // This is twice the signed screen area. Degenerate triangles are skipped, and dividing by the
    // signed area makes the weights positive inside for either winding, so no face is culled.
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(area) < 1e-12f) continue;
    // The bounding box is clipped to the cell, so a mesh larger than its window never draws into
    // neighbouring cells.
    const int x0 = std::max(cell.x0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 =
        std::min(cell.x0 + cell.size - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(cell.y0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 =
        std::min(cell.y0 + cell.size - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        const float wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        const float z = wa * a.z + wb * b.z + wc * c.z;
        const int i = y * image.width + x;
        // A fragment is kept only if it is strictly nearer, so at equal depth the earlier draw
        // wins.
        if (z <= image.depth[i]) continue;
        image.depth[i] = z;
        for (int k = 0; k < 3; ++k) {
          image.rgb[3 * i + k] = wa * a.colour[k] + wb * b.colour[k] + wc * c.colour[k];
        }
      }
    }
  }
}

// Node colours resolved from the masks as the node shader does.
std::array<float, 3> mask_colour(const Vertex& v, std::array<float, 3> main,
                                 std::array<float, 3> body) {
  // r blends from the body colour to the main colour, g then darkens toward black, and b finally
  // blends to the wire colour. For example, r 1, g 0.5, b 0 gives half the main colour.
  const std::array<float, 3> wire{1.0f, 0.141f / 0.454f, 0.093f / 0.454f};
  std::array<float, 3> out;
  for (int k = 0; k < 3; ++k) {
    const float base = body[k] + (main[k] - body[k]) * v.colour.r;
    const float grey = base * (1 - v.colour.g);
    out[k] = grey + (wire[k] - grey) * v.colour.b;
  }
  return out;
}

std::array<float, 3> symbol_colour(const Vertex& v) {
  // Alpha mixes the vertex's own colour over the wire colour: alpha 0 gives the wire colour, and
  // alpha 1 gives the vertex colour.
  const std::array<float, 3> wire{1.0f, 0.141f / 0.454f, 0.093f / 0.454f};
  const float own[3] = {v.colour.r, v.colour.g, v.colour.b};
  std::array<float, 3> out;
  for (int k = 0; k < 3; ++k) out[k] = wire[k] + (own[k] - wire[k]) * v.colour.a;
  return out;
}

// The kinds' main and body colours, in node kind order.
constexpr std::array<std::array<std::array<float, 3>, 2>, 16> kKindColours = {{
    {{{1, 0, 0}, {0.118f, 0.01f, 0.024f}}},
    {{{0, 0, 1}, {0.032f, 0.118f, 0.768f}}},
    {{{0, 0.2f, 1}, {0.032f, 0.2f, 0.8f}}},
    {{{1, 0, 0.2f}, {0.218f, 0.01f, 0.1f}}},
    {{{0.065f, 0.006f, 0.029f}, {0.289f, 0.049f, 0.198f}}},
    {{{0.897f, 0.189f, 0.033f}, {0.768f, 0.259f, 0.086f}}},
    {{{0.889f, 0.297f, 0}, {1, 0.371f, 0.056f}}},
    {{{0.8f, 0.4f, 0}, {0.9f, 0.4f, 0.1f}}},
    {{{0.8f, 0.1f, 0.7f}, {0.9f, 0, 0.95f}}},
    {{{0.8f, 0.3f, 0.7f}, {0.9f, 0.2f, 0.95f}}},
    {{{0.078f, 0.719f, 0.038f}, {0.047f, 0.404f, 0.023f}}},
    {{{0.032f, 0.708f, 0.07f}, {0.02f, 0.404f, 0.043f}}},
    {{{0.032f, 0.708f, 0.07f}, {0.02f, 0.404f, 0.043f}}},
    {{{0.868f, 0.966f, 0.87f}, {0.585f, 0.65f, 0.586f}}},
    {{{0.065f, 0.006f, 0.029f}, {0.289f, 0.049f, 0.198f}}},
    {{{0.01f, 0.01f, 0.01f}, {0.005f, 0.005f, 0.005f}}},
}};

// The character skinned as the scene's vertex shader does it, for a pose given as the feet of
// both halves, their angles and sways (the walker's skeleton rules, in model units: size 1).
struct HalfPose {
  // foot0 and foot1 are the half's two ground points. angle rotates that half's bones, and a tenth
  // of sway is added to the hip bone (rear) and subtracted from the head bone (front).
  std::array<float, 2> foot0, foot1;
  float angle, sway;
};

// Builds one 2D bone (origin and angle) per joint from the pose. Each vertex is then skinned in
// the x-y plane as the weighted sum of its four bones' rotated and translated positions, and z is
// kept. Joint 0 stays at the origin, unrotated. Bones 1 and 6 use rb, which is 0.2 of the rear
// angle plus 0.8 of the front, so they mostly follow the front half.
Mesh posed(const Mesh& character, HalfPose front, HalfPose rear) {
  struct Bone {
    float x, y, angle;
  };
  const auto rotate = [](float a, float x, float y) {
    return std::array<float, 2>{x * std::cos(a) - y * std::sin(a),
                                x * std::sin(a) + y * std::cos(a)};
  };
  // Only x and y of the inverse bind translations are read, because skinning here is planar.
  // kCharacterJoints must have at least seven entries.
  std::array<std::array<float, 2>, 7> bind;
  for (int j = 0; j < 7; ++j) {
    bind[j] = {kCharacterJoints[j].inverse_bind_translation.x,
               kCharacterJoints[j].inverse_bind_translation.y};
  }
  const float f = front.angle, r = rear.angle, rb = 0.2f * r + 0.8f * f;
  const auto mid = [](const HalfPose& h) {
    return std::array<float, 2>{0.5f * (h.foot0[0] + h.foot1[0]), 0.5f * (h.foot0[1] + h.foot1[1])};
  };
  const auto at = [&](std::array<float, 2> base, float a, std::array<float, 2> offset) {
    const auto o = rotate(a, offset[0], offset[1]);
    return std::array<float, 2>{base[0] + o[0], base[1] + o[1]};
  };
  std::array<Bone, 7> bones{};
  const auto set = [&](int j, std::array<float, 2> p, float a) { bones[j] = {p[0], p[1], a}; };
  set(0, {0, 0}, 0);
  set(1, at(rear.foot1, rb, bind[1]), rb);
  set(2, at(mid(rear), r, {bind[2][0] - 0.83849f, bind[2][1] + 1.01327f}), r + 0.1f * rear.sway);
  set(3, at(front.foot0, f, bind[3]), f);
  const auto head_rest = rotate(0.1f * front.sway - 0.1f, 0.522637f, 1.40851f);
  set(4, at(at(mid(front), f, bind[4]), f, head_rest), f - 0.1f * front.sway);
  set(5, at(front.foot1, f, bind[5]), f);
  set(6, at(rear.foot0, rb, bind[6]), rb);

  // Works on a copy, so the mesh passed in keeps its bind shape for the other draws.
  Mesh out = character;
  for (Vertex& v : out.vertices) {
    float x = 0, y = 0;
    for (int k = 0; k < 4; ++k) {
      const Bone& b = bones[v.joints[k]];
      const auto p = rotate(b.angle, v.position.x, v.position.y);
      x += v.weights[k] * (b.x + p[0]);
      y += v.weights[k] * (b.y + p[1]);
    }
    v.position = {x, y, v.position.z};
  }
  return out;
}

// Lays out a 5 by 5 grid of 320-pixel cells on a dark background. Cell 0 shows the character, and
// cells 1 to 3 show the body alone, with the tray, and with the tray at morph 1. Cell 4 shows the
// raw masks, cells 5 to 19 the fifteen remaining kinds, and cells 20 to 22 the posed characters;
// cells 23 and 24 stay empty.
void write_sheet(const std::string& path, const Mesh& character, const Mesh& body, const Mesh& tray,
                 const std::vector<Mesh>& symbols) {
  const int size = 320, columns = 5, rows = 5;
  Image image(columns * size, rows * size);
  for (float& c : image.rgb) c = 0.06f;
  // Cell i sits at column i % 5 and row i / 5. For example, cell 7 starts at pixel (640, 320).
  const auto cell = [&](int i, float left, float bottom, float extent) {
    return Cell{(i % columns) * size, (i / columns) * size, size, left, bottom, extent};
  };
  const View node_view{node_place, node_turn, 0};
  const View open_view{node_place, node_turn, 1};
  const View side_view{side_place, side_turn, 0};

  draw(image, cell(0, -4.6f, -1.8f, 6.4f), character, side_view, [](const Vertex& v) {
    return std::array<float, 3>{v.colour.r, v.colour.g, v.colour.b};
  });
  const auto add_colours = [](const Vertex& v) {
    return mask_colour(v, kKindColours[0][0], kKindColours[0][1]);
  };
  draw(image, cell(1, -1.3f, -1.6f, 2.6f), body, node_view, add_colours);
  draw(image, cell(2, -1.3f, -1.6f, 2.6f), body, node_view, add_colours);
  draw(image, cell(2, -1.3f, -1.6f, 2.6f), tray, node_view, add_colours);
  draw(image, cell(3, -1.3f, -1.6f, 2.6f), body, node_view, add_colours);
  draw(image, cell(3, -1.3f, -1.6f, 2.6f), tray, open_view, add_colours);
  // Masks shown raw: red, green and blue channels as colours.
  draw(image, cell(4, -1.3f, -1.6f, 2.6f), body, node_view, [](const Vertex& v) {
    return std::array<float, 3>{v.colour.r, v.colour.g, v.colour.b};
  });
  // symbols and kKindColours are indexed by the same k, so both must hold at least 16 entries in
  // kind order.
  for (int k = 0; k < 16; ++k) {
    const Cell c = cell(4 + k, -1.3f, -1.6f, 2.6f);
    if (k == 0) {
      // Cell 4 holds the raw masks; Add's symbol goes on the plain body of cell 1.
      draw(image, cell(1, -1.3f, -1.6f, 2.6f), symbols[k], node_view, symbol_colour);
      continue;
    }
    draw(image, c, body, node_view,
         [k](const Vertex& v) { return mask_colour(v, kKindColours[k][0], kKindColours[k][1]); });
    draw(image, c, symbols[k], node_view, symbol_colour);
  }
  // Last row: the character skinned at rest (must match its bind shape), mid-stride and falling.
  const auto own = [](const Vertex& v) {
    return std::array<float, 3>{v.colour.r, v.colour.g, v.colour.b};
  };
  // At rest, the front half stands at x 0 and the rear half at x -2, with no angle or sway.
  draw(image, cell(20, -4.6f, -1.8f, 6.4f),
       posed(character, {{0, 0}, {0, 0}, 0, 0}, {{-2, 0}, {-2, 0}, 0, 0}), side_view, own);
  draw(image, cell(21, -4.6f, -1.8f, 6.4f),
       posed(character, {{0.4f, 0}, {-0.3f, 0.35f}, 0.1f, 0.8f},
             {{-2.4f, 0.3f}, {-1.7f, 0}, 0.05f, 0.3f}),
       side_view, own);
  draw(image, cell(22, -4.6f, -1.8f, 6.4f),
       posed(character, {{0, 0.4f}, {0, 0.8f}, 0.5f, 0.6f}, {{-2, 0.4f}, {-2, 0.2f}, -0.3f, -0.6f}),
       side_view, own);
  // Clamps to [0, 1] and applies a 1/2.2 power before scaling to 8 bits. For example, the 0.06
  // background becomes 0.278, which is 71.
  std::vector<unsigned char> pixels(image.rgb.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const float linear = std::clamp(image.rgb[i], 0.0f, 1.0f);
    pixels[i] = static_cast<unsigned char>(std::lround(255.0f * std::pow(linear, 1 / 2.2f)));
  }
  // The row stride is width × 3 bytes, matching the packed buffer; a zero return means the PNG
  // could not be written.
  if (!stbi_write_png(path.c_str(), image.width, image.height, 3, pixels.data(), image.width * 3)) {
    std::fprintf(stderr, "make_models: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace
}  // namespace glint::tools

int main(int argc, char** argv) {
  using namespace glint::tools;
  // Accepts exactly one argument, or three with --sheet second; anything else prints usage and
  // returns 2.
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--sheet")) {
    std::fprintf(stderr, "usage: make_models <output directory> [--sheet <file.png>]\n");
    return 2;
  }
  const std::string out = argv[1];

  const Mesh character = make_character();
  std::vector<SkinJoint> joints;
  std::vector<Vec3> inverse_binds;
  // Each skin joint's position is the negated inverse bind translation, while the inverse binds
  // themselves go to write_glb unchanged.
  for (const CharacterJoint& j : kCharacterJoints) {
    joints.push_back({j.name, j.inverse_bind_translation * -1.0f});
    inverse_binds.push_back(j.inverse_bind_translation);
  }
  write_file(out + "/character.glb",
             write_glb(character, "Character", Extras::Skin, joints, inverse_binds));

  const Mesh body = make_node_body();
  write_file(out + "/node_body.glb", write_glb(body, "Node Body", Extras::None));
  const Mesh tray = make_preview_tray();
  write_file(out + "/preview_tray.glb", write_glb(tray, "Preview Tray", Extras::Morph));

  std::vector<Mesh> symbols;
  // The symbols are kept in memory in kind order, so write_sheet can reuse them after each has
  // been written under its kSymbolNames entry.
  for (int k = 0; k < 16; ++k) {
    symbols.push_back(make_symbol(k));
    write_file(out + "/" + kSymbolNames[k] + ".glb",
               write_glb(symbols.back(), kSymbolNames[k], Extras::None));
  }
  // The sheet is drawn only after every model file is written.
  if (argc == 4) write_sheet(argv[3], character, body, tray, symbols);
  return 0;
}
