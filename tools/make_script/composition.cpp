#include "composition.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <optional>

#include "arrangement/arrangement.hpp"
#include "boot_conditions.hpp"
#include "nodes/graph/elements/node_kinds.hpp"
#include "platform/text/text_engine.hpp"

namespace glint::tools {
namespace {

using F = ShaderFunction;
using arrangement::bar_tick;
constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// ---- Layout of the graph plane

// Columns run leftwards from the output node, rows upwards. The spine (the output and the nodes
// that make the band) lies on row 0 in columns 0 to 5; every section after that gets a block of
// three columns further left. In each block the sky's pattern hangs above its bus on row 1, the
// ground's shape below its bus on row -1 and the underground's pattern below its bus on row -2.
constexpr float column_width = 3.6f;
constexpr float row_height = 2.6f;
Vec2 cell(float column, float row) { return {-column_width * column, row_height * row}; }
float block(std::size_t section) { return 6.0f + 3.0f * static_cast<float>(section - 2); }

// ---- Texts

// Every text must fit the 1920 x 1080 canvas with this margin on each side, unwrapped.
constexpr float canvas_width = 1920.0f;
constexpr float canvas_height = 1080.0f;
constexpr float margin = 100.0f;

class TextFit {
 public:
  explicit TextFit(const SheetFonts& fonts) {
    body_ = *engine_.register_font(fonts.body);
    title_ = *engine_.register_font(fonts.title);
  }

  // Aborts with the text when it would wrap or cross the margin.
  void check(const std::string& content, Vec2 position, bool title_font) {
    text::TextStyle style;
    style.font = title_font ? title_ : body_;
    style.size = 35.0f;
    style.line_height = 1.3f;
    const text::Size size = engine_.measure(content, style);
    const float right = position.x + size.width;
    const float bottom = position.y + size.height;
    if (position.x < margin || position.y < margin || right > canvas_width - margin ||
        bottom > canvas_height - margin) {
      std::fprintf(stderr, "make_script: text does not fit (%.0f..%.0f, %.0f..%.0f): %s\n",
                   position.x, right, position.y, bottom, content.c_str());
      std::exit(1);
    }
  }

 private:
  text::TextEngine engine_;
  text::FontId body_;
  text::FontId title_;
};

// Where the texts stand: the announcements of what zubbit found above the story lines, both in
// the upper left of the canvas, over the sky (the node graph keeps to the bottom of the canvas,
// the walkers to its middle, the moon to its upper right).
constexpr Vec2 title_place{140, 110};
constexpr Vec2 story_place{140, 180};

// The strip of the canvas in which the node graph is framed, and the same without the right
// third that the shader text takes while it is shown.
constexpr Vec2 graph_top_left{60, 700};
constexpr Vec2 graph_bottom_right{1860, 1040};
constexpr Vec2 graph_beside_shader{1220, 1040};

// Consecutive ticks for things that appear one after another.
struct Beat {
  std::uint32_t tick;
  std::uint32_t every;
  std::uint32_t next() {
    const std::uint32_t t = tick;
    tick += every;
    return t;
  }
};

// ---- The production

class Production {
 public:
  explicit Production(const SheetFonts& fonts) : fit_(fonts) {}

