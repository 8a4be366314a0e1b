// Writes the digit images: 32x32 RGB multi-channel signed distance fields of "0" and "1" made
// from a font's outlines. The median of the three channels is above 0.5 inside the glyph.
//
//   make_digits <font file> <output directory>
//
// The outline is flattened into line segments and cut into edges at its corners; neighbouring
// edges get different pairs of channels, so each channel sees a corner as the meeting of two
// straight edges and the median keeps it sharp. Texels whose median would fall on the wrong side
// of the outline get the plain signed distance in all channels.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr float kGlyphHeight = 24.0f;  // texels from the lowest to the highest outline point
constexpr float kRange = 4.0f;         // texels of distance between channel values 0 and 1

struct Point {
  double x, y;
};

struct Outline {
  std::vector<std::vector<Point>> contours;  // closed polylines, first point not repeated
};

// Flattens the outline with a fixed number of steps per curve (deterministic).
struct Flattener {
  Outline outline;
  Point pen{};
  static constexpr int kSteps = 12;

  static Point at(const FT_Vector* v) {
    return {static_cast<double>(v->x), static_cast<double>(v->y)};
  }
  static int move(const FT_Vector* to, void* user) {
    auto* self = static_cast<Flattener*>(user);
    self->outline.contours.emplace_back();
    self->pen = at(to);
    self->outline.contours.back().push_back(self->pen);
    return 0;
  }
  static int line(const FT_Vector* to, void* user) {
    auto* self = static_cast<Flattener*>(user);
    self->pen = at(to);
    self->outline.contours.back().push_back(self->pen);
    return 0;
  }
  static int conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* self = static_cast<Flattener*>(user);
    const Point p0 = self->pen, p1 = at(control), p2 = at(to);
    for (int i = 1; i <= kSteps; ++i) {
      const double t = static_cast<double>(i) / kSteps, u = 1 - t;
      self->outline.contours.back().push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                                               u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    self->pen = p2;
    return 0;
  }
  static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* self = static_cast<Flattener*>(user);
    const Point p0 = self->pen, p1 = at(c1), p2 = at(c2), p3 = at(to);
    for (int i = 1; i <= kSteps; ++i) {
      const double t = static_cast<double>(i) / kSteps, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      self->outline.contours.back().push_back(
          {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    self->pen = p3;
    return 0;
  }
};

// One edge: a run of segments between two corners, with the channels it takes part in.
struct Edge {
  std::vector<Point> points;  // open polyline
  int channels;               // bit 0 red, bit 1 green, bit 2 blue
};

constexpr int kWhite = 7, kCyan = 6, kMagenta = 5, kYellow = 3;

std::vector<Edge> colour_edges(const Outline& outline) {
  std::vector<Edge> edges;
  for (std::vector<Point> c : outline.contours) {
    // Drop a closing point equal to the first and any repeated points.
    std::vector<Point> pts;
    for (const Point& p : c) {
      if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
    }
    while (pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) {
      pts.pop_back();
    }
    const std::size_t n = pts.size();
    if (n < 3) continue;
    std::vector<std::size_t> corners;
    for (std::size_t i = 0; i < n; ++i) {
      const Point a = pts[(i + n - 1) % n], b = pts[i], c2 = pts[(i + 1) % n];
      const double ux = b.x - a.x, uy = b.y - a.y, vx = c2.x - b.x, vy = c2.y - b.y;
      const double cosine = (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
      if (cosine < std::cos(0.5)) corners.push_back(i);  // turns by more than about 29 degrees
    }
    if (corners.size() < 2) {
      Edge e{pts, kWhite};
      e.points.push_back(pts.front());
      edges.push_back(e);
      continue;
    }
    const int cycle[3] = {kYellow, kCyan, kMagenta};
    const std::size_t m = corners.size();
    std::vector<int> colours(m);
    for (std::size_t k = 0; k < m; ++k) colours[k] = cycle[k % 3];
    if (colours[m - 1] == colours[0]) {
      for (int candidate : cycle) {
        if (candidate != colours[0] && candidate != colours[m - 2]) colours[m - 1] = candidate;
      }
    }
    for (std::size_t k = 0; k < m; ++k) {
      Edge e{{}, colours[k]};
      for (std::size_t i = corners[k];; i = (i + 1) % n) {
        e.points.push_back(pts[i]);
        if (i == corners[(k + 1) % m] && e.points.size() > 1) break;
      }
      edges.push_back(e);
    }
  }
  return edges;
}

// Distance from p to the polyline and the side of it (positive on the left of its direction).
struct Nearest {
  double distance = std::numeric_limits<double>::max();
  double side = 0;
};

Nearest nearest_on(const std::vector<Point>& pts, Point p) {
  Nearest best;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Point a = pts[i], b = pts[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
    const double qx = a.x + t * dx, qy = a.y + t * dy;
    const double d = std::hypot(p.x - qx, p.y - qy);
    // Ties go to the segment the point lies more squarely beside, which decides the side well.
    const double cross = dx * (p.y - a.y) - dy * (p.x - a.x);
    if (d < best.distance - 1e-12 ||
        (d < best.distance + 1e-12 && std::abs(cross) / std::sqrt(l2) > std::abs(best.side))) {
      best.distance = d;
      best.side = l2 > 0 ? cross / std::sqrt(l2) : 0;
    }
  }
  return best;
}

// Nonzero winding number of the outline around p.
int winding(const Outline& outline, Point p) {
  int w = 0;
  for (const auto& c : outline.contours) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Point a = c[i], b = c[(i + 1) % c.size()];
      if (a.y <= p.y) {
        if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0) ++w;
      } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
        --w;
      }
    }
  }
  return w;
}

