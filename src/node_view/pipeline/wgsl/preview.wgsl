// Preview quads: 1.1 graph units wide, hanging 0.32 below their node and growing downwards to
// 1.1 × visibility; they fade in once the visibility passes 0.6. The fragment program here is a
// dark placeholder until the first compiled preview program replaces it.
struct VertexInput {
    @location(0) position: vec3<f32>,
    @location(1) uv: vec2<f32>,
    @location(2) node_position: vec2<f32>,
    @location(3) node: u32,
    @location(4) visibility: f32,
}

@vertex
fn vs_main(in: VertexInput) -> VertexOutput {
    var out: VertexOutput;
    out.xy = in.uv;
    let world = 1.1 * in.position * vec3<f32>(1.0, in.visibility, 1.0) +
                vec3<f32>(in.node_position, 0.0) +
                vec3<f32>(-0.55, -0.32 - 1.1 * in.visibility, 0.0);
    out.clip_position = vec4<f32>(uniforms.scale * world * vec3<f32>(1.0, uniforms.aspect_ratio, 1.0) +
                                  vec3<f32>(uniforms.offset, 0.5), 1.0);
    out.node = in.node;
    out.opacity = saturate((in.visibility - 0.6) / 0.4);
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    return vec4<f32>(0.02, 0.02, 0.02, in.opacity);
}
