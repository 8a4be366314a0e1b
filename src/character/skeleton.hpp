#pragma once

#include <array>
#include <cstddef>

#include "character/character.hpp"
#include "core/duration.hpp"
#include "core/vec2.hpp"

namespace glint {

// Both halves of the body at one moment.
struct Pose {
  LegPose front;
  LegPose rear;
  bool rear_follows = false;  // the rear comes from an older record; its angle is pulled forwards

  bool operator==(const Pose&) const = default;
};

// One joint as the skinning shader reads it.
struct Bone {
  Vec2 position;        // scene units
  float angle = 0.0f;   // radians
  float mirror = 1.0f;  // +1, or -1 for a mirrored half

  bool operator==(const Bone&) const = default;
};
static_assert(sizeof(Bone) == 16);
static_assert(offsetof(Bone, position) == 0);
static_assert(offsetof(Bone, angle) == 8);
static_assert(offsetof(Bone, mirror) == 12);

inline constexpr std::size_t bone_count = 7;
using Bones = std::array<Bone, bone_count>;

// The (x, y) translation of each joint's inverse bind matrix in the character model, in joint
// order: Root, Back Foot Right, Tail, Front Foot Right, Head, Front Foot Left, Back Foot Left.
using BindPositions = std::array<Vec2, bone_count>;

// The bind positions of the embedded character model. Each call parses the model anew: the
// program loads them once where it starts and hands them to whatever poses characters; tests
// pass their own.
BindPositions load_character_bind_positions();

// The seven bones of a pose over the given bind positions.
Bones skeleton_bones(const Pose& pose, float size, const BindPositions& bind);

// The pose of a character at `t` since its walker started: the front half from the current step
// record, the rear half replaying the record about 0.35 s older. `step` is the simulation step;
// it must be non-zero and shorter than that delay.
Pose pose_of(const Character& character, Duration t, Duration step);

// The bones of pose_of over the given bind positions.
Bones pose_at(const Character& character, Duration t, Duration step, const BindPositions& bind);

}  // namespace glint
