#include "node_view/pipeline/node_shaders.hpp"

#include <cstdint>
#include <initializer_list>
#include <span>

#include "nodes/graph/preview_shader.hpp"
#include "node_view/pipeline/node_shader_files.hpp"

namespace glint::nodes {
namespace {

std::string_view text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) {
    if (!out.empty()) out += '\n';
    out += piece;
  }
  return out;
}

// The background marks its per-sample varying for the interpolation chosen on the device.
std::string with_interpolation(std::string source, scene::Interpolation interpolation) {
  constexpr std::string_view marker = "SAMPLE_INTERPOLATION";
  source.replace(source.find(marker), marker.size(), scene::interpolation_attribute(interpolation));
  return source;
}

}  // namespace

std::string node_program_source(NodeProgram program, scene::Interpolation interpolation) {
  const std::string_view header = text(shaders::node_header());
  switch (program) {
    case NodeProgram::Node:
      return join({header, text(shaders::node())});
    case NodeProgram::Symbol:
      return join({header, text(shaders::symbol())});
    case NodeProgram::Link:
      return join({header, text(shaders::link())});
    case NodeProgram::NodeLinkFragment:
      return join({header, scene::shading_wgsl(), text(shaders::node_link_frag())});
    case NodeProgram::Background:
      return with_interpolation(
          join({scene::shading_wgsl(), scene::hash_wgsl(), text(shaders::background())}),
          interpolation);
    case NodeProgram::Socket:
      return std::string(text(shaders::socket()));
    case NodeProgram::Outline:
      return join({header, text(shaders::outline())});
    case NodeProgram::PreviewTray:
      return join({header, text(shaders::preview_tray())});
    case NodeProgram::Blit:
      return scene::texture_blit_wgsl(interpolation);
    case NodeProgram::DualKawase:
      return std::string(text(shaders::dual_kawase()));
    case NodeProgram::PreviewVertex:
      return join({preview_header_wgsl, raytrace_cube_wgsl, text(shaders::preview())});
  }
  return {};
}

}  // namespace glint::nodes