  Composition compose() {
    const std::array<std::function<void()>, 12> sections{
        [this] { first_steps(); },    [this] { add_section(); },   [this] { multiply_section(); },
        [this] { step_section(); },   [this] { abs_section(); },   [this] { sin_section(); },
        [this] { modulo_section(); }, [this] { atan2_section(); }, [this] { cube_section(); },
        [this] { sqrt_section(); },   [this] { climax(); },        [this] { outro(); },
    };
    fade_in();
    bool complete = true;
    for (std::size_t s = 2; s < arrangement::sections.size() && complete; ++s) {
      b().limit(arrangement::section_end(s));
      sections[s - 2]();
      b().limit(0xFFFF'FFFFu);
      if (arrangement::sections[s].goal) complete = goal_at_end_of(s);
    }
    track_moon();
    c_.simulate(arrangement::length_ticks);
    if (complete) c_.check_reaches();
    return Composition{c_.b.script(), c_.last(), c_.reaches(), complete};
  }

 private:
  ScriptBuilder& b() { return c_.b; }

  void text(std::uint32_t appear, std::uint32_t disappear, std::string content, Vec2 position,
            TextStyle style = {}) {
    fit_.check(content, position, style.title_font);
    b().text(appear, disappear, std::move(content), position, style);
  }
  // The announcement of a find, in the title font, on the beat after the goal is reached, and
  // two lines of the story under it: one while the new kind is built into the graph, one as the
  // section plays on.
  void found(std::size_t section, const char* what, std::string first, std::string second) {
    const std::uint32_t at = arrangement::goal_target_tick(section - 1) + 1;
    const std::uint32_t s0 = arrangement::sections[section].start_tick;
    text(at, s0 + 12, std::string("zubbit found ") + what + "!", title_place, {.title_font = true});
    story(s0 + 4, s0 + 16, std::move(first));
    story(s0 + 20, s0 + 30, std::move(second));
  }
  void story(std::uint32_t appear, std::uint32_t disappear, std::string content) {
    text(appear, disappear, std::move(content), story_place);
  }

  // Frames the graph region from `low` to `high` (graph units) at tick `at` inside the canvas
  // rectangle from `top_left` to `bottom_right` (pixels).
  void frame(std::uint32_t at, Vec2 low, Vec2 high, Vec2 top_left = graph_top_left,
             Vec2 bottom_right = graph_bottom_right) {
    const float half_w = canvas_width / 2.0f;
    const float half_h = canvas_height / 2.0f;
    const float zoom = std::max((high.x - low.x) * half_w / (bottom_right.x - top_left.x),
                                (high.y - low.y) * half_w / (bottom_right.y - top_left.y));
    const Vec2 g = (low + high) * 0.5f;
    const Vec2 p = (top_left + bottom_right) * 0.5f;
    b().zoom(at, zoom);
    b().pan(at, Vec2{(p.x - half_w) / half_w - g.x / zoom,
                     ((half_h - p.y) - half_w * g.y / zoom) / half_h});
  }
  // The same, leaving the right third of the canvas to the shader text.
  void frame_beside_shader(std::uint32_t at, Vec2 low, Vec2 high) {
    frame(at, low, high, graph_top_left, graph_beside_shader);
  }
  // The whole graph as it stands: every block up to section s and the spine.
  void frame_all(std::uint32_t at, std::size_t s, bool beside_shader = false) {
    const Vec2 low = cell(block(s) + 2.9f, -6.0f);
    const Vec2 high = cell(-0.6f, 6.0f);
    beside_shader ? frame_beside_shader(at, low, high) : frame(at, low, high);
  }
  // A close-up of section s's block as it is built, over the lower part of the canvas.
  void frame_block(std::uint32_t at, std::size_t s) {
    frame(at, cell(block(s) + 2.9f, -6.0f), cell(block(s) - 2.2f, 6.0f), {60, 400}, {1860, 1040});
  }

  bool goal_at_end_of(std::size_t s) {
    const auto& section = arrangement::sections[s];
    const std::uint32_t target = arrangement::goal_target_tick(s);
    if (!c_.place_goal(*section.goal, arrangement::seconds_of(target),
                       arrangement::section_end(s))) {
      return false;
    }
    b().freeze(arrangement::section_end(s) - 1);
    return true;
  }

  // The walkers' mean position at a tick, from a simulation of everything composed so far.
  Vec2 walkers_at(std::uint32_t tick) {
    c_.simulate(tick + 8);
    return c_.mean_position(arrangement::seconds_of(tick));
  }

  // Adds `term` to a bus, a chain of Adds that each read the next one's value on socket 0: a new
  // Add at the far end reads what that end read before and the term, and feeds the end in its
  // place; it becomes the new far end. The term must be zero where the walkers are.
  void feed(Node& far_end, std::uint32_t at, Node term, Vec2 position) {
    far_end = add_into(far_end, 0, at, term, position);
  }
  // The same for any socket: it reads Add(what it read, term) from `at` on. Returns the Add.
  Node add_into(Node consumer, std::size_t socket, std::uint32_t at, Node term, Vec2 position) {
    const std::optional<Node> before = b().source_of(consumer, socket, at);
    const Node sum = before ? b().node(F::Add, at, position, {*before, term})
                            : b().node(F::Add, at, position, {0.0f, term});
    b().link(sum, consumer, socket, at);
    return sum;
  }

  // The block's own input node of a kind (InputX, InputY, InputT), made on first use.
  Node input(F kind, std::size_t section, std::uint32_t at, Vec2 position) {
    auto& cached = inputs_[section][kind == F::InputX ? 0 : kind == F::InputY ? 1 : 2];
    if (!cached) cached = b().node(kind, at, position);
    return *cached;
  }

  // A sky term: ramped in like any term, and remembered so that the outro can fade it.
  Node sky_term(Node term, std::uint32_t at, Vec2 position, std::uint32_t from, std::uint32_t to,
                float amount) {
    const Node scaled = ramp(term, at, position, from, to, amount);
    sky_ramps_.push_back({scaled, 1, amount});
    return scaled;
  }

  // Travelling waves a sin(k x + w t) on the ground, built side by side in section s's block
  // from tick `from`, a node of each a tick; each rises from nothing over `rise` ticks.
  struct Wave {
    float k, w, a;
  };
  template <std::size_t N>
  void waves(std::size_t s, std::uint32_t from, const std::array<Wave, N>& bank,
             std::uint32_t rise) {
    const float c = block(s);
    for (std::size_t k = 0; k < N; ++k) {
      const Wave& wave = bank[k];
      const float row = -3.0f - 1.0f * static_cast<float>(k);
      Beat beat{from + static_cast<std::uint32_t>(k), 1};
      const Node x = input(F::InputX, s, beat.next(), cell(c + 2.7f, -3.5f));
      const Node t = input(F::InputT, s, beat.next(), cell(c + 2.7f, -5.5f));
      const Node kx = b().node(F::Multiply, beat.next(), cell(c + 2, row), {x, wave.k});
      const Node wt = b().node(F::Multiply, beat.next(), cell(c + 2, row - 0.5f), {t, wave.w});
      const Node phase = b().node(F::Add, beat.next(), cell(c + 1.3f, row - 0.25f), {kx, wt});
      const Node sine = b().node(F::Sin, beat.next(), cell(c + 0.6f, row), {phase});
      const std::uint32_t at = beat.next();
      const auto stagger = static_cast<std::uint32_t>(2 * k);
      const Node tall = ramp(sine, at, cell(c, row - 0.25f), at + 4 + stagger, at + rise, wave.a);
      feed(ground_bus_, at + 1, tall, cell(c - 1.0f, -1.0f - 0.3f * static_cast<float>(k)));
    }
  }

  // term × a, where a is 0 until `from` and reaches `amount` at `to`.
  Node ramp(Node term, std::uint32_t at, Vec2 position, std::uint32_t from, std::uint32_t to,
            float amount) {
    const Node scaled = b().node(F::Multiply, at, position, {term, 0.0f});
    if (from > at) b().key(scaled, 1, from, 0.0f);
    b().key(scaled, 1, to, amount);
    return scaled;
  }

  // ---- Sections

  // The world before the walkers: a band of light whose value falls from 1 to 0 upwards over the
  // band's width W below the height H: v = (H - y) / W. Each walker stands where v crosses its
  // threshold, so the six stand on six levels of one slope.
  void fade_in() {
    const std::uint32_t t0 = arrangement::fade_in_tick;
    // The lone output node in the middle of the canvas; the view backs off as the band is built
    // and settles at the bottom as the walkers start.
    frame(t0, cell(1.0f, -0.8f), cell(-1.0f, 0.8f), {560, 340}, {1360, 740});
    y_ = b().node(F::InputY, t0 + 2, cell(5, 0.45f));
    depth_ = b().node(F::Subtract, t0 + 4, cell(4, 0), {0.8f, y_});
    band_ = b().node(F::Divide, t0 + 6, cell(3, 0), {depth_, 0.35f});
    b().link(band_, b().output(), 0, t0 + 8);
    frame(t0 + 8, cell(5.6f, -1.0f), cell(-0.6f, 1.2f), {260, 340}, {1660, 740});
    text(t0 + 1, t0 + 22, "zubbit falls into computational space.", title_place,
         {.title_font = true});
  }

  // The walkers drop onto their levels and set off to the right; the ground tilts and, on a
  // downbeat, drops away under them.
  void first_steps() {
    const std::uint32_t s0 = arrangement::walkers_start_tick;
    const float c = block(2);
    const Node x = b().node(F::InputX, s0 + 2, cell(c + 2, -3));
    const Node slope = b().node(F::Divide, s0 + 4, cell(c + 1, -3), {x, 400.0f});
    ground_ = b().node(F::Subtract, s0 + 6, cell(c, -2), {0.8f, slope});
    b().link(ground_, depth_, 0, s0 + 8);
    b().key(slope, 1, s0 + 8, 400.0f);
    b().key(slope, 1, bar_tick(17), 14.0f);
    b().key(band_, 1, s0 + 8, 0.35f);
    b().key(band_, 1, bar_tick(16), 0.45f);
    b().key(band_, 1, bar_tick(17, 2), 0.4f);
    frame(s0 + 8, cell(c + 2.6f, -4.2f), cell(-0.6f, 1.2f));
    story(s0 + 2, s0 + 14, "one zubbit, six ways of seeing.");
    story(s0 + 18, bar_tick(17, 2), "every shade of grey is a floor\nfor one of them.");

    // A drop where the walkers will be on the first beat of bar 17.
    const float drop_x = walkers_at(bar_tick(17)).x;
    const std::uint32_t d0 = bar_tick(16);
    const Node edge = b().node(F::LineStep, d0, cell(c + 2, -4.3f), {x, 0.0f, 0.0f, drop_x});
    const Node drop = b().node(F::Divide, d0 + 2, cell(c + 1, -4.3f), {edge, 8.0f});
    const Node lowered = b().node(F::Subtract, d0 + 4, cell(c, -3.3f), {ground_, drop});
    b().link(lowered, depth_, 0, d0 + 6);
    ground_ = lowered;
    frame(d0 + 6, cell(c + 2.6f, -5.0f), cell(-0.6f, 1.2f));
  }

  // Add: the ground's terms now meet on a bus; a second drop falls on a downbeat, and beams of
  // light hang above the ground, parallel to it.
  void add_section() {
    const std::uint32_t s0 = bar_tick(18);
    const float c = block(3);
    found(3, "add", "two values become one.", "light can be stacked on light.");
    frame_block(s0, 3);

    // The spine: the band plus whatever is added to it, and the ground's bus.
    glow_ = b().node(F::Add, s0, cell(2, 0.0f), {band_, 0.0f});
    b().link(glow_, b().output(), 0, s0);
    ground_bus_ = b().node(F::Add, s0 + 1, cell(5, -1), {ground_, 0.0f});
    b().link(ground_bus_, depth_, 0, s0 + 2);
    height_ = ground_bus_;

    // A second drop on the first beat of bar 21.
    const float drop_x = walkers_at(bar_tick(20)).x + 0.16f * 4.0f / 3.0f;
    const std::uint32_t d0 = bar_tick(19, 2);
    const Node x = b().node(F::InputX, d0, cell(c + 2.5f, -3));
    const Node edge = b().node(F::LineStep, d0 + 1, cell(c + 2, -4.3f), {x, 0.0f, 0.0f, drop_x});
    const Node drop = b().node(F::Divide, d0 + 1, cell(c + 1, -4.3f), {edge, -10.0f});
    feed(ground_bus_, d0 + 2, drop, cell(c, -1.5f));

    // Beams: bands between two parallel lines, a little above the ground, summed onto the band.
    // The sky gets its own bus, which the next sections take over.
    const Vec2 here = walkers_at(bar_tick(20));
    const float tilt = -1.0f / 14.0f;
    const float beam_base = here.y - tilt * here.x + 0.06f;
    const Node yb = b().node(F::InputY, s0 + 8, cell(c + 2, 2.4f));
    const Node xb = b().node(F::InputX, s0 + 8, cell(c + 2, 1.6f));
    sky_bus_ = b().node(F::Add, s0 + 9, cell(5, 1), {0.0f, 0.0f});
    sky_bus_end_ = sky_bus_;
    b().link(sky_bus_, glow_, 1, s0 + 10);
    Beat beat{s0 + 10, 2};
    for (int k = 0; k < 2; ++k) {
      const float lift = 0.1f + 0.09f * static_cast<float>(k);
      const float row = 2.6f + 1.3f * static_cast<float>(k);
      const std::uint32_t at = beat.next();
      const Node lower =
          b().node(F::LineStep, at, cell(c + 1, row + 0.3f), {yb, xb, tilt, beam_base + lift});
      const Node upper = b().node(F::LineStep, at, cell(c + 1, row - 0.3f),
                                  {yb, xb, tilt, beam_base + lift + 0.015f});
      // The beams sink and rise again with the bar.
      b().key(lower, 3, bar_tick(21), beam_base + lift + 0.05f);
      b().key(upper, 3, bar_tick(21), beam_base + lift + 0.065f);
      const Node beam = b().node(F::Subtract, at + 1, cell(c, row), {lower, upper});
      beams_[static_cast<std::size_t>(k)] = {lower, upper, beam};
      feed(sky_bus_, at + 1, beam, cell(c - 1.0f, 1.0f + 0.3f * static_cast<float>(k)));
    }
    frame_all(s0 + 26, 3);
  }

  // Multiply: hills rise out of the ground ahead of the walkers; the beams give way to a sky
  // that is cut off above the ground, and a moon that travels with the walkers.
  void multiply_section() {
    const std::uint32_t s0 = bar_tick(22);
    const float c = block(4);
    found(4, "multiply", "multiply grows hills\nout of flat ground.",
          "a moon rises. it's following us.");
    frame_block(s0, 4);

    struct Hill {
      std::uint32_t top;  // when the walkers should be on its top
      float width;
      float height;
    };
    const std::array<Hill, 2> hills{{{bar_tick(24), 0.25f, 0.13f}, {bar_tick(25, 2), 0.3f, -0.1f}}};
    // Each hill is h / (1 + ((x - centre) / width)^2), built side by side, a node a tick.
    std::array<Node, 2> peaks{};
    for (std::size_t k = 0; k < hills.size(); ++k) {
      const Hill& h = hills[k];
      const float row = -3.0f - 1.0f * static_cast<float>(k);
      const float centre = walkers_at(h.top).x;
      Beat beat{s0 + static_cast<std::uint32_t>(k), 1};
      const Node x = input(F::InputX, 4, beat.next(), cell(c + 2.6f, -3.5f));
      const Node d = b().node(F::Subtract, beat.next(), cell(c + 2, row - 0.5f), {x, centre});
      const Node q = b().node(F::Divide, beat.next(), cell(c + 1.5f, row), {d, h.width});
      const Node q2 = b().node(F::Multiply, beat.next(), cell(c + 1, row - 0.5f), {q, q});
      const Node den = b().node(F::Add, beat.next(), cell(c + 0.5f, row), {q2, 1.0f});
      peaks[k] = b().node(F::Divide, beat.next(), cell(c, row - 0.5f), {0.0f, den});
      feed(ground_bus_, beat.next(), peaks[k], cell(c - 1.0f, -1.0f - 0.3f * k));
    }
    // The hills rise in turn, each over a bar, well ahead of the walkers.
    for (std::size_t k = 0; k < hills.size(); ++k) {
      const std::uint32_t from = s0 + 10 + 4 * static_cast<std::uint32_t>(k);
      b().key(peaks[k], 0, from, 0.0f);
      b().key(peaks[k], 0, from + 8, hills[k].height);
    }

    // The sky: above the line y = H + 0.08 the picture shows the sky's own pattern P instead of
    // the band: v = glow + S (P - glow). P is the sky bus, which the beams no longer feed.
    const std::uint32_t m0 = s0 + 2;
    const Node ys = b().node(F::InputY, m0, cell(4, 2.2f));
    sky_mask_ = b().node(F::LineStep, m0 + 1, cell(3, 2.0f), {ys, height_, 1.0f, 0.08f});
    const Node apart = b().node(F::Subtract, m0 + 2, cell(2, 1.6f), {sky_bus_end_, glow_});
    const Node sky = b().node(F::Multiply, m0 + 3, cell(1, 1.2f), {sky_mask_, apart});
    sky_mix_ = sky;
    out_ = b().node(F::Add, m0 + 4, cell(1, 0.0f), {glow_, sky});
    b().link(out_, b().output(), 0, m0 + 4);
    b().end_link(*b().feeding(glow_, 1, m0 + 4), m0 + 4);
    for (const auto& beam : beams_) b().end_node(beam[2], m0 + 4);
    for (const auto& beam : beams_) {
      b().end_node(beam[0], m0 + 4);
      b().end_node(beam[1], m0 + 4);
    }

    // The moon: a soft disc that travels with the walkers, ahead of and above them (its place is
    // keyed once the whole track is composed): glow = a / (1 + r^2 / R^2) with r its distance.
    const Vec2 start = walkers_at(bar_tick(23));
    Beat beat{m0 + 3, 1};
    const Node xm = b().node(F::InputX, beat.next(), cell(c + 2.5f, 4.0f));
    const Node ym = b().node(F::InputY, beat.next(), cell(c + 2.5f, 3.0f));
    moon_dx_ = b().node(F::Subtract, beat.next(), cell(c + 1.5f, 4.2f), {xm, start.x + 0.55f});
    moon_dy_ = b().node(F::Subtract, beat.next(), cell(c + 1.5f, 3.0f), {ym, start.y + 0.3f});
    const Node dx2 = b().node(F::Multiply, beat.next(), cell(c + 0.5f, 4.5f), {moon_dx_, moon_dx_});
    const Node dy2 = b().node(F::Multiply, beat.next(), cell(c + 0.5f, 3.5f), {moon_dy_, moon_dy_});
    moon_r2_ = b().node(F::Add, beat.next(), cell(c, 4.0f), {dx2, dy2});
    const Node scaled = b().node(F::Divide, beat.next(), cell(c - 0.5f, 3.5f), {moon_r2_, 0.01f});
    const Node den = b().node(F::Add, beat.next(), cell(c - 1, 3.0f), {scaled, 1.0f});
    const std::uint32_t lit = beat.next();
    moon_ = b().node(F::Divide, lit, cell(c - 1.5f, 2.5f), {0.0f, den});
    b().key(moon_, 0, lit + 1, 0.0f);
    b().key(moon_, 0, lit + 8, 0.9f);
    sky_ramps_.push_back({moon_, 0, 0.9f});
    feed(sky_bus_, lit + 1, moon_, cell(c - 2, 1.0f));
    // A first look at the program as text, beside the graph.
    b().show_shader(bar_tick(24), true);
    frame_all(bar_tick(24), 4, true);
    b().show_shader(bar_tick(25, 3), false);
    frame_all(bar_tick(25, 3), 4);
  }

  // Step: hard edges. Rays fan out of the moon, and the ground steps down on three downbeats.
  void step_section() {
    const std::uint32_t s0 = bar_tick(26);
    const float c = block(5);
    found(5, "step", "step draws a hard line:\nlight on one side, shadow on the other.",
          "three steps down, and that's the beat.");
    frame_block(s0, 5);

    // Rays: the slope dy / dx from the moon, cut by Steps into sectors that turn with the bars.
    Beat beat{s0 + 1, 1};
    const Node slope = b().node(F::Divide, beat.next(), cell(c + 2, 4.0f), {moon_dy_, moon_dx_});
    Node rays{};
    for (int k = 0; k < 2; ++k) {
      const float row = 5.0f - 1.5f * static_cast<float>(k);
      const float from = -1.2f + 1.6f * static_cast<float>(k);
      const Node a = b().node(F::Step, beat.next(), cell(c + 1.2f, row + 0.3f), {slope, from});
      const Node z =
          b().node(F::Step, beat.next(), cell(c + 1.2f, row - 0.3f), {slope, from + 0.15f});
      for (std::uint32_t bar = 28; bar <= 29; ++bar) {
        const float turn = 0.3f * static_cast<float>(bar - 27);
        b().key(a, 1, bar_tick(bar), from + turn);
        b().key(z, 1, bar_tick(bar), from + 0.15f + turn);
      }
      const Node sector = b().node(F::Subtract, beat.next(), cell(c + 0.4f, row), {a, z});
      rays = k == 0 ? sector
                    : b().node(F::Add, beat.next(), cell(c - 0.4f, row + 0.5f), {rays, sector});
    }
    // Fading with the distance from the moon: rays / (1 + r^2 / 0.09).
    const Node wide = b().node(F::Divide, beat.next(), cell(c + 0.4f, 1.9f), {moon_r2_, 0.09f});
    const Node fall = b().node(F::Add, beat.next(), cell(c - 0.4f, 2.2f), {wide, 1.0f});
    moon_falloff_ = fall;
    const Node shine = b().node(F::Divide, beat.next(), cell(c - 1.0f, 3.0f), {rays, fall});
    const std::uint32_t lit = beat.next();
    feed(sky_bus_, lit, sky_term(shine, lit, cell(c - 1.5f, 2.2f), lit + 1, lit + 8, 0.3f),
         cell(c - 2, 1.0f));

    // Three steps down, each on a downbeat, with a drop the size of a walker: Step(x, x_k) summed
    // and scaled once.
    Node steps{};
    Beat drops{s0 + 2, 1};
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t on = bar_tick(27 + static_cast<std::uint32_t>(k));
      const float at_x = walkers_at(on).x + 0.1f;
      const float row = -3.0f - 1.0f * static_cast<float>(k);
      const Node x = input(F::InputX, 5, drops.next(), cell(c + 2.4f, -3.5f));
      const Node edge = b().node(F::Step, drops.next(), cell(c + 1.6f, row), {x, at_x});
      steps =
          k == 0 ? edge : b().node(F::Add, drops.next(), cell(c + 0.8f, row + 0.5f), {steps, edge});
    }
    const std::uint32_t down_at = drops.next();
    const Node down = b().node(F::Multiply, down_at, cell(c, -4.0f), {steps, -0.06f});
    feed(ground_bus_, down_at + 1, down, cell(c - 1.0f, -1.0f));
    frame_all(bar_tick(29), 5);
  }

