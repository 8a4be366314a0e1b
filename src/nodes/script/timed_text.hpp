#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/duration.hpp"
#include "core/vec2.hpp"

namespace glint {

// A text overlaid on the node canvas (or the intro) between two playback times: it scrambles into
// view from `appear` and fades out from `disappear`.
struct TimedText {
  std::string content;
  Duration appear;
  // Absent: the text never fades out.
  std::optional<Duration> disappear;
  // Top-left corner in frame pixels, from the canvas's top-left corner.
  Vec2 position;
  // r, g, b, a.
  std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
  // Draw an inverted backdrop behind the text.
  bool background = false;
  // The text asks for the title font.
  bool title_font = false;

  bool operator==(const TimedText&) const = default;
};

}  // namespace glint
