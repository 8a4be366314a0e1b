// The intro's character: the walker mesh skinned by seven bones, placed on the view, its vertex
// colours rotating through the channels every three seconds.

@group(0) @binding(2) var<uniform> bones: array<Bone, 21>;

fn bone_position(bone: Bone) -> vec2<f32> {
    return bone.position;
}

// Mirrors x by the bone's sign, then rotates by its angle.
fn bone_rotation(bone: Bone) -> mat2x2<f32> {
    let c = cos(bone.angle);
    let s = sin(bone.angle);
    return mat2x2<f32>(vec2<f32>(bone.mirror * c, bone.mirror * s), vec2<f32>(-s, c));
}

@vertex
fn vs_main(in: VertexInputSkinned, @builtin(instance_index) instance: u32) -> VertexOutputColour {
    let model_position = uniforms.character_size * in.position;
    let joints = in.joints + vec4<u32>(7u * instance);
    var position = vec2<f32>(0.0);
    for (var k = 0u; k < 4u; k++) {
        let bone = bones[joints[k]];
        position += in.weights[k] * (bone_position(bone) + bone_rotation(bone) * model_position.xy);
    }
    var out: VertexOutputColour;
    let view = 2.0 * (position - uniforms.camera_position) * vec2<f32>(uniforms.aspect_ratio, 1.0);
    out.clip_position = vec4<f32>(view - vec2<f32>(1.0, 1.0),
                                  model_position.z + 0.8 * uniforms.character_size, 1.0);
    out.xy = position;
    // c, then (c.g, c.b, c.r), then (c.b, c.r, c.g), blended over each second.
    let u = uniforms.time + f32(instance);
    let phase = u32(floor(u)) % 3u;
    let f = fract(u);
    let c = in.colour;
    if (phase == 0u) {
        out.colour = mix(c, c.yzx, f);
    } else if (phase == 1u) {
        out.colour = mix(c.yzx, c.zxy, f);
    } else {
        out.colour = mix(c.zxy, c, f);
    }
    return out;
}
