/*
 * Builds the WGSL source text of each node-view program by concatenating embedded shader files and
 * shared scene snippets, with the node header first for the programs drawn in node space.
 */
#include "node_view/pipeline/node_shaders.hpp"

#include "node_view/pipeline/node_shader_files.hpp"
#include "nodes/graph/preview_shader.hpp"
#include "platform/gpu/wgsl.hpp"

namespace glint::nodes {

using gpu::join_wgsl;
using gpu::wgsl_text;

std::string node_program_source(NodeProgram program, scene::Interpolation interpolation) {
  const std::string_view header = wgsl_text(shaders::node_header());
  // Background, Socket, Blit, DualKawase and PreviewVertex do not use the node header, even though
  // it is fetched before the switch.
  switch (program) {
    case NodeProgram::Node:
      return join_wgsl({header, wgsl_text(shaders::node())});
    case NodeProgram::Symbol:
      return join_wgsl({header, wgsl_text(shaders::symbol())});
    case NodeProgram::Link:
      return join_wgsl({header, wgsl_text(shaders::link())});
    case NodeProgram::NodeLinkFragment:
      return join_wgsl({header, scene::shading_wgsl(), wgsl_text(shaders::node_link_frag())});
    case NodeProgram::Background:
      // Only here and in Blit does the interpolation argument change the text; with_interpolation
      // is applied to the whole joined source.
      return scene::with_interpolation(
          join_wgsl({scene::shading_wgsl(), scene::hash_wgsl(), wgsl_text(shaders::background())}),
          interpolation);
    case NodeProgram::Socket:
      return std::string(wgsl_text(shaders::socket()));
    case NodeProgram::Outline:
      return join_wgsl({header, wgsl_text(shaders::outline())});
    case NodeProgram::PreviewTray:
      return join_wgsl({header, wgsl_text(shaders::preview_tray())});
    case NodeProgram::Blit:
      return scene::texture_blit_wgsl(interpolation);
    case NodeProgram::DualKawase:
      return join_wgsl({wgsl_text(shaders::dual_kawase()), scene::textured_image_quad_wgsl()});
    case NodeProgram::PreviewVertex:
      return join_wgsl({preview_header_wgsl, raytrace_cube_wgsl, wgsl_text(shaders::preview())});
  }
  // A value outside the enum yields an empty string.
  return {};
}

}  // namespace glint::nodes
