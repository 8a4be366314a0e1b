/*
 * Renders a contact sheet of CPU previews of the production, one frame per requested time, in a
 * grid three frames wide with a label strip above each. For each frame the script's graph is taken
 * at that time and compiled once, then evaluated per pixel, and only tiles inside a disc around
 * the first walker are brightened. Goal rings, walkers, the node graph, the shader text and the
 * timed texts are then drawn over it. Image holds linear float colour, Frame clips drawing to one
 * cell, and Writer rasterises text from the text engine's glyph atlas; the finished image is
 * gamma-encoded to 8 bits and written as a PNG.
 */
#include "preview_sheet.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "arrangement/arrangement.hpp"
#include "boot_conditions.hpp"
#include "node_view/view_mapping.hpp"
#include "nodes/graph/cpu_program.hpp"
#include "nodes/graph/elements/hit_region.hpp"
#include "nodes/graph/graph_compiler.hpp"
#include "nodes/script/graph_at.hpp"
#include "platform/text/text_engine.hpp"

namespace glint::tools {
namespace {

using Colour = std::array<float, 3>;

// Frames are 1/3 of the production's 1920 x 1080 canvas.
constexpr int frame_w = 640;
// Also the world scale: one world unit spans frame_h pixels, so a frame shows about 1.78 by 1
// world units.
constexpr int frame_h = 360;
// One third; maps canvas positions and sizes onto a frame, e.g. 35 px text becomes about 11.7 px.
constexpr float canvas_scale = frame_w / 1920.0f;
constexpr int gap = 10;
constexpr int label_h = 26;
// With the default twelve times this gives four rows.
constexpr int columns = 3;

// The main colour of each node kind in the node view.
constexpr std::array<Colour, shader_function_count> kind_colours{{
    {1.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 1.0f},
    {0.0f, 0.2f, 1.0f},
    {1.0f, 0.0f, 0.2f},
    {0.289f, 0.049f, 0.198f},
    {0.897f, 0.189f, 0.033f},
    {0.889f, 0.297f, 0.0f},
    {0.8f, 0.4f, 0.0f},
    {0.8f, 0.1f, 0.7f},
    {0.8f, 0.3f, 0.7f},
    {0.078f, 0.719f, 0.038f},
    {0.032f, 0.708f, 0.07f},
    {0.032f, 0.708f, 0.07f},
    {0.868f, 0.966f, 0.87f},
    {0.289f, 0.049f, 0.198f},
    {0.3f, 0.3f, 0.3f},
}};

// Picked by walker index modulo 6, so a seventh walker reuses the first colour.
constexpr std::array<Colour, 6> walker_colours{{
    {1.0f, 0.35f, 0.3f},
    {1.0f, 0.8f, 0.2f},
    {0.4f, 1.0f, 0.4f},
    {0.3f, 0.8f, 1.0f},
    {0.7f, 0.5f, 1.0f},
    {1.0f, 0.5f, 0.9f},
}};

// Linear RGB, three floats per pixel in row-major order, starting black.
struct Image {
  int width, height;
  std::vector<float> rgb;
  Image(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(3 * w * h), 0.0f) {}

  // Out-of-range pixels are skipped, and so is any alpha that is not positive, including NaN,
  // which fails the comparison. Alpha is capped at 1 and the pixel moves that fraction of the way
  // toward c.
  void blend(int x, int y, Colour c, float alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height || !(alpha > 0.0f)) return;
    alpha = std::min(alpha, 1.0f);
    float* p = &rgb[static_cast<std::size_t>(3 * (y * width + x))];
    for (int k = 0; k < 3; ++k) p[k] += (c[k] - p[k]) * alpha;
  }
  // Does no clipping of its own and relies on blend dropping pixels outside the image.
  void fill(int x0, int y0, int w, int h, Colour c, float alpha = 1.0f) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) blend(x, y, c, alpha);
    }
  }
};

// Draws into one frame of the sheet, clipped to it.
struct Frame {
  Image& image;
  int x0, y0;

