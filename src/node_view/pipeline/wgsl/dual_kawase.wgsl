// The dual Kawase blur: each down pass filters one mip level into the next smaller one, each up
// pass filters it back into the larger one. The image quad (its texture, sampler and vertex stage)
// follows.

struct VertexInput {
    @location(0) position: vec3<f32>,
    @location(1) uv: vec2<f32>,
}

struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) xy: vec2<f32>,
}

fn sample_at(t: vec2<f32>) -> vec4<f32> {
    return textureSample(texture, tex_sampler, t);
}

@fragment
fn fs_dual_kawase_down(in: VertexOutput) -> @location(0) vec4<f32> {
    let u = in.xy;
    let h = 0.5 / vec2<f32>(textureDimensions(texture));
    return (4.0 * sample_at(u) + sample_at(u + h) + sample_at(u - h) +
            sample_at(u + vec2<f32>(-h.x, h.y)) + sample_at(u + vec2<f32>(h.x, -h.y))) / 8.0;
}

@fragment
fn fs_dual_kawase_up(in: VertexOutput) -> @location(0) vec4<f32> {
    let u = in.xy;
    let o = 1.0 / vec2<f32>(textureDimensions(texture));
    return (sample_at(u + vec2<f32>(-o.x, 0.0)) + sample_at(u + vec2<f32>(o.x, 0.0)) +
            sample_at(u + vec2<f32>(0.0, o.y)) + sample_at(u + vec2<f32>(0.0, -o.y)) +
            2.0 * sample_at(u + vec2<f32>(-o.x, o.y)) + 2.0 * sample_at(u + o) +
            2.0 * sample_at(u + vec2<f32>(o.x, -o.y)) + 2.0 * sample_at(u - o)) / 12.0;
}
