// Dark metal tiles behind the nodes, lit by the pointer: a quadtree of square tiles of 1.6 down
// to 0.2 graph units, each split at random by a hash of its cell, each a smooth pillow. The
// marker in `VertexOutput` becomes the per-sample interpolation attribute where the device has
// it, so that the tiles are shaded once per sample.

struct VertexInput {
    @location(0) position: vec3<f32>,
    @location(1) uv: vec2<f32>,
}

struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) SAMPLE_INTERPOLATION xy: vec2<f32>,
}

struct Uniforms {
    scale: f32,
    aspect_ratio: f32,
    offset: vec2<f32>,
    mouse_position: vec2<f32>,
}

@group(0) @binding(0) var<uniform> uniforms: Uniforms;

@vertex
fn vs_main(in: VertexInput) -> VertexOutput {
    var out: VertexOutput;
    out.xy = in.uv;
    out.clip_position = vec4<f32>(2.0 * in.position - vec3<f32>(1.0, 1.0, -0.1), 1.0);
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let p = (in.xy - vec2<f32>(0.5) - 0.5 * uniforms.offset) * 2.0 *
            vec2<f32>(1.0, 1.0 / uniforms.aspect_ratio) / uniforms.scale;
    var size = 0.625;
    var uv = 2.0 * fract(size * p) - 1.0;
    var cell = vec2<u32>(size * p + vec2<f32>(10000.0));
    var hash = pcg2d(cell);
    for (var i = 0; i < 3; i++) {
        if (hash.x > 0.5) {
            size *= 2.0;
            uv = 2.0 * fract(size * p) - 1.0;
            cell = vec2<u32>(size * p + vec2<f32>(10000.0));
            hash = pcg2d(cell);
        }
    }
    let nxy = 0.2 * 0.9 * uv * pow(vec2<f32>(1.0) - 0.81 * uv * uv, vec2<f32>(-0.9));
    let normal = normalize(vec3<f32>(nxy, 1.0));
    return pbr_fragment(vec3<f32>(0.016, 0.015, 0.018), 1.0, 0.8, vec3<f32>(p, 0.0), normal,
                        vec3<f32>(0.0, 0.0, 1.0), NODE_LIGHT_DIR,
                        vec3<f32>(uniforms.mouse_position, 0.6), NODE_AMBIENT, 1.5);
}