  // Flooring rather than truncating sends -0.5 to -1, so it is dropped instead of landing on the
  // first column.
  void blend(float x, float y, Colour c, float alpha) {
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    if (ix < 0 || iy < 0 || ix >= frame_w || iy >= frame_h) return;
    image.blend(x0 + ix, y0 + iy, c, alpha);
  }
  // Coverage falls linearly from full at radius - 0.5 to none at radius + 0.5; with radius 4, a
  // pixel centre 4.2 away gets 0.3. The loops run one pixel past the bounding box to reach that
  // soft edge.
  void disc(Vec2 centre, float radius, Colour c, float alpha) {
    for (float y = std::floor(centre.y - radius); y <= centre.y + radius + 1; ++y) {
      for (float x = std::floor(centre.x - radius); x <= centre.x + radius + 1; ++x) {
        const float d = std::hypot(x + 0.5f - centre.x, y + 0.5f - centre.y);
        blend(x, y, c, alpha * std::clamp(radius + 0.5f - d, 0.0f, 1.0f));
      }
    }
  }
  // Same falloff measured from the circle; with width 2.5, coverage is full within 0.75 of it and
  // zero beyond 1.75.
  void ring(Vec2 centre, float radius, float width, Colour c, float alpha) {
    for (float y = std::floor(centre.y - radius - width); y <= centre.y + radius + width + 1; ++y) {
      for (float x = std::floor(centre.x - radius - width); x <= centre.x + radius + width + 1;
           ++x) {
        const float d = std::fabs(std::hypot(x + 0.5f - centre.x, y + 0.5f - centre.y) - radius);
        blend(x, y, c, alpha * std::clamp(width * 0.5f + 0.5f - d, 0.0f, 1.0f));
      }
    }
  }
  // Samples two points per pixel of length, at least one step, so neighbouring samples often hit
  // the same pixel and blend more than once, which darkens the line beyond its single-sample alpha
  // of 0.6 times alpha.
  void line(Vec2 a, Vec2 b, Colour c, float alpha) {
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    const int n = std::max(1, static_cast<int>(length * 2.0f));
    for (int i = 0; i <= n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      blend(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, c, alpha * 0.6f);
    }
  }
  // Covers from floor(centre - half) up to, but not including, centre + half on each axis.
  void rect(Vec2 centre, Vec2 half, Colour c, float alpha) {
    for (float y = std::floor(centre.y - half.y); y < centre.y + half.y; ++y) {
      for (float x = std::floor(centre.x - half.x); x < centre.x + half.x; ++x) {
        blend(x, y, c, alpha);
      }
    }
  }
};

class Writer {
 public:
  explicit Writer(const SheetFonts& fonts) {
    body_ = register_font(fonts.body);
    title_ = register_font(fonts.title);
  }

  // Draws `text` with its top-left corner at (x, y) of the image, clipped to the clip rectangle.
  void draw(Image& image, std::string_view text, bool title, float size, float x, float y,
            float max_width, Colour colour, float alpha, int clip_x0, int clip_y0, int clip_x1,
            int clip_y1) {
    // Coordinates and clip rectangle are in whole-image pixels, not frame pixels; the engine wraps
    // lines at max_width.
    text::TextStyle style;
    style.font = title ? title_ : body_;
    style.size = size;
    style.line_height = 1.2f;
    style.max_width = max_width;
    // Reused buffer, cleared so that only this text's glyphs are drawn.
    quads_.clear();
    engine_.append_quads(text, style, x, y, 1.0f, quads_);
    const auto& atlas = engine_.atlas();
    for (const text::GlyphQuad& q : quads_) {
      for (int j = 0; j < static_cast<int>(q.texels.height); ++j) {
        for (int i = 0; i < static_cast<int>(q.texels.width); ++i) {
          // Each glyph is snapped to whole pixels by rounding its screen origin.
          const int px = static_cast<int>(std::lround(q.screen.x)) + i;
          const int py = static_cast<int>(std::lround(q.screen.y)) + j;
          if (px < clip_x0 || py < clip_y0 || px >= clip_x1 || py >= clip_y1) continue;
          const std::size_t texel =
              (static_cast<std::size_t>(q.texels.y) + j) * atlas.width() + q.texels.x + i;
          // The atlas holds 8-bit coverage, scaled here to 0..1 and multiplied into alpha.
          image.blend(px, py, colour, alpha * atlas.pixels()[texel] / 255.0f);
        }
      }
    }
  }

