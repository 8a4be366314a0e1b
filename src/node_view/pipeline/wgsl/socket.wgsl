// Socket discs: white, opaque inside radius² 0.9 of the quad's half-size and fading out by
// radius² 1, blended over the nodes; 0.2 graph units across, 0.3 when selected.

struct VertexInput {
    @location(0) position: vec3<f32>,
    @location(1) uv: vec2<f32>,
    @location(3) instance_position: vec2<f32>,
    @location(4) selected: f32,
}

struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) xy: vec2<f32>,
}

struct Uniforms {
    scale: f32,
    aspect_ratio: f32,
    offset: vec2<f32>,
    mouse_position: vec2<f32>,
    inspector_position: vec2<f32>,
}

@group(0) @binding(0) var<uniform> uniforms: Uniforms;

@vertex
fn vs_main(in: VertexInput) -> VertexOutput {
    var out: VertexOutput;
    let size = mix(0.2, 0.3, in.selected);
    out.xy = 2.0 * vec2<f32>(in.uv.x, 1.0 - in.uv.y) - 1.0;
    let world = size * (in.position - vec3<f32>(0.5, 0.5, 0.0)) +
                vec3<f32>(in.instance_position, 0.5);
    out.clip_position = vec4<f32>(world.x * uniforms.scale + uniforms.offset.x,
                                  world.y * uniforms.scale * uniforms.aspect_ratio +
                                      uniforms.offset.y,
                                  world.z * uniforms.scale + 0.5, 1.0);
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let r = dot(in.xy, in.xy);
    // The falling edge from 0.9 to 1.0, written with the edges in rising order: the reversed
    // form of smoothstep is not defined on every back end.
    return vec4<f32>(1.0, 1.0, 1.0, 1.0 - smoothstep(0.9, 1.0, r));
}