  // Abs: the world folds. A mountain and a valley, tents made of absolute values, and diamond
  // rings that burst out of the moon on every bar.
  void abs_section() {
    const std::uint32_t s0 = bar_tick(30);
    const float c = block(6);
    found(6, "absolute", "abs folds the world in two:\nwhat went down comes back up.",
          "nothing here stays negative for long.");
    frame_block(s0, 6);

    // A tent of half-width w and height a centred on x0: a (w - |x - x0|), cut at zero by
    // (u + |u|) / 2.
    struct Tent {
      std::uint32_t top;
      float half_width;
      float height;
    };
    const std::array<Tent, 1> tents{{{bar_tick(32), 0.4f, 0.16f}}};
    for (std::size_t k = 0; k < tents.size(); ++k) {
      const Tent& tent = tents[k];
      const float row = -3.0f - 1.6f * static_cast<float>(k);
      const float centre = walkers_at(tent.top).x;
      Beat beat{s0 + 1 + static_cast<std::uint32_t>(k), 2};
      const Node x = input(F::InputX, 6, beat.next(), cell(c + 2.6f, -3.8f));
      const Node d = b().node(F::Subtract, beat.next(), cell(c + 2, row - 0.6f), {x, centre});
      const Node ad = b().node(F::Abs, beat.next(), cell(c + 1.5f, row), {d});
      const Node u =
          b().node(F::Subtract, beat.next(), cell(c + 1, row - 0.6f), {tent.half_width, ad});
      const Node au = b().node(F::Abs, beat.next(), cell(c + 0.5f, row), {u});
      const Node sum = b().node(F::Add, beat.next(), cell(c, row - 0.6f), {u, au});
      const std::uint32_t at = beat.next();
      const Node tall = ramp(sum, at, cell(c - 0.5f, row), at + 2, at + 10,
                             tent.height / (2.0f * tent.half_width));
      feed(ground_bus_, at + 1, tall, cell(c - 1.0f, -1.0f - 0.3f * k));
    }

    // Diamond rings: |dx| + |dy| between two radii that grow from the moon over each bar.
    Beat beat{s0 + 2, 1};
    const Node adx = b().node(F::Abs, beat.next(), cell(c + 2, 4.6f), {moon_dx_});
    const Node ady = b().node(F::Abs, beat.next(), cell(c + 2, 3.6f), {moon_dy_});
    diamond_ = b().node(F::Add, beat.next(), cell(c + 1.3f, 4.1f), {adx, ady});
    const Node inner = b().node(F::Step, beat.next(), cell(c + 0.6f, 4.6f), {diamond_, 0.05f});
    const Node outer = b().node(F::Step, beat.next(), cell(c + 0.6f, 3.6f), {diamond_, 0.08f});
    for (std::uint32_t bar = 31; bar <= 33; ++bar) {
      b().key(inner, 1, bar_tick(bar) - 1, 0.75f);
      b().key(outer, 1, bar_tick(bar) - 1, 0.8f);
      b().key(inner, 1, bar_tick(bar), 0.05f);
      b().key(outer, 1, bar_tick(bar), 0.08f);
    }
    const Node ring = b().node(F::Subtract, beat.next(), cell(c - 0.2f, 4.1f), {inner, outer});
    const std::uint32_t lit = beat.next();
    feed(sky_bus_, lit, sky_term(ring, lit, cell(c - 1.0f, 3.0f), lit + 1, lit + 6, 0.35f),
         cell(c - 2, 1.0f));
    frame_all(bar_tick(33), 6);
  }

