#pragma once

#include <string>
#include <vector>

#include "mesh.hpp"

namespace glint::tools {

// Where the node body's symbol plate sits (plan coordinates) and the height of its top.
inline constexpr float kPlateU = 0.408459f;
inline constexpr float kPlateV = 0.10773f;
inline constexpr float kPlateTop = 0.175f;

// The character's skin joints, in skin order, with the translations of their inverse bind
// matrices (the joints are unrotated, so each joint sits at minus its translation).
struct CharacterJoint {
  const char* name;
  Vec3 inverse_bind_translation;
};
inline const CharacterJoint kCharacterJoints[7] = {
    {"Root", {1.0f, 0.0f, 0.0f}},
    {"Back Foot Right", {2.0f, 0.0f, 0.0f}},
    {"Tail", {2.83849f, -1.01327f, 0.0f}},
    {"Front Foot Right", {0.0f, 0.0f, 0.0f}},
    {"Head", {-0.522637f, -1.40851f, 0.0f}},
    {"Front Foot Left", {0.0f, 0.0f, 0.1f}},
    {"Back Foot Left", {2.0f, 0.0f, 0.1f}},
};

Mesh make_character();
Mesh make_node_body();
Mesh make_preview_tray();
// The symbol of node kind `index` (0..15 in node kind order), with the metal stub out to the
// output socket for every kind that has an output (all but Output).
Mesh make_symbol(int index);

// File stem of each symbol model, in node kind order.
inline const char* const kSymbolNames[16] = {
    "symbol_add",     "symbol_multiply", "symbol_divide",    "symbol_subtract",
    "symbol_step",    "symbol_modulo",   "symbol_abs",       "symbol_sqrt",
    "symbol_sin",     "symbol_atan2",    "symbol_input_x",   "symbol_input_y",
    "symbol_input_t", "symbol_output",   "symbol_line_step", "symbol_cube",
};

}  // namespace glint::tools
