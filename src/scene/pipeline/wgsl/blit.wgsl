// Puts a scene layer into the frame (`fs_main`, with the inspector's cross lines), and the grid of
// glowing digits read from the tile layer (`fs_numerals`). The image quad's vertex stage follows.

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(0) @binding(1) var texture: texture_2d<f32>;
@group(0) @binding(2) var tex_sampler: sampler;

@group(1) @binding(0) var sdf_sampler: sampler;
@group(1) @binding(1) var sdf_zero: texture_2d<f32>;
@group(1) @binding(2) var sdf_one: texture_2d<f32>;

struct VertexInput {
    @location(0) position: vec3<f32>,
    @location(1) uv: vec2<f32>,
}

struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) xy: vec2<f32>,
}

// A horizontal and a vertical line of half-width w through the point, open where they cross;
// a point at infinity draws nothing.
fn cross_lines(point: vec2<f32>, xy: vec2<f32>, w: vec2<f32>) -> f32 {
    let inside = step(point - w, xy) * step(xy, point + w);
    return abs(inside.x - inside.y);
}

const INSPECTOR_BLUE: vec4<f32> = vec4<f32>(0.0, 0.0, 1.0, 1.0);

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let w = 0.5 / vec2<f32>(textureDimensions(texture));
    let strong = cross_lines(uniforms.inspector_uvs_strong, in.xy, w) * 0.3;
    let soft = cross_lines(uniforms.inspector_uvs_soft, in.xy, w) * 0.1;
    let texel = textureSample(texture, tex_sampler, vec2<f32>(in.xy.x, 1.0 - in.xy.y));
    // The layer holds premultiplied colour; a texel with alpha 0 adds nothing.
    let straight = select(vec4<f32>(0.0), vec4<f32>(texel.rgb / texel.a, texel.a), texel.a > 0.0);
    return mix(mix(straight, INSPECTOR_BLUE, soft), INSPECTOR_BLUE, strong);
}

fn median(v: vec3<f32>) -> f32 {
    return max(min(v.r, v.g), min(max(v.r, v.g), v.b));
}

// The view cut into 32 x 32 cells, each showing a 1 where the tile layer's red channel exceeds
// 0.5 and a 0 elsewhere; the digits grow in from the upper left as numeral_size rises, overshoot
// and settle at their full size.
@fragment
fn fs_numerals(in: VertexOutput) -> @location(0) vec4<f32> {
    let g = vec2<f32>(in.xy.x, 1.0 - in.xy.y) * 32.0;
    let cell = floor(g);
    let f = fract(g);
    let pixel = textureSample(texture, tex_sampler, (cell + 0.5) / 32.0).r;
    let inter = saturate(uniforms.numeral_size - 0.1 * cell.x / 32.0 - 0.6 * cell.y / 32.0);
    let peak = 0.65;
    let s = (1.0 - (inter - peak) * (inter - peak) / (peak * peak)) * (peak * peak)
        / (peak * peak - 0.35 * 0.35);
    let uv = f / (0.8 * s) + 0.5 - 0.6 / s;
    let zero = textureSample(sdf_zero, sdf_sampler, uv).rgb;
    let one = textureSample(sdf_one, sdf_sampler, uv).rgb;
    let d = 4.0 * (median(select(zero, one, pixel > 0.5)) - 0.5) / s;
    // A cell the sweep has not reached yet (size 0) shows nothing.
    let opacity = select(0.0, clamp(d + 1.0 - 0.3 * s, 0.0, 1.0), s > 0.0);
    return vec4<f32>(vec3<f32>(0.1 + 0.4 * pixel), opacity);
}