 private:
  // Exits with status 1 when the engine rejects the bytes, so a Writer never holds an unregistered
  // font.
  text::FontId register_font(const std::vector<std::uint8_t>& bytes) {
    auto id = engine_.register_font(bytes);
    if (!id) {
      std::fprintf(stderr, "make_script: cannot read a font: %s\n", id.error().message.c_str());
      std::exit(1);
    }
    return *id;
  }

  text::TextEngine engine_;
  text::FontId body_;
  text::FontId title_;
  std::vector<text::GlyphQuad> quads_;
};

// Clamps, then 3x² - 2x³; e.g. 0.25 gives 0.15625 and 0.5 gives 0.5.
float smoothstep01(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3.0f - 2.0f * x);
}

// The last section, in the list's order, whose start is at or before seconds; empty before the
// first one.
std::string section_at(double seconds) {
  std::string name;
  for (const auto& s : arrangement::sections) {
    if (arrangement::seconds_of(s.start_tick) <= seconds) name = s.name;
  }
  return name;
}

void draw_frame(Frame f, Writer& writer, const AnimatedGraph& script, const Precomputation& run,
                double seconds) {
  const Duration t = Duration::from_secs_f64(seconds);
  const float ts = t.as_secs_f32();
  // i is the simulation step containing t and phi is how far t lies into it, used to interpolate
  // the camera between steps i and i + 1. On the last step the camera holds there, and past the
  // path it stays at the origin.
  const std::uint64_t i = t.as_nanos() / boot_step.as_nanos();
  const float phi = ratio_f32(t - boot_step * i, boot_step);
  Vec2 camera{};
  if (i + 1 < run.camera_path.size()) {
    camera = run.camera_path[i] * (1.0f - phi) + run.camera_path[i + 1] * phi;
  } else if (i < run.camera_path.size()) {
    camera = run.camera_path[i];
  }
  // Zero until 25.5 s, then rising to 1 over three seconds; at 27 s it is 0.5.
  const float fade = seconds < 25.5 ? 0.0f : std::min(1.0, (seconds - 25.5) / 3.0);
  const double remaining = std::max(0.0, arrangement::length_seconds - seconds);
  // remaining / 10 - 0.8 clamped to 0.3..1: full with 18 s or more left, 0.4 at 12 s, and 0.3 from
  // 11 s on.
  const float dim = static_cast<float>(std::min(1.0, std::max(0.3, remaining / 10.0 - 0.8)));
  // The lit disc's radius, taken in double precision so that a fully faded-in scene (fade and dim
  // both 1) lights everything rather than a tangent just past its pole.
  const double limit = fade * dim >= 1.0f ? 1e9 : std::tan(std::numbers::pi * fade * dim / 2.0);
  // Needs at least one walker; the light sits on the first walker's position at step i, without
  // interpolation.
  const Vec2 light = walker_position(run.walkers.front(), i);

  // The world: the program's value brightens the tiles inside the lit disc.
  const EditorGraph graph = graph_at(script, t);
  CompiledGraph compiled = compile_graph(graph);
  CpuProgram program{std::move(compiled.instructions), std::move(compiled.stack),
                     collect_literals(graph)};
  for (int py = 0; py < frame_h; ++py) {
    for (int px = 0; px < frame_w; ++px) {
      // Samples pixel centres, with y flipped so that world y points up.
      const Vec2 world{camera.x + (static_cast<float>(px) + 0.5f) / frame_h,
                       camera.y + (static_cast<float>(frame_h - py) - 0.5f) / frame_h};
      const float v = std::clamp(evaluate_program(program, world.x, world.y, ts), 0.0f, 1.0f);
      const bool lit = std::hypot(world.x - light.x, world.y - light.y) < limit;
      // Unlit tiles stay at 0.01; lit ones run from 0.03 up to 0.88 at v = 1, tinted slightly
      // toward blue.
      const float g = lit ? 0.03f + 0.85f * std::pow(v, 0.8f) : 0.01f;
      f.blend(static_cast<float>(px), static_cast<float>(py), {g * 0.95f, g * 0.93f, g}, 1.0f);
    }
  }
  // The inverse of the mapping above, without the half-pixel offset.
  auto to_frame = [&](Vec2 world) {
    return Vec2{(world.x - camera.x) * frame_h, frame_h - (world.y - camera.y) * frame_h};
  };

  // Goal rings, as the scene draws them: green until reached, then growing and turning purple.
  for (const GoalState& goal : run.goals) {
    float e = 0.0f;
    // Seconds since the goal was reached, capped at 1; the radius grows from 0.04 to 0.06 units
    // (14.4 to 21.6 px) as green goes to purple.
    if (goal.reached && *goal.reached <= t) e = std::min(1.0f, (t - *goal.reached).as_secs_f32());
    const float s = smoothstep01(e);
    f.ring(to_frame(goal.position), (0.04f + 0.02f * s) * frame_h, 2.5f, {0.5f, 1.0f - s, 0.5f},
           1.0f);
  }
  for (std::size_t w = 0; w < run.walkers.size(); ++w) {
    const Vec2 at = to_frame(walker_position(run.walkers[w], i));
    // A black disc 1.5 px wider than the coloured one outlines each walker.
    f.disc(at, 5.5f, {0.0f, 0.0f, 0.0f}, 0.9f);
    f.disc(at, 4.0f, walker_colours[w % 6], 1.0f);
  }

  // The node graph as the node view frames it.
  const Vec2 pan = script.pan_history.value_at(t);
  // A zoom of 10 is used when the zoom history is empty.
  const float zoom = script.zoom_history.tree.empty() ? 10.0f : script.zoom_history.value_at(t);
  const Vec2 size{frame_w, frame_h};
  const Vec2 centre{frame_w / 2.0f, frame_h / 2.0f};
  auto px = [&](Vec2 p) { return nodes::animated_view_pixel(pan, zoom, p, size, centre); };
  // Pixels per node-space unit for node sizes; at zoom 10 it is 32 px.
  const float unit = frame_w / 2.0f / zoom;
  const auto& g = graph.graph.graph();
  // Indices run up to the bound and may have empty slots, which come back null and are skipped.
  for (LinkIndex l = 0; l < g.link_bound(); ++l) {
    const auto* link = g.link(l);
    if (link == nullptr) continue;
    const EditorNode& from = *g.node_weight(link->source);
    const EditorNode& to = *g.node_weight(link->target);
    f.line(px(from.position + output_socket_centre),
           px(to.position + input_socket_centre(to.function, link->weight)), {0.9f, 0.45f, 0.3f},
           0.8f);
  }
  for (NodeIndex n = 0; n < g.node_bound(); ++n) {
    const EditorNode* node = g.node_weight(n);
    if (node == nullptr) continue;
    const Colour c = kind_colours[index_of(node->function)];
    const Colour body{0.25f + 0.75f * c[0], 0.25f + 0.75f * c[1], 0.25f + 0.75f * c[2]};
    // Each node is a rectangle with a disc at its left end, both in the kind's colour lifted
    // toward white.
    f.rect(px(node->position + Vec2{-0.05f, -0.02f}), Vec2{0.85f, 0.23f} * unit, body, 0.85f);
    f.disc(px(node->position + Vec2{-0.35f, 0.0f}), 0.4f * unit, body, 0.85f);
  }

  // The shader text over the right third while it is shown, at a fifth of white.
  const float shown = script.shader_visibility_history.visibility_at(t);
  if (shown > 0.0f) {
    // Compiles the graph again for its shader text, placed in the right third with a
    // 5-canvas-pixel margin.
    writer.draw(f.image, compile_graph(graph).shader, false, 24.0f * canvas_scale,
                static_cast<float>(f.x0) + frame_w * 2.0f / 3.0f + 5 * canvas_scale,
                static_cast<float>(f.y0) + 5 * canvas_scale, frame_w / 3.0f, {1, 1, 1},
                0.2f * shown, f.x0, f.y0, f.x0 + frame_w, f.y0 + frame_h);
  }
  // Timed texts that are in view, fully typed or fading.
  for (const AnimatedText& text : script.texts) {
    const double appear = arrangement::seconds_of(text.appear.tick);
    const double disappear = arrangement::seconds_of(text.disappear.tick);
    // Hidden up to and including appear; for 0.4 s it fades in to alpha 0.2, then types one
    // character every 0.03 s, so about 20 characters show 1 s after appear.
    if (seconds <= appear || seconds > disappear + 0.8) continue;
    float alpha = 1.0f;
    std::string shown_text = text.content;
    if (seconds > disappear) {
      // Fades over 0.8 s on a 2.2 power; 0.4 s after disappear alpha is about 0.22.
      alpha = std::pow(1.0f - static_cast<float>((seconds - disappear) / 0.8), 2.2f);
    } else if (seconds < appear + 0.4) {
      alpha = 0.2f * static_cast<float>((seconds - appear) / 0.4);
    } else {
      const auto typed = static_cast<std::size_t>((seconds - appear - 0.4) / 0.03);
      if (typed < shown_text.size()) shown_text.resize(typed);
    }
    const float x = static_cast<float>(f.x0) + text.position.x * canvas_scale;
    const float y = static_cast<float>(f.y0) + text.position.y * canvas_scale;
    // Text may run to 100 canvas pixels short of the canvas's right edge.
    const float max_width = (1920.0f - 100.0f - text.position.x) * canvas_scale;
    if (text.background) {
      // The box height counts lines in the full content, so it already fits the finished text
      // while it is still being typed.
      f.image.fill(
          static_cast<int>(x), static_cast<int>(y), static_cast<int>(max_width),
          static_cast<int>(35 * 1.3f * canvas_scale *
                           (1 + std::count(text.content.begin(), text.content.end(), '\n'))),
          {0, 0, 0}, 0.8f * alpha);
    }
    writer.draw(f.image, shown_text, text.title_font, 35.0f * canvas_scale, x, y, max_width,
                {1, 1, 1}, alpha, f.x0, f.y0, f.x0 + frame_w, f.y0 + frame_h);
  }
}

}  // namespace

