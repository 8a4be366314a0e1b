#pragma once

#include <vector>

#include "core/duration.hpp"
#include "platform/ui/widgets/canvas.hpp"

namespace glint::intro {

// The name the narration types for the character, and the product name typed under it.
inline constexpr std::string_view character_name = "zubbit";
inline constexpr std::string_view product_name = "glintmoor";

// The narration over the intro at playback time `time` on a frame of `size` pixels: one geometry,
// empty from 24 s on. Until 8.5 s three lines introduce the lifeform; until 12.5 s the question
// asks for a name and the name types itself with a blinking cursor; until 24 s the question and
// the name fade, three lines tell where it goes and the product name types itself above the
// title.
std::vector<ui::Geometry> draw_narration(ui::Context& ctx, Duration time, ui::Size size);

// The narration's canvas program. It reads only the playback time and the canvas size.
template <class Message>
class NarrationCanvas final : public ui::CanvasProgram<Message> {
 public:
  explicit NarrationCanvas(Duration time) : time_(time) {}

  std::vector<ui::Geometry> draw(ui::Context& ctx, ui::Rectangle bounds,
                                 ui::Cursor) const override {
    return draw_narration(ctx, time_, bounds.size());
  }

 private:
  Duration time_;
};

}  // namespace glint::intro