  // Sin: everything waves. A bank of four travelling waves rolls the ground, and a field of
  // stars twinkles in the sky.
  void sin_section() {
    const std::uint32_t s0 = bar_tick(34);
    const float c = block(7);
    found(7, "sine", "sine makes everything wave.\nzubbit doesn't mind the swell.",
          "count the stars, if you can.");
    frame_block(s0, 7);

    // Wave numbers, speeds and heights chosen so that the ground never gets steeper than the
    // walkers can climb, nor rises faster than they can keep up with.
    constexpr std::array<Wave, 4> bank{
        {{5.0f, 0.8f, 0.04f}, {9.0f, -1.3f, 0.02f}, {14.0f, 1.7f, 0.01f}, {23.0f, -2.1f, 0.005f}}};
    waves(7, s0 + 1, bank, 16);

    // Stars: where sin(23 x') sin(31 y) is above a threshold that sinks and rises with the bars.
    Beat beat{s0 + 6, 1};
    const Node xs = b().node(F::InputX, beat.next(), cell(c + 2.5f, 5.0f));
    const Node ys = b().node(F::InputY, beat.next(), cell(c + 2.5f, 4.0f));
    const Node fx = b().node(F::Multiply, beat.next(), cell(c + 1.8f, 5.0f), {xs, 23.0f});
    const Node fy = b().node(F::Multiply, beat.next(), cell(c + 1.8f, 4.0f), {ys, 31.0f});
    const Node sx = b().node(F::Sin, beat.next(), cell(c + 1.1f, 5.0f), {fx});
    const Node sy = b().node(F::Sin, beat.next(), cell(c + 1.1f, 4.0f), {fy});
    const Node grid = b().node(F::Multiply, beat.next(), cell(c + 0.4f, 4.5f), {sx, sy});
    stars_ = b().node(F::Step, beat.next(), cell(c - 0.3f, 4.0f), {grid, 0.97f});
    for (std::uint32_t bar = 36; bar <= 37; ++bar) {
      b().key(stars_, 1, bar_tick(bar), 0.97f);
      b().key(stars_, 1, bar_tick(bar, 2), 0.9f);
    }
    const std::uint32_t lit = beat.next();
    feed(sky_bus_, lit, sky_term(stars_, lit, cell(c - 1.0f, 3.0f), lit + 1, lit + 6, 0.6f),
         cell(c - 2, 1.0f));
    frame_all(bar_tick(37), 7);
  }

