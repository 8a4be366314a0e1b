#pragma once

// A CPU preview of the production for looking at a script: at each of the given times the world
// as the scene shows it (the script's CPU program evaluated over the camera's view, lit as the
// fade-in and the dimming light it), the walkers as dots, the goals as rings, the node graph as
// the node view frames it, the shader text while it is shown and the timed texts, all on one
// contact sheet.

#include <string>
#include <vector>

#include "composer.hpp"
#include "nodes/script/animated_graph.hpp"
#include "simulation/precomputation.hpp"

namespace glint::tools {

struct SheetFonts {
  std::vector<std::uint8_t> body;   // Inconsolata Light
  std::vector<std::uint8_t> title;  // Major Mono Display
};

// Twelve evenly spaced times between the walkers' start and the end of the track.
std::vector<double> sheet_times();

void write_preview_sheet(const std::string& path, const AnimatedGraph& script,
                         const Precomputation& run, const std::vector<GoalReach>& reaches,
                         const SheetFonts& fonts, const std::vector<double>& times);

}  // namespace glint::tools
