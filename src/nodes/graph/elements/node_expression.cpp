#include "nodes/graph/elements/node_expression.hpp"

#include "core/inline_vec.hpp"

namespace glint {
namespace {

const std::string& input(std::span<const std::string> inputs, std::size_t i) {
  if (i >= inputs.size()) index_out_of_range(i, inputs.size());
  return inputs[i];
}

void join(std::span<const std::string> inputs, std::string_view separator, std::string& out) {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (i > 0) out += separator;
    out += inputs[i];
  }
}

// Writes the pieces in order: texts verbatim, numbers as the input of that socket.
struct Piece {
  const char* text;
  int input;  // -1 for a text piece
};

void pieces(std::span<const std::string> inputs, std::initializer_list<Piece> list,
            std::string& out) {
  for (const Piece& p : list) {
    if (p.input < 0) {
      out += p.text;
    } else {
      out += input(inputs, static_cast<std::size_t>(p.input));
    }
  }
}

constexpr Piece in(int i) { return {nullptr, i}; }
constexpr Piece text(const char* t) { return {t, -1}; }

}  // namespace

void node_expression(ShaderFunction function, std::span<const std::string> inputs,
                     std::string& out) {
  switch (function) {
    case ShaderFunction::Add:
      join(inputs, " + ", out);
      return;
    case ShaderFunction::Multiply:
      join(inputs, " * ", out);
      return;
    case ShaderFunction::Divide:
      pieces(inputs, {in(0), text(" / "), in(1)}, out);
      return;
    case ShaderFunction::Subtract:
      pieces(inputs, {in(0), text(" - "), in(1)}, out);
      return;
    case ShaderFunction::Step:
      pieces(inputs, {text("step("), in(1), text(","), in(0), text(")")}, out);
      return;
    case ShaderFunction::Modulo:
      pieces(inputs, {text("fract("), in(0), text("/"), in(1), text(")")}, out);
      return;
    case ShaderFunction::Abs:
      pieces(inputs, {text("abs("), in(0), text(")")}, out);
      return;
    case ShaderFunction::Sqrt:
      pieces(inputs, {text("sqrt("), in(0), text(")")}, out);
      return;
    case ShaderFunction::Sin:
      pieces(inputs, {text("sin("), in(0), text(")")}, out);
      return;
    case ShaderFunction::Atan2:
      pieces(inputs, {text("atan2("), in(1), text(","), in(0), text(")")}, out);
      return;
    case ShaderFunction::InputX:
      out += "in.xy.x";
      return;
    case ShaderFunction::InputY:
      out += "in.xy.y";
      return;
    case ShaderFunction::InputT:
      out += "uniforms.time";
      return;
    case ShaderFunction::Output:
      pieces(inputs, {in(0)}, out);
      return;
    case ShaderFunction::LineStep:
      pieces(
          inputs,
          {text("step("), in(1), text("*"), in(2), text("+"), in(3), text(","), in(0), text(")")},
          out);
      return;
    case ShaderFunction::Cube:
      pieces(inputs, {text("raytrace_cube("), in(0), text(","), in(1), text(")")}, out);
      return;
  }
  fatal("unknown node kind");
}

}  // namespace glint