// Twelve times at the centres of equal slices from the walkers' start to the end; with a start of
// 10 s and a length of 130 s they are 15, 25, … 125 s.
std::vector<double> sheet_times() {
  const double start = arrangement::seconds_of(arrangement::walkers_start_tick);
  const double span = arrangement::length_seconds - start;
  std::vector<double> times;
  for (int k = 0; k < 12; ++k) times.push_back(start + (k + 0.5) * span / 12.0);
  return times;
}

void write_preview_sheet(const std::string& path, const AnimatedGraph& script,
                         const Precomputation& run, const std::vector<GoalReach>& reaches,
                         const SheetFonts& fonts, const std::vector<double>& times) {
  // Rows round up, so seven times need three rows; the width is 3 · 640 + 4 · 10 = 1960 px.
  const int rows = static_cast<int>((times.size() + columns - 1) / columns);
  Image image(columns * frame_w + (columns + 1) * gap, rows * (frame_h + label_h + gap) + gap);
  image.fill(0, 0, image.width, image.height, {0.12f, 0.12f, 0.13f});
  Writer writer(fonts);
  for (std::size_t k = 0; k < times.size(); ++k) {
    const int col = static_cast<int>(k) % columns;
    const int row = static_cast<int>(k) / columns;
    const int x0 = gap + col * (frame_w + gap);
    // Each frame sits below its label strip.
    const int y0 = gap + row * (frame_h + label_h + gap) + label_h;
    draw_frame(Frame{image, x0, y0}, writer, script, run, times[k]);
    std::size_t reached = 0;
    // Counts goals reached at or before this frame's time.
    for (const GoalReach& r : reaches) reached += r.reached.as_secs_f64() <= times[k];
    char label[160];
    std::snprintf(label, sizeof label, "%.1f s  ·  %s  ·  %zu of %zu goals reached", times[k],
                  section_at(times[k]).c_str(), reached, reaches.size());
    // The label is clipped to its own strip above the frame.
    writer.draw(image, label, false, 18.0f, static_cast<float>(x0), static_cast<float>(y0 - 23),
                frame_w, {0.9f, 0.9f, 0.9f}, 1.0f, x0, y0 - label_h, x0 + frame_w, y0);
  }
  // Clamps and encodes with a 1/2.2 gamma; linear 0.5 becomes 186.
  std::vector<std::uint8_t> pixels(image.rgb.size());
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    pixels[k] = static_cast<std::uint8_t>(
        std::lround(255.0f * std::pow(std::clamp(image.rgb[k], 0.0f, 1.0f), 1.0f / 2.2f)));
  }
  // A global stb setting that applies to every PNG written afterwards.
  stbi_write_png_compression_level = 9;
  // Rows are tightly packed, width · 3 bytes; on failure the tool exits with status 1.
  if (!stbi_write_png(path.c_str(), image.width, image.height, 3, pixels.data(), image.width * 3)) {
    std::fprintf(stderr, "make_script: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace glint::tools
