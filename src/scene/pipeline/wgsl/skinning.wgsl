// The walker mesh skinned by seven bones per instance and placed on the view, its vertex colours
// rotating through the channels every three seconds (each instance one second ahead of the one
// before): the vertex stage of the scene's walkers and of the intro's character. Follows the scene
// prelude; the program that calls `skinned_character` declares `bones` at group 0 binding 2, with
// room for the characters it draws.

fn bone_position(bone: Bone) -> vec2<f32> {
    return bone.position;
}

// Mirrors x by the bone's sign, then rotates by its angle.
fn bone_rotation(bone: Bone) -> mat2x2<f32> {
    let c = cos(bone.angle);
    let s = sin(bone.angle);
    return mat2x2<f32>(vec2<f32>(bone.mirror * c, bone.mirror * s), vec2<f32>(-s, c));
}

// Colours c, then (c.g, c.b, c.r), then (c.b, c.r, c.g), blended over each second of t.
fn colour_cycle(c: vec3<f32>, t: f32) -> vec3<f32> {
    let phase = u32(floor(t)) % 3u;
    let f = fract(t);
    let next = c.gbr;
    let after = c.brg;
    if (phase == 0u) {
        return mix(c, next, f);
    }
    if (phase == 1u) {
        return mix(next, after, f);
    }
    return mix(after, c, f);
}

// Instance i is drawn by bones 7 i … 7 i + 6.
fn skinned_character(in: VertexInputSkinned, instance: u32) -> VertexOutputColour {
    let m = uniforms.character_size * in.position;
    var p = vec2<f32>(0.0);
    for (var k = 0u; k < 4u; k++) {
        let bone = bones[in.joints[k] + 7u * instance];
        p += in.weights[k] * (bone_position(bone) + bone_rotation(bone) * m.xy);
    }
    var out: VertexOutputColour;
    let view = 2.0 * (p - uniforms.camera_position) * vec2<f32>(uniforms.aspect_ratio, 1.0);
    out.clip_position = vec4<f32>(view - vec2<f32>(1.0), m.z + 0.8 * uniforms.character_size, 1.0);
    out.xy = p;
    out.colour = colour_cycle(in.colour, uniforms.time + f32(instance));
    return out;
}