  // Modulo (the sawtooth): the breakdown. The world repeats: the ground turns into terraces,
  // the rings flow out of the moon without end, and pillars stand underground.
  void modulo_section() {
    const std::uint32_t s0 = bar_tick(38);
    const float c = block(8);
    found(8, "the sawtooth", "the sawtooth repeats itself,\nand repeats itself, and...",
          "...and repeats itself.");
    frame_block(s0, 8);

    // Terraces: a ramp up and a drop every 0.4 units.
    Beat beat{s0 + 1, 1};
    const Node x = b().node(F::InputX, beat.next(), cell(c + 2, -3.0f));
    const Node saw = b().node(F::Modulo, beat.next(), cell(c + 1, -3.3f), {x, 0.4f});
    const std::uint32_t at = beat.next();
    feed(ground_bus_, at + 1, ramp(saw, at, cell(c, -3.0f), at + 2, at + 14, 0.07f),
         cell(c - 1.0f, -1.0f));

    // Rings that flow: fract((|dx| + |dy| - 0.1 t) / 0.12) below 0.2.
    const Node t = b().node(F::InputT, beat.next(), cell(c + 2.5f, 5.0f));
    const Node flow = b().node(F::Multiply, beat.next(), cell(c + 2, 5.5f), {t, 0.1f});
    const Node out = b().node(F::Subtract, beat.next(), cell(c + 1.5f, 5.0f), {diamond_, flow});
    const Node wrap = b().node(F::Modulo, beat.next(), cell(c + 1, 4.5f), {out, 0.12f});
    const Node thin = b().node(F::Step, beat.next(), cell(c + 0.5f, 5.0f), {0.2f, wrap});
    // Only near the moon: far from it the diamonds would be endless diagonal lines.
    const Node near = b().node(F::Divide, beat.next(), cell(c, 4.5f), {thin, moon_falloff_});
    const std::uint32_t lit = beat.next();
    feed(sky_bus_, lit, sky_term(near, lit, cell(c - 0.5f, 3.5f), lit + 1, lit + 10, 0.25f),
         cell(c - 2, 1.0f));

    // The underground shows its own pattern Q below y = H - 0.42: v = glow + U (Q - glow).
    const Node yu = b().node(F::InputY, beat.next(), cell(4, -2.2f));
    const Node under_mask =
        b().node(F::LineStep, beat.next(), cell(3, -2.0f), {height_, yu, 1.0f, 0.42f});
    under_bus_ = b().node(F::Add, beat.next(), cell(5, -2.0f), {0.0f, 1.0f});
    const Node apart = b().node(F::Subtract, beat.next(), cell(2, -1.6f), {under_bus_, glow_});
    const Node under = b().node(F::Multiply, beat.next(), cell(1.5f, -1.2f), {under_mask, apart});
    add_into(out_, 1, beat.next(), under, cell(1, -0.8f));

    // Pillars underground: dark joints every 0.16 units that lean with the depth.
    const Node lean = b().node(F::Add, beat.next(), cell(c + 1.8f, -5.5f), {x, yu});
    const Node mx = b().node(F::Modulo, beat.next(), cell(c + 1.1f, -5.5f), {lean, 0.16f});
    const Node joints = b().node(F::Step, beat.next(), cell(c + 0.4f, -6.0f), {0.15f, mx});
    const std::uint32_t dark = beat.next();
    feed(under_bus_, dark, ramp(joints, dark, cell(c - 0.4f, -6.0f), dark + 1, dark + 8, -0.45f),
         cell(c - 1.5f, -2.0f));
    b().show_shader(s0 + 14, true);
    frame_all(s0 + 14, 8, true);
  }

