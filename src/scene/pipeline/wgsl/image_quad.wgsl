// The vertex stage that stretches the unit quad over the viewport and hands its uv on as `xy`.
// Needs the vertex structures `VertexInput` (position, uv) and `VertexOutput` (with `xy`) beside
// it.
@vertex
fn vs_main(in: VertexInput) -> VertexOutput {
    var out: VertexOutput;
    out.xy = in.uv;
    out.clip_position = vec4<f32>(2.0 * in.position - vec3<f32>(1.0, 1.0, 0.0), 1.0);
    return out;
}
