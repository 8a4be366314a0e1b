// The tube segments as eight-sided metal tubes: each instance stretches the ring between its two
// end frames, lit by the sun and by a lamp in the sphere.

@group(0) @binding(0) var<uniform> uniforms: Uniforms;
@group(0) @binding(1) var<storage, read> instances: array<Instance>;

@vertex
fn vs_main(in: VertexInput, @builtin(instance_index) index: u32) -> VertexOutput {
    let segment = instances[index];
    let along = in.position.z;
    let centre = mix(segment.start_position, segment.end_position, along);
    let n = mix(segment.start_normal, segment.end_normal, along);
    let b = mix(segment.start_bitangent, segment.end_bitangent, along);
    let w = in.position.x * n + in.position.y * b;
    let p = centre + w * segment.radius;
    var out: VertexOutput;
    out.clip_position = uniforms.camera * vec4<f32>(p, 1.0);
    out.normal = w;
    out.colour = segment.colour;
    out.world_position = p;
    return out;
}

@fragment
fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {
    let view = normalize(uniforms.camera_position - in.world_position);
    return pbr_fragment(vec3<f32>(0.454, 0.141, 0.093) / 0.454, 1.0, uniforms.roughness,
                        in.world_position, in.normal, view, uniforms.light_direction,
                        uniforms.sphere_position, uniforms.ambient, 1.5);
}
