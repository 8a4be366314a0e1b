// The full-view quad of the scene: the visible world is one unit high and 1 / aspect_ratio wide,
// with the camera position at its lower-left corner.
@vertex
fn vs_main(in: VertexInput) -> VertexOutput {
    var out: VertexOutput;
    out.xy = in.uv * vec2<f32>(1.0 / uniforms.aspect_ratio, 1.0) + uniforms.camera_position;
    out.clip_position = vec4<f32>(2.0 * in.position - vec3<f32>(1.0, 1.0, 0.0), 1.0);
    return out;
}
