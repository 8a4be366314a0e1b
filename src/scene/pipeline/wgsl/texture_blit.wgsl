// Copies an image into the frame, stretched over the viewport (the widget's clip rectangle); the
// image's rows run from the top. Follows the scene prelude, whose vertex structures it uses.
@group(0) @binding(0) var texture: texture_2d<f32>;
@group(0) @binding(1) var tex_sampler: sampler;

@vertex
fn vs_main(in: VertexInput) -> VertexOutput {
    var out: VertexOutput;
    out.xy = in.uv;
    out.clip_position = vec4<f32>(2.0 * in.position - vec3<f32>(1.0, 1.0, 0.0), 1.0);
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    return textureSample(texture, tex_sampler, vec2<f32>(in.xy.x, 1.0 - in.xy.y));
}