  // Arctan: the riser. A spiral turns around the moon, faster and faster towards the drop.
  void atan2_section() {
    const std::uint32_t s0 = bar_tick(42);
    const float c = block(9);
    found(9, "arctan", "arctan knows which way is round.", "it's spinning faster now.\nhold on.");
    frame_block(s0, 9);
    b().show_shader(s0 + 4, false);

    // fract(3 angle / 2 pi + 6 |d| - w t) above a half, fading with the distance.
    Beat beat{s0 + 1, 1};
    const Node angle = b().node(F::Atan2, beat.next(), cell(c + 2, 4.5f), {moon_dx_, moon_dy_});
    const Node arms =
        b().node(F::Multiply, beat.next(), cell(c + 1.5f, 5.0f), {angle, 3.0f / two_pi});
    const Node twist = b().node(F::Multiply, beat.next(), cell(c + 1.5f, 4.0f), {diamond_, 6.0f});
    // The spin speeds up steadily: its phase grows with the square of the time since the start.
    const Node t = b().node(F::InputT, beat.next(), cell(c + 2.5f, 3.0f));
    const Node since = b().node(F::Subtract, beat.next(), cell(c + 2, 2.5f),
                                {t, static_cast<float>(arrangement::seconds_of(s0))});
    const Node square = b().node(F::Multiply, beat.next(), cell(c + 1.5f, 3.0f), {since, since});
    spin_ = b().node(F::Multiply, beat.next(), cell(c + 1, 3.5f), {square, 0.03f});
    const Node sum = b().node(F::Add, beat.next(), cell(c + 1, 4.5f), {arms, twist});
    const Node turned = b().node(F::Subtract, beat.next(), cell(c + 0.5f, 4.0f), {sum, spin_});
    const Node wrap = b().node(F::Modulo, beat.next(), cell(c, 4.5f), {turned, 1.0f});
    const Node half = b().node(F::Step, beat.next(), cell(c - 0.5f, 4.0f), {wrap, 0.5f});
    const Node den = b().node(F::Add, beat.next(), cell(c - 0.5f, 2.6f), {moon_r2_, 0.05f});
    const Node fade = b().node(F::Divide, beat.next(), cell(c - 1.0f, 3.2f), {half, den});
    const std::uint32_t lit = beat.next();
    feed(sky_bus_, lit, sky_term(fade, lit, cell(c - 1.5f, 2.0f), lit + 1, lit + 12, 0.02f),
         cell(c - 2, 1.0f));
    frame_all(bar_tick(45), 9);
  }

