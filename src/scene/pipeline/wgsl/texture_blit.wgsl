// Copies an image into the frame, stretched over the viewport (the widget's clip rectangle); the
// image's rows run from the top. Follows the scene prelude, whose vertex structures it uses, and
// the image quad.

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    return textureSample(texture, tex_sampler, vec2<f32>(in.xy.x, 1.0 - in.xy.y));
}
