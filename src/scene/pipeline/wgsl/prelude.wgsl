// Vertex layouts, bindings and the tile field shared by the scene, the intro and the node view's
// final blit (the `Uniforms` struct comes with it). The marker in `VertexOutput` is replaced by the
// per-sample interpolation attribute where the device supports it, and by nothing where it does
// not.

struct VertexInput {
    @location(0) position: vec3<f32>,
    @location(1) uv: vec2<f32>,
}

struct VertexInputSkinned {
    @location(0) position: vec3<f32>,
    @location(1) normal: vec3<f32>,
    @location(2) colour: vec3<f32>,
    @location(3) joints: vec4<u32>,
    @location(4) weights: vec4<f32>,
}

struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) SAMPLE_INTERPOLATION xy: vec2<f32>,
}

struct VertexOutputColour {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) xy: vec2<f32>,
    @location(1) colour: vec3<f32>,
}

struct Bone {
    position: vec2<f32>,
    angle: f32,
    mirror: f32,
}

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(0) @binding(1) var<uniform> literals: array<vec4<f32>, 128>;

const BACKGROUND: vec4<f32> = vec4<f32>(0.002, 0.002, 0.004, 1.0);

// The world as the graph paints it: square metal tiles of 0.16 world units, each split up to
// three times into halves by a hash of its cell, lit only inside a disc of radius
// tan(pi * quadtree / 2) around the first walker (all of it at 1, none of it above), and
// brightened by the graph's value `val`.
fn quadtree_grid(xy: vec2<f32>, val: f32) -> vec4<f32> {
    let p = 10.0 * xy;
    var scale = 0.625;
    var uv = 2.0 * fract(scale * p) - 1.0;
    var cell = vec2<u32>(scale * p + 10000.0);
    var hash = pcg2d(cell);
    for (var i = 0; i < 3; i++) {
        if (hash.x > 0.5) {
            scale *= 2.0;
            uv = 2.0 * fract(scale * p) - 1.0;
            cell = vec2<u32>(scale * p + 10000.0);
            hash = pcg2d(cell);
        }
    }
    // At quadtree 1 the single-precision angle lies just past the pole, where the tangent turns
    // negative: the whole field is lit there, as it nearly is just below.
    let limit = select(tan(PI * uniforms.quadtree / 2.0), 3.4e38, uniforms.quadtree == 1.0);
    let corner = floor(10.0 * scale * xy) / (10.0 * scale);
    if (!(length(corner - uniforms.character_position) < limit)) {
        return BACKGROUND;
    }
    let n = 0.18 * uv * pow(1.0 - 0.81 * uv * uv, vec2<f32>(-0.9));
    let normal = normalize(vec3<f32>(n, 1.0));
    let brightness = saturate(val);
    return pbr_fragment(4.0 * vec3<f32>(0.016, 0.015, 0.018), 1.0, 0.8, vec3<f32>(xy, 0.0), normal,
                        vec3<f32>(0.0, 0.0, 1.0), NODE_LIGHT_DIR,
                        vec3<f32>(uniforms.character_position, 0.4),
                        NODE_AMBIENT * (0.15 + 1.5 * brightness), 0.5 + 6.0 * brightness);
}