  // The raytrace cube: the drop. The cube turns in the moon's place.
  void cube_section() {
    const std::uint32_t s0 = bar_tick(46);
    const float c = block(10);
    found(10, "the raytrace cube", "a whole cube, drawn by one node.",
          "zubbit can't believe her eyes.");
    frame_block(s0, 10);
    Beat beat{s0 + 1, 1};
    const Node cx = b().node(F::Multiply, beat.next(), cell(c + 2, 4.5f), {moon_dx_, 1.5f});
    const Node cy = b().node(F::Multiply, beat.next(), cell(c + 2, 3.5f), {moon_dy_, 1.5f});
    cube_ = b().node(F::Cube, beat.next(), cell(c + 1, 4.0f), {cx, cy});
    const std::uint32_t lit = beat.next();
    feed(sky_bus_, lit, sky_term(cube_, lit, cell(c, 3.0f), lit, lit + 2, 1.0f), cell(c - 2, 1.0f));
    frame_all(bar_tick(49), 10);
  }

  // The square root: true circles at last. Ripples run out of the cube across sky and ground.
  void sqrt_section() {
    const std::uint32_t s0 = bar_tick(50);
    const float c = block(11);
    found(11, "the square root", "with the square root,\ndistance is finally round.",
          "every kind unlocked.\nis there anything left to find?");
    frame_block(s0, 11);
    Beat beat{s0 + 1, 1};
    const Node r = b().node(F::Sqrt, beat.next(), cell(c + 2, 4.5f), {moon_r2_});
    const Node kr = b().node(F::Multiply, beat.next(), cell(c + 1.5f, 5.0f), {r, 40.0f});
    const Node t = b().node(F::InputT, beat.next(), cell(c + 2, 3.5f));
    const Node wt = b().node(F::Multiply, beat.next(), cell(c + 1.5f, 3.5f), {t, 12.566371f});
    const Node phase = b().node(F::Subtract, beat.next(), cell(c + 1, 4.3f), {kr, wt});
    const Node wave = b().node(F::Sin, beat.next(), cell(c + 0.5f, 4.6f), {phase});
    const Node crest = b().node(F::Step, beat.next(), cell(c, 4.0f), {wave, 0.8f});
    const Node near =
        b().node(F::Divide, beat.next(), cell(c - 0.5f, 4.6f), {crest, moon_falloff_});
    const std::uint32_t lit = beat.next();
    feed(sky_bus_, lit, sky_term(near, lit, cell(c - 0.5f, 3.0f), lit + 1, lit + 8, 0.7f),
         cell(c - 2, 1.0f));
    frame_all(bar_tick(53), 11);
  }

  // The moon (and what later hangs on it) keeps its place in the view, ahead of the walkers and
  // above them, by keys on every bar that follow the walkers' mean position over the finished
  // track.
  void track_moon() {
    c_.simulate(arrangement::length_ticks);
    for (std::uint32_t bar = 24; bar < 72; ++bar) {
      const std::uint32_t at = bar_tick(bar);
      const Vec2 offset = moon_offset(at);
      const Vec2 mean = c_.mean_position(arrangement::seconds_of(at));
      b().key_unread(moon_dx_, 1, at, mean.x + offset.x);
      b().key_unread(moon_dy_, 1, at, mean.y + offset.y);
    }
  }
  // Where the moon stands from the walkers' mean: up right at first, nearer the middle when the
  // cube and the ripples want room.
  static Vec2 moon_offset(std::uint32_t tick) {
    if (tick < bar_tick(46)) return {0.55f, 0.3f};
    if (tick < bar_tick(63)) return {0.3f, 0.3f};
    return {0.1f, 0.3f};
  }