unsigned char encode(double distance_texels) {
  const double v = std::clamp(0.5 + distance_texels / kRange, 0.0, 1.0);
  return static_cast<unsigned char>(std::lround(v * 255.0));
}

bool make_digit(FT_Face face, char digit, const std::string& path) {
  if (FT_Load_Char(face, static_cast<FT_ULong>(digit), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) !=
          0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    std::fprintf(stderr, "make_digits: the font has no outline for '%c'\n", digit);
    return false;
  }
  Flattener flat;
  FT_Outline_Funcs funcs{};
  funcs.move_to = &Flattener::move;
  funcs.line_to = &Flattener::line;
  funcs.conic_to = &Flattener::conic;
  funcs.cubic_to = &Flattener::cubic;
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &flat) != 0) return false;
  // Fill direction: with the outer contours counter-clockwise the inside is on the left.
  const double fill =
      FT_Outline_Get_Orientation(&face->glyph->outline) == FT_ORIENTATION_TRUETYPE ? -1 : 1;

  // Font units to texels: the glyph's height fills kGlyphHeight texels, centred in the image.
  double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
  for (const auto& c : flat.outline.contours) {
    for (const Point& p : c) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y),
      y1 = std::max(y1, p.y);
    }
  }
  const double scale = kGlyphHeight / (y1 - y0);
  for (auto& c : flat.outline.contours) {
    for (Point& p : c) {
      p.x = (p.x - 0.5 * (x0 + x1)) * scale + 0.5 * kSize;
      p.y = (0.5 * (y0 + y1) - p.y) * scale + 0.5 * kSize;  // image rows run downwards
    }
  }
  // Flipping y mirrors the outline, which turns the fill side over.
  const double inside_side = -fill;
  const std::vector<Edge> edges = colour_edges(flat.outline);

  std::vector<unsigned char> pixels(kSize * kSize * 3);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const Point p{x + 0.5, y + 0.5};
      const bool inside = winding(flat.outline, p) != 0;
      double true_distance = std::numeric_limits<double>::max();
      std::array<Nearest, 3> channel{};
      for (const Edge& e : edges) {
        const Nearest n = nearest_on(e.points, p);
        true_distance = std::min(true_distance, n.distance);
        for (int k = 0; k < 3; ++k) {
          if ((e.channels & (1 << k)) && n.distance < channel[k].distance) channel[k] = n;
        }
      }
      std::array<double, 3> signed_distance{};
      for (int k = 0; k < 3; ++k) {
        signed_distance[k] =
            channel[k].side * inside_side >= 0 ? channel[k].distance : -channel[k].distance;
      }
      std::array<double, 3> sorted = signed_distance;
      std::sort(sorted.begin(), sorted.end());
      if ((sorted[1] > 0) != inside) {
        const double d = inside ? true_distance : -true_distance;
        signed_distance = {d, d, d};
      }
      for (int k = 0; k < 3; ++k) pixels[(y * kSize + x) * 3 + k] = encode(signed_distance[k]);
    }
  }
  if (!stbi_write_png(path.c_str(), kSize, kSize, 3, pixels.data(), kSize * 3)) {
    std::fprintf(stderr, "make_digits: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_digits <font file> <output directory>\n");
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
    std::fprintf(stderr, "make_digits: cannot open the font %s\n", argv[1]);
    return 1;
  }
  const std::string out = argv[2];
  const bool ok =
      make_digit(face, '0', out + "/zero.png") && make_digit(face, '1', out + "/one.png");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok ? 0 : 1;
}
