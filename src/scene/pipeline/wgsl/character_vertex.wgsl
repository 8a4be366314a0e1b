// The walkers: the character mesh skinned by seven bones per instance, placed in the world, its
// vertex colours rotating through the channels every three seconds (each walker one second ahead
// of the one before).

@group(0) @binding(2) var<uniform> bones: array<Bone, 112>;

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

@vertex
fn vs_main(in: VertexInputSkinned, @builtin(instance_index) instance: u32) -> VertexOutputColour {
    let m = uniforms.character_size * in.position;
    var p = vec2<f32>(0.0);
    for (var k = 0u; k < 4u; k++) {
        let bone = bones[in.joints[k] + 7u * instance];
        let c = cos(bone.angle);
        let s = sin(bone.angle);
        let matrix = mat2x2<f32>(vec2<f32>(bone.mirror * c, bone.mirror * s), vec2<f32>(-s, c));
        p += in.weights[k] * (bone.position + matrix * m.xy);
    }
    var out: VertexOutputColour;
    let view = 2.0 * (p - uniforms.camera_position) * vec2<f32>(uniforms.aspect_ratio, 1.0);
    out.clip_position = vec4<f32>(view - vec2<f32>(1.0), m.z + 0.8 * uniforms.character_size, 1.0);
    out.xy = p;
    out.colour = colour_cycle(in.colour, uniforms.time + f32(instance));
    return out;
}