  // The climax: everything found so far at once. The sky flashes with every beat, a second bank
  // of waves rolls under the walkers, and the program's text stands beside it for a while.
  void climax() {
    const std::uint32_t s0 = bar_tick(54);
    const float c = block(12);
    story(s0 + 4, s0 + 16, "zubbit has found everything\nthis world is made of.");
    story(s0 + 20, s0 + 30, "so she keeps walking.");
    story(s0 + 34, s0 + 44, "all of it is one program:");
    story(s0 + 48, s0 + 62, "one number for every point\nand every moment.");
    text(bar_tick(61), bar_tick(62, 3), "glintmoor", title_place, {.title_font = true});
    frame_block(s0, 12);

    // The beat's flash: the sky's pattern times 1 - a fract((t - 0.5) / 0.5), bright on each beat.
    Beat beat{s0 + 1, 1};
    const Node t = input(F::InputT, 12, beat.next(), cell(c + 2.6f, 4.5f));
    const Node since = b().node(F::Subtract, beat.next(), cell(c + 2, 5.0f), {t, 0.5f});
    const Node phase = b().node(F::Modulo, beat.next(), cell(c + 1.4f, 4.5f), {since, 0.5f});
    const Node dip = b().node(F::Multiply, beat.next(), cell(c + 0.8f, 5.0f), {phase, 0.0f});
    b().key(dip, 1, s0 + 6, 0.0f);
    b().key(dip, 1, s0 + 14, 0.45f);
    b().key_unread(dip, 1, arrangement::dimming_tick, 0.45f);
    b().key_unread(dip, 1, arrangement::dimming_tick + 16, 0.0f);
    const Node pulse = b().node(F::Subtract, beat.next(), cell(c + 0.2f, 4.5f), {1.0f, dip});
    const Node apart = *b().source_of(sky_mix_, 1, s0 + 6);
    const Node flashing = b().node(F::Multiply, beat.next(), cell(3, 3.0f), {sky_bus_end_, pulse});
    b().link(flashing, apart, 0, beat.tick);

    // One more wave, longer and slower than the first bank's.
    constexpr std::array<Wave, 1> swell{{{3.0f, -0.6f, 0.05f}}};
    waves(12, s0 + 2, swell, 20);
    b().show_shader(s0 + 24, true);
    frame_all(s0 + 24, 12, true);
    b().show_shader(bar_tick(60), false);
    frame_all(bar_tick(60), 12);
  }

  // The outro: the sky's patterns fade one after another as the picture dims; credits and
  // greetings, and the lone walker's light at the end.
  void outro() {
    const std::uint32_t s0 = arrangement::dimming_tick;
    text(s0 + 3, s0 + 14, "zubbit's journey", title_place, {.title_font = true});
    story(s0 + 4, s0 + 13, "made for quarvel 2026.");
    story(s0 + 17, s0 + 28, "graph, walkers and words\ncomposed by make_script.");
    story(s0 + 32, s0 + 43, "music scored by make_music,\nplayed by a general midi orchestra.");
    text(s0 + 47, s0 + 56, "greetings to everyone who ever\nwaited for a shader to compile,",
         story_place, {.background = true});
    story(s0 + 60, s0 + 68,
          "to all who walk on contour lines,\nand to the ferrets of every threshold.");
    text(bar_tick(70), length_tick() - 2, "thank you for watching.", {140, 110});
    // The sky's terms fade in turn over the first bars of the outro.
    for (std::size_t k = 0; k < sky_ramps_.size(); ++k) {
      const std::uint32_t from = s0 + 4 + 4 * static_cast<std::uint32_t>(k);
      b().key_unread(sky_ramps_[k].node, sky_ramps_[k].socket, from, sky_ramps_[k].amount);
      b().key_unread(sky_ramps_[k].node, sky_ramps_[k].socket, from + 16,
                     k == 0 ? 0.5f * sky_ramps_[k].amount : 0.0f);
    }
    frame_all(s0 + 8, 12);
    frame(bar_tick(69), cell(block(12) + 2.9f, -6.0f), cell(-0.6f, 6.0f), {160, 760}, {1760, 1040});
  }
  static std::uint32_t length_tick() { return arrangement::length_ticks; }

  Composer c_;
  TextFit fit_;
  Node y_, depth_, band_, glow_, out_;
  Node ground_, ground_bus_, height_, sky_bus_, sky_mask_, under_bus_;
  Node sky_mix_;      // the sky's share of the picture: mask × (P - glow)
  Node sky_bus_end_;  // the sky bus's end, which holds P
  std::array<std::array<Node, 3>, 2> beams_{};
  Node moon_x_, moon_dx_, moon_dy_, moon_r2_, moon_;
  Node moon_falloff_;  // 1 + r^2 / 0.09: what divides the moon's patterns to keep them near it
  Node diamond_, stars_, spin_, cube_;
  std::array<std::array<std::optional<Node>, 3>, arrangement::sections.size()> inputs_{};
  struct SkyRamp {
    Node node;
    std::size_t socket;
    float amount;
  };
  std::vector<SkyRamp> sky_ramps_;
};

}  // namespace

Composition compose(const SheetFonts& fonts) { return Production(fonts).compose(); }

std::string goal_reach_times_text(const std::vector<GoalReach>& reaches) {
  std::string out =
      "# When the walkers reach the goals of assets/animation.ron: the kind each unlocks and the\n"
      "# nanoseconds from the start of the track. Written by make_script, read by make_music.\n";
  for (const GoalReach& r : reaches) {
    out += node_kind(r.unlocks).script_name;
    out += ' ';
    out += std::to_string(r.reached.as_nanos());
    out += '\n';
  }
  return out;
}

}  // namespace glint::tools
