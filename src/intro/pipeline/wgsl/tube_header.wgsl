// What the tube compute shader writes and the tube render shaders read: one segment of a strand
// per instance, and the uniform block of all three.

struct VertexInput {
    @location(0) position: vec3<f32>,
}

// One tube segment: its two end rings, each a centre and two perpendicular directions.
struct Instance {
    @location(1) start_position: vec3<f32>,
    @location(2) start_normal: vec3<f32>,
    @location(3) start_bitangent: vec3<f32>,
    @location(4) end_position: vec3<f32>,
    @location(5) end_normal: vec3<f32>,
    @location(6) end_bitangent: vec3<f32>,
    @location(7) colour: vec3<f32>,
    @location(8) radius: f32,
}

struct VertexOutput {
    @builtin(position) clip_position: vec4<f32>,
    @location(0) @interpolate(perspective, centroid) normal: vec3<f32>,
    @location(1) colour: vec3<f32>,
    @location(2) @interpolate(perspective, centroid) world_position: vec3<f32>,
}

struct Uniforms {
    camera: mat4x4<f32>,
    light_direction: vec3<f32>,
    time: f32,
    ambient: vec3<f32>,
    step_size: f32,
    sphere_position: vec3<f32>,
    sphere_radius: f32,
    noise_scale: f32,
    noise_strength: f32,
    tube_radius: f32,
    grid_spacing: f32,
    camera_position: vec3<f32>,
    roughness: f32,
}
